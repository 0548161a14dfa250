// The console operations of the progress display, and the clock texts.

#include <cstdio>

#include "textio/forms.h"
#include "textio/textio.h"

namespace textio {
namespace {

constexpr int kConsoleWidth = 80;
constexpr std::size_t kNeverFits = 256;

}  // namespace

void internal::FitOnConsole(std::size_t length) {
  int column = host::ConsoleColumn();  // 81 past the right edge: no room left
  auto room = static_cast<std::size_t>(kConsoleWidth - (column - 1));
  if (column != 1 && (length >= kNeverFits || length > room)) host::ConsoleLineEnd();
}

void ClearScreen() { host::ConsoleClear(); }

int CurrentColumn() {
  int column = host::ConsoleColumn();
  return column > kConsoleWidth ? 1 : column;  // past the edge: the next row's first
}

void MoveToColumn(int col, CallSite site) {
  if (col < 1 || col > kConsoleWidth) Fail(err::kIllegalFunctionCall, site);
  host::ConsoleMoveToColumn(col);
}

void Beep() { host::ConsoleBell(); }

Text internal::DateTextOf(const host::ClockReading& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", r.month, r.day, r.year);
  return text;
}

// Rounded to the nearest second, 50 hundredths and more up, carrying into
// minutes and hours. The last half second before midnight rounds to
// 00:00:00: the time wraps as the clock itself does (the date is not moved).
Text internal::TimeTextOf(const host::ClockReading& r) {
  int seconds = (r.hour * 60 + r.minute) * 60 + r.second + (r.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 60 * 60;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

float internal::ClockSecondsOf(const host::ClockReading& r) {
  int hundredths = ((r.hour * 60 + r.minute) * 60 + r.second) * 100 + r.hundredths;
  return static_cast<float>(hundredths) / 100.0f;  // below 2^24: the count itself is exact
}

Text DateText() { return internal::DateTextOf(host::ReadClock()); }
Text TimeText() { return internal::TimeTextOf(host::ReadClock()); }
float ClockSeconds() { return internal::ClockSecondsOf(host::ReadClock()); }

}  // namespace textio

namespace textio {

void WriteReportLine(std::string_view text) { host::OutputLine(text); }

}  // namespace textio
