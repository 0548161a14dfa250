// The entry scan: every entry is checked against the area's directory and
// written as one listing line (with its continuation lines) into each open
// listing; present files are counted and every entry is marked to keep or
// to drop for the write-back.

#include <cstdint>
#include <string_view>

#include "area/area.h"
#include "doskit/doskit.h"
#include "run/run.h"
#include "search/search.h"
#include "textio/textio.h"

namespace area {
namespace {

using textio::Value;

constexpr std::string_view kMonthNames = "???JanFebMarAprMayJunJulAugSepOctNovDec";

// The fields of a listing line; the ANSI forms carry the colour prefix first.
constexpr std::string_view kNameField = "\\          \\ ";
constexpr std::string_view kSizeField = "######## ";
constexpr std::string_view kDateField = "##_-\\ \\_-## ";
constexpr std::string_view kMissingLine = "\\          \\ &&";
constexpr std::string_view kAnsiNameField = "&\\          \\ ";
constexpr std::string_view kAnsiSizeField = "&######## ";
constexpr std::string_view kAnsiDateField = "&##_-\\ \\_-## ";
// Missing colour, name field, missing colour, missing text, description
// colour, the description whole.
constexpr std::string_view kAnsiMissingLine = "&\\          \\ &&&&";

// A name that could reach outside the area's directory is never searched for.
bool NameStaysInArea(std::string_view name) {
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

// The figures of the file that the last successful search found.
struct FoundFile {
  std::int64_t size = 0;
  int year = 0;
  int month = 0;
  int day = 0;
};

class Listings {
 public:
  explicit Listings(const run::RunState& st)
      : settings_(st.settings), colours_(st.settings.colours) {
    if (settings_.asciiEnabled) ascii_ = st.AsciiListing;
    if (settings_.ansiEnabled) ansi_ = st.AnsiListing;
  }

  void NonFile(std::string_view entry) const {
    if (settings_.asciiEnabled) {
      textio::WriteText(ascii_, entry);
      textio::EndLine(ascii_);
    }
    if (settings_.ansiEnabled) {
      textio::WriteText(ansi_, colours_.textColour);
      textio::WriteText(ansi_, entry);
      textio::EndLine(ansi_);
    }
  }

  void Missing(std::string_view name, std::string_view description) const {
    if (settings_.asciiEnabled) {
      textio::WriteTemplate(ascii_, kMissingLine, {name, settings_.missingText, description});
      textio::EndLine(ascii_);
    }
    if (settings_.ansiEnabled) {
      textio::WriteTemplate(ansi_, kAnsiMissingLine,
                            {colours_.missingColour, name, colours_.missingColour,
                             settings_.missingText, colours_.descColour, description});
      textio::EndLine(ansi_);
    }
  }

  void Present(std::string_view name, const FoundFile& f, std::string_view description) const {
    const Text month = MonthName(f.month);
    const Value day = std::int64_t{f.day};
    const Value year = std::int64_t{f.year % 100};
    if (settings_.asciiEnabled) {
      textio::WriteTemplate(ascii_, kNameField, {name});
      if (!settings_.noSize) textio::WriteTemplate(ascii_, kSizeField, {f.size});
      if (!settings_.noDate) textio::WriteTemplate(ascii_, kDateField, {day, month, year});
      textio::WriteText(ascii_, description);
      textio::EndLine(ascii_);
    }
    if (settings_.ansiEnabled) {
      textio::WriteTemplate(ansi_, kAnsiNameField, {colours_.nameColour, name});
      if (!settings_.noSize) {
        textio::WriteTemplate(ansi_, kAnsiSizeField, {colours_.sizeColour, f.size});
      }
      if (!settings_.noDate) {
        textio::WriteTemplate(ansi_, kAnsiDateField, {colours_.dateColour, day, month, year});
      }
      textio::WriteText(ansi_, colours_.descColour);
      textio::WriteText(ansi_, description);
      textio::EndLine(ansi_);
    }
  }

 private:
  const run::Settings& settings_;
  const run::ColourSet& colours_;
  int ascii_ = 0;
  int ansi_ = 0;
};

}  // namespace

Text MonthName(int month) { return textio::Mid(kMonthNames, 3L * month + 1, 3); }

void ScanEntries(const run::Area& a) {
  run::RunState& st = run::State();
  WorkingTables& t = Tables();
  const Listings listings(st);
  const bool drop_missing = SwitchOn(a.switches, "/K");
  const bool list_missing = SwitchOn(a.switches, "/M");
  const std::vector<Text>& excluded = t.ExcludeList;
  const long excluded_count = static_cast<long>(excluded.size()) - 1;

  t.KeepFlags.assign(t.EntryList.size(), kKeep);
  t.missingEntries.clear();
  t.excludedEntries.clear();
  Text name;
  std::string_view description;
  Text specification;
  FoundFile found;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    textio::StopIfInterrupted();  // a scan without listings touches no channel
    const Text& entry = t.EntryList[i];
    if (IsNonFileEntry(entry, st.settings.extDescPrefix)) {
      listings.NonFile(entry);
      continue;
    }
    CutFileLine(entry, name, description);
    if (search::BinSearch(excluded, excluded_count, name) != 0) {
      t.KeepFlags[i] = kDrop;
      t.excludedEntries.push_back(i);
      continue;
    }

    int status = -1;
    if (NameStaysInArea(name)) {
      specification.assign(a.path);
      textio::AppendTo(specification, name);
      doskit::FindFirst(status, specification, 0);
    }
    if (status != 0) {
      t.missingEntries.push_back(i);
      if (drop_missing) t.KeepFlags[i] = kDrop;
      if (list_missing) listings.Missing(name, description);
      continue;
    }

    doskit::DtaSize(st.DtaBuffer, found.size);
    doskit::DtaDate(st.DtaBuffer, found.year, found.month, found.day);
    st.AreaFiles += 1;
    t.presentFiles += 1;
    // The bytes count also with NOSIZE on, so the byte totals stay true.
    st.AreaBytes += found.size;
    listings.Present(name, found, description);
  }
}

}  // namespace area
