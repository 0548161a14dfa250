// The run's log file.

#include "runlog/runlog.h"

#include <cstdio>
#include <string>

#include "host/host.h"

namespace runlog {
namespace {

// State: the log of this run (fd -1 while it is shut) and its name.
host::FileHandle log_file;
std::string log_name;

void Report(host::DosError error) {
  host::ErrorLine("qelt: " + log_name + ": " + std::string(host::ErrorMessage(error)) + "; the run goes on without a log");
}

}  // namespace

void Open(std::string_view dos_name) {
  // Shutting the former log first keeps its descriptor from being lost, and leaves IsOpen false on
  // the early return for a bad name.
  Close();
  // Set before anything can fail, because Report puts this name in its message.
  log_name = std::string(dos_name);
  if (dos_name.empty() || !host::IsValidDosName(dos_name)) {
    Report(host::dos::kBadFileName);
    return;
  }
  host::ResolvedPath path = host::ResolvePath(dos_name);
  host::DosError error = path.error;
  if (error == 0) error = host::OpenForLog(path.host_path, log_file);
  if (error != 0) {
    // IsOpen judges by the descriptor alone, so a failed open must leave -1 here.
    log_file.fd = -1;
    Report(error);
  }
}

bool IsOpen() { return log_file.fd >= 0; }

void Event(std::string_view text) {
  if (!IsOpen()) return;
  // The line is built whole, line end included, and handed over in one write call.
  std::string line = Stamp();
  line += " [";
  line += std::to_string(host::ProcessId());
  line += "] ";
  line += text;
  line += '\n';
  host::DosError error = host::WriteLogLine(log_file, line);
  if (error != 0) {
    Report(error);
    Close();  // reported once: no further line is tried
  }
}

void Close() {
  if (log_file.fd >= 0) host::CloseFile(log_file);
  // With -1 in place a second Close does nothing, and neither does the one that begins the first
  // Open.
  log_file.fd = -1;
}

std::string Stamp() {
  host::ClockReading now = host::ReadClock();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return stamp;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char byte : text) {
    // Where char is signed, a byte such as 0xCD would be negative and pass the c < 32 test below;
    // unsigned, it is 205 and is copied as it is.
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c < 32 || c == 127) {
      char escape[8];
      // Two hex digits with a leading zero: byte 7 becomes \x07, four characters and the ending
      // null.
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace runlog
