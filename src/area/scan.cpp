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

constexpr std::string_view kMonthNames = "???JanFebMarAprMayJunJulAugSepOctNovDec";

// The fields of a listing line, as the templates "\          \ " (the name),
// "######## " (the size) and "##_-\ \_-## " (the date) write them. A line is
// built whole and written at once; the ANSI line puts a colour prefix in
// front of each field.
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

  // The name field, the missing text and the description; in the ANSI
  // listing the missing colour before the name and again before the text,
  // the description colour before the description, which is never cut.
  void Missing(std::string_view name, std::string_view description) {
    NameField(name);
    if (settings_.asciiEnabled) {
      line_.clear();
      Add(name_, settings_.missingText, description, "\r\n");
      textio::WriteText(ascii_, line_);
    }
    if (settings_.ansiEnabled) {
      line_.clear();
      Add(colours_.missingColour, name_, colours_.missingColour, settings_.missingText);
      Add(colours_.descColour, description, "\r\n");
      textio::WriteText(ansi_, line_);
    }
  }

  void Present(std::string_view name, const FoundFile& f, std::string_view description) {
    NameField(name);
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
    if (settings_.asciiEnabled) {
      line_.clear();
      Add(name_, size_, date_, description);
      Add("\r\n");
      textio::WriteText(ascii_, line_);
    }
    if (settings_.ansiEnabled) {
      line_.clear();
      Add(colours_.nameColour, name_);
      if (!settings_.noSize) Add(colours_.sizeColour, size_);
      if (!settings_.noDate) Add(colours_.dateColour, date_);
      Add(colours_.descColour, description, "\r\n");
      textio::WriteText(ansi_, line_);
    }
  }

 private:
  void NameField(std::string_view name) {
    name_.clear();
    textio::AppendTextField(name_, name, kNameWidth);
    name_ += ' ';
  }
  template <typename... Pieces>
  void Add(const Pieces&... pieces) {
    (line_.append(pieces), ...);
  }

  const run::Settings& settings_;
  const run::ColourSet& colours_;
  int ascii_ = 0;
  int ansi_ = 0;
  // The fields of the line at hand, and the line itself.
  Text name_;
  Text size_;
  Text date_;
  Text line_;
};

}  // namespace

Text MonthName(int month) { return textio::Mid(kMonthNames, 3L * month + 1, 3); }

void ScanEntries(const run::Area& a) {
  run::RunState& st = run::State();
  WorkingTables& t = Tables();
  Listings listings(st);
  const bool drop_missing = SwitchOn(a.switches, "/K");
  const bool list_missing = SwitchOn(a.switches, "/M");
  const std::vector<Text>& excluded = t.ExcludeList;
  const long excluded_count = static_cast<long>(excluded.size()) - 1;

  t.KeepFlags.assign(t.EntryList.size(), kKeep);
  // The directory is taken as it stands when the scan first asks for a name
  // that its view does not hold; later missing names cost nothing more.
  const doskit::DirectorySnapshot snapshot;
  Text name;
  std::string_view description;
  Text specification;
  FoundFile found;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    const Text& entry = t.EntryList[i];
    if (IsNonFileEntry(entry, st.settings.extDescPrefix)) {
      listings.NonFile(entry);
      continue;
    }
    CutFileLine(entry, name, description);
    if (search::BinSearch(excluded, excluded_count, name) != 0) {
      t.KeepFlags[i] = kDrop;
      continue;
    }

    int status = -1;
    if (NameStaysInArea(name)) {
      specification.assign(a.path);
      textio::AppendTo(specification, name);
      doskit::FindFirst(status, specification, 0);
    }
    if (status != 0) {
      if (drop_missing) t.KeepFlags[i] = kDrop;
      if (list_missing) listings.Missing(name, description);
      continue;
    }

    doskit::DtaSize(st.DtaBuffer, found.size);
    doskit::DtaDate(st.DtaBuffer, found.year, found.month, found.day);
    st.AreaFiles += 1;
    // The bytes count also with NOSIZE on, so the byte totals stay true.
    st.AreaBytes += found.size;
    listings.Present(name, found, description);
  }
}

}  // namespace area
