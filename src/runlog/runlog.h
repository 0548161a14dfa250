#pragma once
// runlog: the run's log file (the LOG keyword). One stamped line per event,
// "YYYY-MM-DD HH:MM:SS " in local time, the run's process id in brackets
// ("[812] "), so that the lines of two runs that overlap can be told apart,
// and the event's text, appended to the file a line at a time, so that a
// crash leaves what had happened.
//
// The log serves the sysop beside the run; it never ends the run. A log that
// cannot be opened or written is reported once on standard error, and the run
// goes on without it.

#include <string>
#include <string_view>

namespace runlog {

// Opens the log named the DOS way (`\` or `/`, case-insensitive components)
// for appending. A failure is reported on standard error; the log stays shut.
void Open(std::string_view dos_name);
// True while the log is open and writable.
bool IsOpen();
// Appends one stamped line; does nothing while the log is shut.
void Event(std::string_view text);
// Closes the log.
void Close();

// "YYYY-MM-DD HH:MM:SS": the stamp of a line written now.
std::string Stamp();
// The text quoted for a log line: in double quotes, with `"` and `\` and the
// bytes below 32 written as escapes, so that one event stays one line.
std::string Quoted(std::string_view text);

}  // namespace runlog
