// The console: an 80-column text screen made from standard output.
//
// On a terminal the screen is driven with ANSI/VT100 sequences. The layer
// tracks the cursor column itself and never asks the terminal: after a
// character in column 80 the cursor stands past the right edge (column 81
// here), as on a VT100; the next character starts the next row, while a line
// end or a column move stays on the row just filled.
//
// Anywhere else (a log file, a pipe) no escape sequence is ever written. The
// current row is kept in memory; writes and column moves change it, and it is
// written without its trailing blanks, followed by LF, when it ends: at a line
// end, when a character wraps past column 80, and at the end of the run if
// something was written on it since the last line end. The log thus shows what
// the screen would show.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {
namespace {

constexpr int kWidth = 80;
constexpr int kPastEdge = kWidth + 1;

struct Console {
  bool ready = false;  // fd and mode chosen
  int fd = STDOUT_FILENO;
  bool terminal = false;
  int column = 1;                              // 1..80, or 81 past the right edge
  std::string row = std::string(kWidth, ' ');  // the row model's current row
  bool touched = false;                        // written on since the last line end
  std::string out;                             // bytes not yet handed to fd
  bool silent = false;                         // the bytes go nowhere
};

Console& TheConsole() {
  static Console console;  // State: the console of the process
  if (!console.ready) {
    console.terminal = ::isatty(console.fd) == 1;
    console.ready = true;
  }
  return console;
}

// Hands the collected bytes to the descriptor. A console that cannot be
// written (a closed pipe, a full log disk) loses them: there is nowhere left
// to report it.
void Flush(Console& c) {
  if (c.silent) {
    c.out.clear();
    return;
  }
  std::size_t done = 0;
  while (done < c.out.size()) {
    ssize_t n = ::write(c.fd, c.out.data() + done, c.out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  c.out.clear();
}

// Row model: the current row leaves memory, without trailing blanks.
void EmitRow(Console& c) {
  std::size_t end = c.row.find_last_not_of(' ');
  if (end != std::string::npos) c.out.append(c.row, 0, end + 1);
  c.out += '\n';
  c.row.assign(kWidth, ' ');
  c.touched = false;
}

void LineEnd(Console& c) {
  if (c.terminal) {
    c.out += '\n';
  } else {
    EmitRow(c);
  }
  c.column = 1;
}

void MoveTo(Console& c, int column) {
  if (c.terminal) {
    c.out += '\r';
    if (column > 1) {
      char seq[16];
      std::snprintf(seq, sizeof seq, "\x1b[%dC", column - 1);
      c.out += seq;
    }
  }
  c.column = column;
}

// One character at the cursor; a character at the past-edge position starts
// the next row.
void Put(Console& c, char ch) {
  if (c.column == kPastEdge) {
    if (!c.terminal) EmitRow(c);
    c.column = 1;
  }
  if (c.terminal) {
    c.out += ch;
  } else {
    c.row[static_cast<std::size_t>(c.column - 1)] = ch;
    c.touched = true;
  }
  ++c.column;
}

}  // namespace

void ConsoleAttach(int fd, ConsoleDrive drive) {
  Console& c = TheConsole();
  Flush(c);
  c = Console{};
  c.fd = fd;
  c.terminal = drive == ConsoleDrive::Terminal;
  c.ready = true;
}

void ConsoleSilence() {
  Console& c = TheConsole();
  Flush(c);
  c.silent = true;
}

void OutputLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void ConsoleWrite(std::string_view text) {
  Console& c = TheConsole();
  for (char ch : text) {
    switch (ch) {
      case '\n':  // the few control characters a console acts on
        LineEnd(c);
        break;
      case '\r':
        MoveTo(c, 1);
        break;
      case '\a':  // at once, behind the rows already finished
        c.out += '\a';
        break;
      case '\t': {
        int column = c.column == kPastEdge ? 1 : c.column;
        int blanks = 8 - (column - 1) % 8;
        for (int i = 0; i < blanks; ++i) Put(c, ' ');
        break;
      }
      default:
        Put(c, ch);
    }
  }
  Flush(c);
}

void ConsoleLineEnd() {
  Console& c = TheConsole();
  LineEnd(c);
  Flush(c);
}

void ConsoleMoveToColumn(int column) {
  if (column < 1 || column > kWidth) return;
  Console& c = TheConsole();
  MoveTo(c, column);
  Flush(c);
}

int ConsoleColumn() { return TheConsole().column; }

void ConsoleClear() {
  Console& c = TheConsole();
  if (c.terminal) {
    c.out += "\x1b[2J\x1b[H";
  } else if (c.touched) {
    // A log keeps what was written: the unfinished row is written out
    // rather than lost; the screen starts again at column 1.
    EmitRow(c);
  }
  c.row.assign(kWidth, ' ');
  c.touched = false;
  c.column = 1;
  Flush(c);
}

void ConsoleBell() {
  Console& c = TheConsole();
  Flush(c);  // rows already finished come first
  c.out += '\a';
  Flush(c);
}

void ConsoleFinish() {
  Console& c = TheConsole();
  if (!c.terminal && c.touched) EmitRow(c);
  Flush(c);
}

bool ConsoleIsInteractive() {
  if (TheConsole().silent) return false;
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(TheConsole().fd) == 1;
}

void ConsoleWaitForKey() {
  termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // No echo, one byte at a time; Ctrl-C is a key like any other, so that the
  // terminal is never left without its echo.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed before the prompt are discarded
  // The wait looks every tenth of a second whether SIGTERM or SIGHUP has
  // come, which end it as a key does.
  while (InterruptSignal() == 0) {
    pollfd key_waiting{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&key_waiting, 1, 100);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    char key;
    if (ready > 0) (void)!::read(STDIN_FILENO, &key, 1);  // a key, or the end of the input
    break;
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace host
