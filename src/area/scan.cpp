// The entry scan: every entry is checked against the area's directory and
// written as one listing line (with its continuation lines) into each open
// listing; present files are counted and every entry is marked to keep or
// to drop for the write-back.

#include <cstdint>
#include <optional>
#include <string_view>

#include "area/area.h"
#include "board/board.h"
#include "doskit/doskit.h"
#include "html/html.h"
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
constexpr std::string_view kAnsiSizeField = "&######## ";
constexpr std::string_view kAnsiDateField = "&##_-\\ \\_-## ";
constexpr std::size_t kNameWidth = 12;

// The name left-aligned in the 12 characters of the name field, then a blank.
// A longer name stands whole, followed by one blank, and the rest of its line
// moves right: cut to 12, it would name a file that no caller can ask for.
void WriteNameField(int channel, std::string_view name) {
  if (name.size() <= kNameWidth) {
    textio::WriteTemplate(channel, kNameField, {name});
  } else {
    textio::WriteText(channel, name);
    textio::WriteText(channel, " ");
  }
}

// The same field appended to a line that is built whole.
void AppendNameField(Text& line, std::string_view name) {
  if (name.size() <= kNameWidth) {
    textio::AppendTemplate(line, kNameField, {name});
  } else {
    line += name;
    line += ' ';
  }
}

// A name that could reach outside the area's directory is never searched for.
bool NameStaysInArea(std::string_view name) {
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

// The listing lines of one entry, written into every enabled listing.
class EntryLines {
 public:
  EntryLines(board::Listings& listings, const board::Settings& settings)
      : listings_(listings), colours_(listings.colours), settings_(settings) {}

  void NonFile(std::string_view entry) const { listings_.TextLine(entry, colours_.textColour); }

  // The ANSI line: missing colour, name field, missing colour, missing text,
  // description colour, the description whole.
  void Missing(std::string_view name, std::string_view description) const {
    listings_.Line(
        [&](int channel) {
          WriteNameField(channel, name);
          textio::WriteText(channel, settings_.missingText);
          textio::WriteText(channel, description);
        },
        [&](Text& line) {
          line += colours_.missingColour;
          AppendNameField(line, name);
          line += colours_.missingColour;
          line += settings_.missingText;
          line += colours_.descColour;
          line += description;
        });
  }

  // In the web listing the name, which stands first on the line, links to
  // the file as it stands on disk.
  void Present(std::string_view name, const doskit::FoundFile& f,
               std::string_view description) const {
    const Text month = MonthName(f.month);
    const Value day = std::int64_t{f.day};
    const Value year = std::int64_t{f.year % 100};
    const html::Link link{0, name.size(), f.hostName};
    listings_.Line(
        [&](int channel) {
          WriteNameField(channel, name);
          if (!settings_.noSize) textio::WriteTemplate(channel, kSizeField, {f.size});
          if (!settings_.noDate) textio::WriteTemplate(channel, kDateField, {day, month, year});
          textio::WriteText(channel, description);
        },
        [&](Text& line) {
          line += colours_.nameColour;
          AppendNameField(line, name);
          if (!settings_.noSize) {
            textio::AppendTemplate(line, kAnsiSizeField, {colours_.sizeColour, f.size});
          }
          if (!settings_.noDate) {
            textio::AppendTemplate(line, kAnsiDateField, {colours_.dateColour, day, month, year});
          }
          line += colours_.descColour;
          line += description;
        },
        listings_.WebLinks() ? &link : nullptr);
  }

 private:
  board::Listings& listings_;
  const board::ColourSet& colours_;  // wrapped
  const board::Settings& settings_;
};

}  // namespace

Text MonthName(int month) { return textio::Mid(kMonthNames, 3L * month + 1, 3); }

void ScanEntries(const board::Area& a) {
  board::RunState& st = board::State();
  WorkingTables& t = Tables();
  const EntryLines listings(st.listings, st.settings);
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

    std::optional<doskit::FoundFile> found;
    if (NameStaysInArea(name)) {
      specification.assign(a.path);
      textio::AppendTo(specification, name);
      found = doskit::FindFile(specification);
    }
    if (!found) {
      t.missingEntries.push_back(i);
      if (drop_missing) t.KeepFlags[i] = kDrop;
      if (list_missing) listings.Missing(name, description);
      continue;
    }

    st.AreaFiles += 1;
    t.presentFiles += 1;
    // The bytes count also with NOSIZE on, so the byte totals stay true.
    st.AreaBytes += found->size;
    listings.Present(name, *found, description);
  }
}

}  // namespace area
