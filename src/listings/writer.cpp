// The listings' lines: the template blocks, the catalogue's entries, and
// lines as they are.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/host.h"
#include "listings/listings.h"

namespace listings {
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
// Characters are counted in the board's character set: a UTF-8 name of 10
// characters takes 10 columns, whatever its bytes.
void NameField(std::string_view name, Text& field) {
  field.assign(name);
  const std::size_t characters = host::CharacterCount(name);
  if (characters < static_cast<std::size_t>(kNameWidth)) {
    field.append(static_cast<std::size_t>(kNameWidth) - characters, ' ');
  }
  field += ' ';
}

}  // namespace

Listings::Listings(const board::Settings& settings)
    : Listings(settings, {{settings.asciiEnabled, 0, settings.asciiFileName},
                          {settings.ansiEnabled, 0, settings.ansiFileName},
                          {settings.htmlEnabled, 0, settings.htmlFileName},
                          {settings.zipEnabled, 0, settings.zipFileName}}) {
  jsonListing = {settings.jsonEnabled, 0, settings.jsonFileName};
}

Listings::Listings(const board::Settings& settings, const Files& files) : settings_(&settings) {
  ascii = files.ascii;
  ansi = files.ansi;
  web = files.web;
  zip = files.zip;
  webLinks = settings.htmlLinks;
  const board::ColourSet& c = settings.colours;
  colours = {board::WrapColour(c.nameColour),    board::WrapColour(c.sizeColour),
             board::WrapColour(c.dateColour),    board::WrapColour(c.descColour),
             board::WrapColour(c.missingColour), board::WrapColour(c.textColour)};
}

void Listings::TextLine(std::string_view text, std::string_view ansi_prefix) {
  if (ascii.Open()) textio::WriteLine(ascii.channel, {text});
  EntryAnsiLine({ansi_prefix, text}, nullptr);
  if (also != nullptr) also->TextLine(text, ansi_prefix);
}

void Listings::EntryAnsiLine(std::initializer_list<std::string_view> pieces,
                             const html::Link* link) {
  if (ansi.Open()) textio::WriteLine(ansi.channel, pieces);
  if (!web.Open()) return;
  ansiLine_.clear();
  for (std::string_view piece : pieces) ansiLine_ += piece;
  WebLine(ansiLine_, link);
}

void Listings::AnsiLine(std::string_view line, const html::Link* link) {
  if (ansi.Open()) textio::WriteLine(ansi.channel, {line});
  WebLine(line, link);
}

void Listings::WebLine(std::string_view line, const html::Link* link) {
  if (!web.Open()) return;
  std::size_t from = 0;
  while (true) {
    const std::size_t end = std::min(line.find_first_of("\r\n", from), line.size());
    page.Line(line.substr(from, end - from), from == 0 ? link : nullptr);
    if (end == line.size()) break;
    from = end + host::LineEndAt(line, end);
  }
}

void Listings::Block(const board::TemplateBlock& block, const board::Scope& scope) {
  for (const board::TemplateLine& line : block.lines) {
    Line(
        [&](int channel) {
          line_.clear();
          board::AppendTemplateText(line_, line.text, scope);
          textio::WriteText(channel, line_);
        },
        [&](Text& ansi_line) {
          ansi_line += line.colourPrefix;
          board::AppendTemplateText(ansi_line, line.text, scope);
        });
  }
}

std::string AreaAnchor(long number) { return "area-" + std::to_string(number); }

void Listings::AreaBegins(const board::TemplateBlock& dirHeader, const board::Scope& scope) {
  const board::Area& a = *scope.area;
  if (web.Open()) page.Anchor(AreaAnchor(scope.areaNumber));
  if (FileAddresses()) {
    // The directory as the host finds it, each part as stored; one that is
    // not there gives no present file, so its address never matters.
    const host::ResolvedPath dir = host::ResolveDirectory(a.path);
    linkDirectory_ = html::LinkDirectory(dir.host_path, host::CurrentDirectory());
  }
  Block(dirHeader, scope);
  if (jsonListing.Open()) {
    BlockLines(dirHeader, scope);
    jsonWriter.AreaBegins(scope.areaNumber, a.description, a.path, blockLines_);
  }
}

void Listings::AreaEnds(const board::TemplateBlock& dirFooter, const board::Scope& scope,
                        const json::Figures& figures) {
  Block(dirFooter, scope);
  if (jsonListing.Open()) {
    BlockLines(dirFooter, scope);
    jsonWriter.AreaEnds(blockLines_, figures);
  }
}

void Listings::BlockLines(const board::TemplateBlock& block, const board::Scope& scope) {
  blockLines_.resize(block.lines.size());
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    blockLines_[i].clear();
    board::AppendTemplateText(blockLines_[i], block.lines[i].text, scope);
  }
}

void Listings::NonFile(std::string_view entry) {
  TextLine(entry, colours.textColour);
  if (jsonListing.Open()) jsonWriter.TextEntry(entry);
}

// The ANSI line: missing colour, name field, missing colour, missing text,
// description colour, the description whole.
void Listings::Missing(const FileEntry& e) {
  const std::string_view description = e.description;
  NameField(e.name, name_);
  const std::string_view missing = settings_->missingText;
  if (ascii.Open()) textio::WriteLine(ascii.channel, {name_, missing, description});
  if (AnsiLinesWanted()) {
    EntryAnsiLine({colours.missingColour, name_, colours.missingColour, missing, colours.descColour,
                   description},
                  nullptr);
  }
  if (jsonListing.Open()) {
    json::FileEntry file;
    file.entry = e.entry;
    file.name = e.writtenName;
    file.description = description;
    jsonWriter.File(file);
  }
  if (also != nullptr) also->Missing(e);
}

void Listings::Present(const FileEntry& e, const doskit::FoundFile& f) {
  const board::Settings& settings = *settings_;
  const std::string_view description = e.description;
  NameField(e.name, name_);
  size_.clear();
  if (!settings.noSize) {
    textio::AppendNumberField(size_, f.size, kSizePositions);
    size_ += ' ';
  }
  date_.clear();
  if (!settings.noDate) {
    textio::AppendNumberField(date_, f.day, kDayPositions);
    date_ += '-';
    textio::AppendTextField(date_, MonthOf(f.month), kMonthWidth);
    date_ += '-';
    textio::AppendNumberField(date_, f.year % 100, kYearPositions);
    date_ += ' ';
  }
  if (ascii.Open()) textio::WriteLine(ascii.channel, {name_, size_, date_, description});
  if (FileAddresses()) address_ = html::FileAddress(settings.htmlBase, linkDirectory_, f.hostName);
  if (AnsiLinesWanted()) {
    // A field left out leaves out its colour too.
    const std::string_view size_colour = settings.noSize ? std::string_view() : colours.sizeColour;
    const std::string_view date_colour = settings.noDate ? std::string_view() : colours.dateColour;
    const html::Link link{0, e.name.size(), address_};
    EntryAnsiLine({colours.nameColour, name_, size_colour, size_, date_colour, date_,
                   colours.descColour, description},
                  WebLinks() ? &link : nullptr);
  }
  if (jsonListing.Open()) {
    json::FileEntry file;
    file.entry = e.entry;
    file.name = e.writtenName;
    file.description = description;
    file.present = true;
    file.hostName = f.hostName;
    file.size = f.size;
    file.year = f.year;
    file.month = f.month;
    file.day = f.day;
    if (FileAddresses()) file.link = address_;
    jsonWriter.File(file);
  }
  if (also != nullptr) also->Present(e, f);
}

}  // namespace listings
