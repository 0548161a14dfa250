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

constexpr std::string_view kMonthNames = "???JanFebMarAprMayJunJulAugSepOctNovDec";

// The fields of a listing line, as the templates "\          \ " (the name),
// "######## " (the size) and "##_-\ \_-## " (the date) write them. The
// fields of a line are formatted once for both listings; the ANSI line puts
// a colour prefix in front of each field.
constexpr int kNameWidth = 12;
constexpr int kSizePositions = 8;
constexpr int kDayPositions = 2;
constexpr int kMonthWidth = 3;
constexpr int kYearPositions = 2;

// The month's 3 characters of kMonthNames; "" past 12, which the month's
// field fills with blanks.
std::string_view MonthOf(int month) {
  const auto at = static_cast<std::size_t>(3 * month);
  return at < kMonthNames.size() ? kMonthNames.substr(at, 3) : std::string_view();
}

// The name left-aligned in the 12 characters of the name field, then a blank.
// A longer name stands whole, followed by one blank, and the rest of its line
// moves right: cut to 12, it would name a file that no caller can ask for.
void NameField(std::string_view name, Text& field) {
  field.clear();
  if (name.size() <= static_cast<std::size_t>(kNameWidth)) {
    textio::AppendTextField(field, name, kNameWidth);
  } else {
    field = name;
  }
  field += ' ';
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
  void Missing(std::string_view name, std::string_view description) {
    NameField(name, name_);
    listings_.Line(
        [&](int channel) {
          line_ = name_;
          line_ += settings_.missingText;
          line_ += description;
          textio::WriteText(channel, line_);
        },
        [&](Text& line) {
          line += colours_.missingColour;
          line += name_;
          line += colours_.missingColour;
          line += settings_.missingText;
          line += colours_.descColour;
          line += description;
        });
  }

  // In the web listing the name, which stands first on the line, links to
  // the file as it stands on disk.
  void Present(std::string_view name, const doskit::FoundFile& f, std::string_view description) {
    NameField(name, name_);
    size_.clear();
    if (!settings_.noSize) {
      textio::AppendNumberField(size_, f.size, kSizePositions);
      size_ += ' ';
    }
    date_.clear();
    if (!settings_.noDate) {
      textio::AppendNumberField(date_, f.day, kDayPositions);
      date_ += '-';
      textio::AppendTextField(date_, MonthOf(f.month), kMonthWidth);
      date_ += '-';
      textio::AppendNumberField(date_, f.year % 100, kYearPositions);
      date_ += ' ';
    }
    const html::Link link{0, name.size(), f.hostName};
    listings_.Line(
        [&](int channel) {
          line_ = name_;
          line_ += size_;
          line_ += date_;
          line_ += description;
          textio::WriteText(channel, line_);
        },
        [&](Text& line) {
          line += colours_.nameColour;
          line += name_;
          if (!settings_.noSize) {
            line += colours_.sizeColour;
            line += size_;
          }
          if (!settings_.noDate) {
            line += colours_.dateColour;
            line += date_;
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
  // The fields of the line at hand, and the ASCII line itself.
  Text name_;
  Text size_;
  Text date_;
  Text line_;
};

}  // namespace

Text MonthName(int month) { return textio::Mid(kMonthNames, 3L * month + 1, 3); }

void ScanEntries(const board::Area& a) {
  board::RunState& st = board::State();
  WorkingTables& t = Tables();
  EntryLines listings(st.listings, st.settings);
  const bool drop_missing = SwitchOn(a.switches, "/K");
  const bool list_missing = SwitchOn(a.switches, "/M");
  const std::vector<Text>& excluded = t.ExcludeList;
  const long excluded_count = static_cast<long>(excluded.size()) - 1;

  t.KeepFlags.assign(t.EntryList.size(), kKeep);
  t.missingEntries.clear();
  t.excludedEntries.clear();
  // The directory is taken as it stands when the scan first asks for a name
  // that its view does not hold; later missing names cost nothing more.
  const doskit::DirectorySnapshot snapshot;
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
