#pragma once
// json: the JSON listing. The board as one UTF-8 JSON document for web
// front-ends and bots: who made it and when, then per area its number,
// description, path, the DIRHEADER and DIRFOOTER lines as the listings show
// them, its entries in the listings' order and its figures.
//
// Every text of the board is decoded from the board's character set by
// html::AppendDecoded, its ANSI sequences dropped, and written as a JSON
// string with every control character escaped. Each entry keeps its
// catalogue lines as they stand ("lines"), so that the entries of an area,
// joined, give back the catalogue lines they were read from; a file entry
// adds what the listing line shows of it.
//
// The document is written as it is made, through a textio channel that the
// caller opened, one entry to a line; lines end with CR LF, as in every file
// the system writes. The docs/ folder holds its JSON Schema.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace json {

using textio::Text;

// Appends the board's text as a JSON string, quotes included: decoded into
// UTF-8, its ANSI sequences dropped, '"' and '\' escaped, and every control
// character escaped: \b \f \n \r \t, the others and DEL as \u00XX.
void AppendString(std::string& out, std::string_view text);

// A local time with the offset of its zone from UTC, in minutes east.
struct Moment {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;
};
// "2026-12-21T14:05:09+01:00": the ISO 8601 form, the offset always given
// ("+00:00" for UTC).
std::string MomentText(const Moment& m);
// "1990-07-29": the ISO 8601 form of a date.
std::string DateText(int year, int month, int day);

// A file entry as the listings show it.
struct FileEntry {
  std::string_view entry;        // the whole entry: its lines, CR LF between them
  std::string_view name;         // the name as written in the catalogue
  std::string_view description;  // from the first line's, continuation lines after line ends
  bool present = false;
  // Of a present file:
  std::string_view hostName;     // the name as it stands on disk
  std::int64_t size = 0;
  int year = 0, month = 0, day = 0;
  std::string_view link;         // its web address; empty: none
};

// An area's figures: its present files and their bytes, its missing files.
struct Figures {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t missing = 0;
};

// The listing's writer. Begin opens the document, each area is AreaBegins,
// its entries in order and AreaEnds, and End closes the document.
class Listing {
 public:
  // `version`: the generator's; `started`: the run's start (MomentText).
  // `extDescPrefix`: what begins a continuation line, taken off the
  // description's lines after the first.
  void Begin(int channel, std::string_view version, std::string_view started,
             std::string_view extDescPrefix, textio::CallSite site = textio::CallSite::current());
  // `header`: the DIRHEADER lines as written, macro codes replaced.
  void AreaBegins(long number, std::string_view description, std::string_view path,
                  const std::vector<Text>& header,
                  textio::CallSite site = textio::CallSite::current());
  void File(const FileEntry& file, textio::CallSite site = textio::CallSite::current());
  // A heading or a remark: an entry that names no file.
  void TextEntry(std::string_view entry, textio::CallSite site = textio::CallSite::current());
  // `footer`: the DIRFOOTER lines as written.
  void AreaEnds(const std::vector<Text>& footer, const Figures& figures,
                textio::CallSite site = textio::CallSite::current());
  void End(textio::CallSite site = textio::CallSite::current());

 private:
  void BeginEntry();
  void Write(textio::CallSite site);

  int channel_ = 0;
  std::string extDescPrefix_;
  long areas_ = 0;    // areas begun
  long entries_ = 0;  // entries of the area at hand
  std::string out_;   // the text being written
};

}  // namespace json
