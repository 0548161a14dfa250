// The account of an area for the run's log and for a dry run's report: what
// "/U" added, what "/K" and "/W" dropped, whether "/W" changed the
// catalogue, and the scan's figures.

#include <algorithm>
#include <string>
#include <string_view>

#include "area/area.h"
#include "board/board.h"
#include "runlog/runlog.h"
#include "textio/textio.h"

namespace area {
namespace {

bool DryRun() { return board::State().dryRun; }

// Whether anybody listens: the log, or the dry run's report.
bool Noted() { return DryRun() || runlog::IsOpen(); }

Text AreaTag(long n) { return "area " + std::to_string(n); }

// How many lines an entry has.
long EntryLines(std::string_view entry) {
  long lines = 1;
  for (std::size_t at = entry.find("\r\n"); at != std::string_view::npos;
       at = entry.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

Text Lines(long n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

long TailLines(std::string_view tail) { return TextLines(tail.substr(tail.empty() ? 0 : 1)); }

long TextLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  long lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      ++lines;
    }
  }
  const char last = bytes.empty() ? '\n' : bytes.back();
  if (last != '\n' && last != '\r') ++lines;  // a last line without its line end
  return lines;
}

Text KeptText() {
  const WorkingTables& t = Tables();
  Text text;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    if (t.KeepFlags[i] != kKeep) continue;
    text += t.EntryList[i];
    text += "\r\n";
  }
  text += t.CatalogueTail;
  return text;
}

bool LooksLikeHeading(std::string_view line) {
  if (line.empty()) return false;
  const auto first = static_cast<unsigned char>(line[0]);
  if (first == '-' || first == '*' || first == '\t') return true;
  // The box-drawing and block characters of the DOS character set.
  if (first >= 0xB0 && first <= 0xDF) return true;
  // The same, written in UTF-8 (U+2500 to U+259F) by a Linux editor.
  return first == 0xE2 && line.size() > 1 &&
         (static_cast<unsigned char>(line[1]) == 0x94 ||
          static_cast<unsigned char>(line[1]) == 0x95 ||
          static_cast<unsigned char>(line[1]) == 0x96);
}

void NoteArea(long n, const board::Area& a) {
  WorkingTables& t = Tables();
  t.added.clear();
  t.addedEntries.clear();
  t.missingEntries.clear();
  t.excludedEntries.clear();
  t.presentFiles = 0;
  if (DryRun()) {
    textio::WriteReportLine("");
    textio::WriteReportLine("Area " + std::to_string(n) + ": " + a.description + " (path " +
                            runlog::Quoted(a.path) + ", switches " + runlog::Quoted(a.switches) +
                            ")");
  } else {
    runlog::Event(AreaTag(n) + ": " + runlog::Quoted(a.description) + ", path " +
                  runlog::Quoted(a.path) + ", switches " + runlog::Quoted(a.switches));
  }
}

void NoteAdditions(long n) {
  for (const Text& name : Tables().added) {
    if (DryRun()) {
      textio::WriteReportLine("  /U would add " + name);
    } else {
      runlog::Event(AreaTag(n) + ": /U added " + name);
    }
  }
}

void NoteDescription(std::string_view name, std::string_view how) {
  if (!runlog::IsOpen()) return;
  // What libarchive says of a damaged upload may quote its bytes: one event
  // stays one line.
  std::string words(how);
  for (char& c : words) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  runlog::Event(AreaTag(board::State().CurrentArea) + ": DIZ " + std::string(name) + ": " + words);
}

void NoteScan(long n, const board::Area& a) {
  if (!Noted()) return;
  const WorkingTables& t = Tables();
  const long entries = static_cast<long>(t.EntryList.size()) - 1;
  const long missing = static_cast<long>(t.missingEntries.size());
  const long excluded = static_cast<long>(t.excludedEntries.size());
  const Text figures = std::to_string(entries) + " entries: " + std::to_string(t.presentFiles) +
                       " present, " + std::to_string(missing) + " missing, " +
                       std::to_string(excluded) + " excluded, " +
                       std::to_string(entries - t.presentFiles - missing - excluded) + " other";
  if (!DryRun()) {
    runlog::Event(AreaTag(n) + ": " + figures);
    return;
  }
  textio::WriteReportLine("  " + figures);
  const bool kw = SwitchOn(a.switches, "/K") && SwitchOn(a.switches, "/W");
  for (std::size_t i : t.missingEntries) {
    const std::string_view entry = t.EntryList[i];
    const bool heading = LooksLikeHeading(entry);
    if (kw) {
      textio::WriteReportLine("  /K would drop " + runlog::Quoted(FirstLine(entry)) + " (" +
                              Lines(EntryLines(entry)) + "): " +
                              (heading ? "it looks like a heading, but reads as a file line "
                                         "and names no file"
                                       : "its file is missing"));
    } else if (heading) {
      textio::WriteReportLine("  " + runlog::Quoted(FirstLine(entry)) +
                              " looks like a heading, but reads as a file line and names no "
                              "file: /K/W would delete it");
    }
  }
  if (SwitchOn(a.switches, "/W")) {
    for (std::size_t i : t.excludedEntries) {
      textio::WriteReportLine("  /W would drop " + runlog::Quoted(FirstLine(t.EntryList[i])) +
                              " (" + Lines(EntryLines(t.EntryList[i])) +
                              "): a NOFILE pattern excludes its file");
    }
  }
}

// The write-back's account: old and new text compared.
void NoteWriteBack(std::string_view old_text, std::string_view new_text) {
  const long n = board::State().CurrentArea;
  const WorkingTables& t = Tables();
  const long before = TextLines(old_text);
  const long after = TextLines(new_text);
  const bool same = old_text == new_text;
  if (DryRun()) {
    if (!t.CatalogueTail.empty()) {
      textio::WriteReportLine("  /W would keep the " + std::to_string(t.CatalogueTail.size()) +
                              " bytes behind a Ctrl-Z (" + Lines(TailLines(t.CatalogueTail)) +
                              "), behind the entries");
    }
    if (same) {
      textio::WriteReportLine("  /W would leave the catalogue as it is (" + Lines(before) + ")");
    } else {
      const long change = after - before;
      textio::WriteReportLine("  /W would change the catalogue: " + Lines(before) + " now, " +
                              Lines(after) + " after (" + (change >= 0 ? "+" : "") +
                              std::to_string(change) + ")");
    }
    return;
  }
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    if (t.KeepFlags[i] == kKeep) continue;
    const bool excluded =
        std::binary_search(t.excludedEntries.begin(), t.excludedEntries.end(), i);
    runlog::Event(AreaTag(n) + ": /W dropped " + runlog::Quoted(FirstLine(t.EntryList[i])) + " (" +
                  Lines(EntryLines(t.EntryList[i])) + "): " +
                  (excluded ? "a NOFILE pattern excludes its file" : "its file is missing"));
  }
  if (same) {
    runlog::Event(AreaTag(n) + ": /W left the catalogue as it was (" + Lines(before) + ")");
  } else {
    runlog::Event(AreaTag(n) + ": /W changed the catalogue: " + Lines(before) + " before, " +
                  Lines(after) + " now");
  }
  if (!t.CatalogueTail.empty()) {
    runlog::Event(AreaTag(n) + ": /W kept the " + std::to_string(t.CatalogueTail.size()) +
                  " bytes behind a Ctrl-Z (" + Lines(TailLines(t.CatalogueTail)) +
                  "), behind the entries");
  }
}

}  // namespace area
