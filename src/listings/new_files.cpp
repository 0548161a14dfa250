// The new-files listing: the present files of the last NEWDAYS days, kept
// area by area while the full listing is written, and written whole after
// the area pass, when the areas it shows are known (the header's !C and the
// index need them before the first area).

#include <string_view>
#include <utility>

#include "host/host.h"
#include "listings/listings.h"

namespace listings {

long DayNumber(int year, int month, int day) {
  // Days from 1970-01-01 in the Gregorian calendar, counted in eras of 400
  // years that begin on 1 March, so that the leap day ends its year.
  const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long dayOfYear = (153L * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool IsNew(const doskit::FoundFile& f, long today, long days) {
  // A date that names no day (month 0 or past 12, day 0) is never new.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31) return false;
  return today - DayNumber(f.year, f.month, f.day) <= days;
}

NewFiles::NewFiles(const board::Settings& settings, long today)
    : listings(settings, NewFilesOf(settings)), today_(today), days_(settings.newDays) {}

Listings::Files NewFilesOf(const board::Settings& s) {
  return {{s.newAsciiEnabled, 0, s.newAsciiFileName},
          {s.newAnsiEnabled, 0, s.newAnsiFileName},
          {s.newHtmlEnabled, 0, s.newHtmlFileName},
          {s.newZipEnabled, 0, s.newZipFileName}};
}

Listings::Files AreaFilesOf(const board::Settings& s, const board::Area& a) {
  Listings::Files files;
  if (s.areaAsciiEnabled) files.ascii = {true, 0, textio::Join(a.path, s.areaAsciiFileName)};
  if (s.areaAnsiEnabled) files.ansi = {true, 0, textio::Join(a.path, s.areaAnsiFileName)};
  return files;
}

bool IsAreaListing(const board::Settings& s, std::string_view name) {
  return (s.areaAsciiEnabled && host::FoldName(s.areaAsciiFileName) == name) ||
         (s.areaAnsiEnabled && host::FoldName(s.areaAnsiFileName) == name);
}

void NewFiles::AreaBegins(long number, const board::Area& a) {
  if (!listings.AnyOpen()) return;
  area_ = {number, &a, {}, 0};
}

void NewFiles::Present(const FileEntry& e, const doskit::FoundFile& f) {
  if (!listings.AnyOpen() || !IsNew(f, today_, days_)) return;
  area_.entries.push_back(
      {Text(e.entry), Text(e.writtenName), Text(e.name), Text(e.description), f});
  area_.bytes += f.size;
}

void NewFiles::AreaEnds() {
  if (!area_.entries.empty()) shown_.push_back(std::move(area_));
  area_ = {};
}

void NewFiles::Write(const board::Config& config) {
  if (!listings.AnyOpen()) return;
  // The counters of this listing: its areas' new files and bytes, at the
  // moments the full listing's counters have theirs.
  board::Counters counters;
  const long shown = static_cast<long>(shown_.size());
  const board::TemplateBlock& header = config.newHeader.lines.empty() ? config.header : config.newHeader;
  const board::TemplateBlock& footer = config.newFooter.lines.empty() ? config.footer : config.newFooter;
  listings.Block(header, {config, counters, 0, nullptr, shown});
  if (config.settings.listAreas) {
    std::vector<std::pair<long, const board::Area*>> index;
    for (const Shown& s : shown_) index.emplace_back(s.number, s.area);
    listings.AreaIndex(index);
  }
  for (const Shown& s : shown_) {
    const board::Scope scope{config, counters, s.number, s.area, shown};
    listings.AreaBegins(config.dirHeader, scope);
    counters.AreaFiles = static_cast<std::int64_t>(s.entries.size());
    counters.AreaBytes = s.bytes;
    for (const Entry& e : s.entries) {
      listings.Present({e.entry, e.writtenName, e.name, e.description}, e.file);
    }
    listings.AreaEnds(config.dirFooter, scope, {counters.AreaFiles, counters.AreaBytes, 0});
    counters.TotalFiles += counters.AreaFiles;
    counters.TotalBytes += counters.AreaBytes;
  }
  listings.Block(footer, {config, counters, config.areaList.areaCount + 1, nullptr, shown});
}

}  // namespace listings
