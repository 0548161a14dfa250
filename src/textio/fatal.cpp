// Fail and the texts of the fatal error report.

#include <cstdio>
#include <string_view>

#include "host/host.h"
#include "textio/fatal_make.h"
#include "textio/textio.h"

namespace textio {
namespace {

// State: the lines of the ErrorNotes alive, oldest first, each with the
// subject it is about (empty: any).
struct Note {
  std::string about;
  std::string line;
};
std::vector<Note> current_notes;

std::vector<std::string> NotesFor(std::string_view subject) {
  std::vector<std::string> lines;
  for (const Note& note : current_notes) {
    // The name alone, or followed by the host path it resolved to.
    const bool about = note.about.empty() || subject == note.about ||
                       (subject.substr(0, note.about.size()) == note.about &&
                        subject.substr(note.about.size(), 2) == " (");
    if (about) lines.push_back(note.line);
  }
  return lines;
}

// State: the outermost subject alive; empty when none is.
std::string_view current_subject;
bool subject_held = false;


// The units that modules name for themselves (each module's UNIT in the
// build), by the module directory their sources stand in.
struct ModuleUnit {
  std::string_view directory;  // "/doskit/"
  std::string_view unit;
};
constexpr ModuleUnit kModuleUnits[] = {
#include "module_units.inc"
};
constexpr std::size_t kUnitWidth = 8;

// The unit whose code made the call: the one its module names, told by the
// module directory of the calling source file; QELT0729 for all others.
std::string UnitOf(std::string_view file) {
  for (const ModuleUnit& m : kModuleUnits) {
    if (file.find(m.directory) == std::string_view::npos) continue;
    std::string unit(m.unit.substr(0, kUnitWidth));
    unit.resize(kUnitWidth, ' ');
    return unit;
  }
  return "QELT0729";
}

// The location of a call: a 16-bit hash of the source file's own name (not
// of its directory, so that it does not depend on where the tree was built)
// and the line of the call.
void Locate(const CallSite& site, FatalError& error) {
  std::string_view file = site.file_name();
  auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  error.segment = static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
  error.offset = static_cast<std::uint16_t>(site.line());
}

}  // namespace

std::string MessageText(int number) { return std::string(host::ErrorMessage(number)); }

FatalError internal::MakeFatal(int number, const CallSite& site) {
  FatalError error;
  error.number = number;
  error.message = MessageText(number);
  error.unit = UnitOf(site.file_name());
  error.subject = std::string(current_subject);
  error.notes = NotesFor(error.subject);
  Locate(site, error);
  return error;
}

FatalError internal::MakeFatal(int number, const CallSite& site, std::string_view subject) {
  FatalError error = MakeFatal(number, site);
  if (!subject_held) {
    error.subject = std::string(subject);
    error.notes = NotesFor(error.subject);
  }
  return error;
}

ErrorNotes::ErrorNotes(std::vector<std::string> lines, std::string_view about)
    : count_(lines.size()) {
  for (std::string& line : lines) current_notes.push_back({std::string(about), std::move(line)});
}

ErrorNotes::~ErrorNotes() {
  current_notes.resize(current_notes.size() - count_);
}

ErrorSubject::ErrorSubject(std::string_view text) {
  if (subject_held) return;
  subject_held = true;
  owner_ = true;
  current_subject = text;
}

ErrorSubject::~ErrorSubject() {
  if (!owner_) return;
  subject_held = false;
  current_subject = {};
}

void StopIfInterrupted(CallSite site) {
  const int signal_number = host::InterruptSignal();
  if (signal_number == 0) return;
  FatalError error;
  error.message = "Interrupted";
  error.unit = UnitOf(site.file_name());
  error.signal = signal_number;
  Locate(site, error);
  throw error;
}

std::string ErrorLineOf(const FatalError& error) {
  if (error.signal != 0) return "qelt: interrupted by " + host::SignalName(error.signal);
  std::string line = "qelt: ";
  if (!error.subject.empty()) line += error.subject + ": ";
  line += error.message;
  if (!error.detail.empty()) line += ": " + error.detail;
  return line;
}

void Fail(int number, CallSite site) { throw internal::MakeFatal(number, site); }

void Fail(int number, std::string_view detail, CallSite site) {
  FatalError error = internal::MakeFatal(number, site);
  error.detail = std::string(detail);
  throw error;
}

std::string ReportLine(const FatalError& error) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", error.segment, error.offset);
  return error.message + " in module " + error.unit + " at address " + address;
}

}  // namespace textio
