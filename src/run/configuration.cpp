// The configuration file: a stream of fields, one keyword and its fields per
// entry, read to the end of the file.

#include "run/run.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "board/board.h"
#include "diz/diz.h"
#include "host/host.h"
#include "run/fields.h"
#include "runlog/runlog.h"
#include "zip/zip.h"

namespace run {
namespace {

using board::Area;
using board::ColourSet;
using board::Config;
using board::Settings;
using board::TemplateBlock;
using board::TemplateLine;
using textio::Capitals;

// The configuration file open for reading. Each read passes on the place of
// its caller, so that a fatal error names the field that could not be read.
class ConfigReader {
 public:
  ConfigReader(const Text& file_name, Config& config,
               textio::CallSite site = textio::CallSite::current())
      : fileName_(file_name), config_(config) {
    channel_ = textio::FreeChannel();
    // A pipe or a device too: `qelt /dev/stdin` reads the configuration
    // from a pipe.
    textio::OpenText(file_name, textio::OpenMode::Input, channel_, textio::Safety::Plain,
                     textio::Accept::AnyFile, site);
    // An editor's UTF-8 mark would otherwise be part of the first keyword.
    textio::SkipByteOrderMark(channel_, site);
  }
  bool AtEnd(textio::CallSite site = textio::CallSite::current()) {
    return textio::AtEnd(channel_, site);
  }
  // The line the next read starts on, as "QELT.CFG:12".
  Text Place() const { return fileName_ + ":" + std::to_string(textio::LineNumber(channel_)); }
  // The keyword of the next entry; its place is kept for what follows.
  Text Keyword(textio::CallSite site = textio::CallSite::current()) {
    entryPlace_ = Place();
    Text keyword = Read(site);
    keyword_ = textio::Capitals(keyword);
    runOn_ = false;
    endedLine_ = textio::FieldEndedLine(channel_);
    return keyword;
  }
  const Text& EntryPlace() const { return entryPlace_; }
  // True when a field of this entry was taken from a later line.
  bool RanOn() const { return runOn_; }
  // A further field of the entry, `what` naming it for a warning when it is
  // not on the entry's line: the fields of an entry then run onto the next
  // line, and what stands there is taken for the field.
  Text Field(std::string_view what = "field",
             textio::CallSite site = textio::CallSite::current()) {
    const Text place = endedLine_ && !runOn_ ? Place() : Text();
    Text value = Read(site);
    if (!place.empty()) {
      runOn_ = true;
      config_.configWarnings.push_back(entryPlace_ + ": " + keyword_ + " takes its " +
                                       Text(what) + " from " + place + ": \"" + value + "\"");
    }
    endedLine_ = textio::FieldEndedLine(channel_);
    return value;
  }
  // A warning about the entry's line: on standard error at once, and kept
  // for the dry run's report and for a failure that the line leads to.
  void Warn(const Text& text) { Warn(entryPlace_, text); }
  void Warn(const Text& place, const Text& text) {
    const Text line = place + ": " + text;
    host::ErrorLine(line);
    config_.configWarnings.push_back(line);
  }
  // A value that is not of its keyword's kind: it stops the run, as an
  // unknown keyword does, once the whole file has been read.
  void Refuse(const Text& text) { Refuse(entryPlace_, text); }
  void Refuse(const Text& place, const Text& text) {
    const Text line = place + ": " + text;
    host::ErrorLine(line);
    config_.unknownKeywords.push_back(line);
    config_.settings.ConfigErrorSeen = true;
  }
  // Once per file: a line that begins with "#" is no comment here.
  void HintComments() {
    if (hinted_) return;
    hinted_ = true;
    Warn("comments are written REM, and the text behind it");
  }

  // DRIVE: the letters mapped so far, and every path that may begin with
  // one, mapped when the whole file has been read (DRIVE may come later).
  DriveMap drives;
  struct PathField {
    Text place;
    Text keyword;
    std::function<Text&(Config&)> field;
  };
  std::vector<PathField> paths;

  void DropLine(textio::CallSite site = textio::CallSite::current()) {
    textio::ReadLine(channel_, site);
  }
  void Close(textio::CallSite site = textio::CallSite::current()) {
    textio::CloseChannel(channel_, site);
  }

 private:
  // A field; a quoted one that runs on past its line is warned about at the
  // line where its quote opens, which the error it leads to is far from.
  Text Read(const textio::CallSite& site) {
    const long line = textio::LineNumber(channel_);
    Text value = textio::ReadField(channel_, site);
    if (const long ends = textio::LineEndsInQuotes(channel_); ends > 0) {
      Warn(fileName_ + ":" + std::to_string(line),
           "the quoted field that starts here runs on to line " + std::to_string(line + ends));
    }
    return value;
  }

  Text fileName_;
  Config& config_;  // where the warnings go
  int channel_ = 0;
  Text entryPlace_;
  Text keyword_;
  bool endedLine_ = false;  // the last field read ended its line
  bool runOn_ = false;      // this entry was warned about already
  bool hinted_ = false;     // the hint about "#" was given
};

// A colour field that the ANSI sequence cannot take as it stands.
void CheckColour(ConfigReader& in, const Text& keyword, const Text& field, int number = 0) {
  if (IsColourList(field)) return;
  in.Warn(keyword + (number > 0 ? " field " + std::to_string(number) : Text(" colour")) + " \"" +
          field + "\" is not a list of numbers separated by ;");
}

// Adds one line, read as its colour field and its text, to a template block.
void ReadTemplateLine(ConfigReader& in, const Text& keyword, TemplateBlock& block) {
  TemplateLine line;
  const Text colour = in.Field("colour");
  CheckColour(in, keyword, colour);
  line.colourPrefix = board::WrapColour(colour);
  line.text = in.Field("text");
  block.lines.push_back(std::move(line));
}

void ReportUnknown(ConfigReader& in, const Text& keyword) {
  textio::WriteText(textio::kConsole, "UNKNOWN COMMAND: ");
  textio::WriteText(textio::kConsole, keyword);
  textio::EndLine(textio::kConsole);
  in.Refuse("unknown keyword " + runlog::Quoted(keyword));
}

// Where the entries stand that the whole configuration must agree with.
struct Places {
  Text zip;     // AVAILZIP
  Text newZip;  // AVAILNEWZIP
};

// A zipped list packs the ASCII listing, so that one must be written.
void CheckZips(ConfigReader& in, const Places& places, const Config& config) {
  const Settings& s = config.settings;
  if (s.zipEnabled && !s.asciiEnabled) {
    in.Refuse(places.zip, "AVAILZIP: there is no AVAIL listing to pack");
  }
  if (s.newZipEnabled && !s.newAsciiEnabled) {
    in.Refuse(places.newZip, "AVAILNEWZIP: there is no AVAILNEW listing to pack");
  }
}

// A listing's file name, which turns the listing on; mapped by DRIVE when
// the whole file has been read.
void ReadFileName(ConfigReader& in, const Text& keyword, Settings& settings,
                  bool Settings::*enabled, Text Settings::*member) {
  settings.*enabled = true;
  settings.*member = in.Field("file name");
  in.paths.push_back(
      {in.EntryPlace(), keyword, [member](Config& c) -> Text& { return c.settings.*member; }});
}

// A whole number from 0 to `max`, or the entry refused with `refusal`.
void ReadNumber(ConfigReader& in, std::string_view what, long max, long& setting,
                const Text& refusal) {
  if (const auto number = WholeNumber(in.Field(what), max)) {
    setting = *number;
  } else {
    in.Refuse(refusal);
  }
}

// One of a keyword's words, in any case, for the value it stands for; any
// other word refused with `refusal`.
template <typename Value>
using Choices = std::initializer_list<std::pair<std::string_view, std::type_identity_t<Value>>>;
template <typename Value>
void ReadChoice(ConfigReader& in, std::string_view what, Choices<Value> choices, Value& setting,
                const Text& refusal) {
  const Text word = Capitals(in.Field(what));
  for (const auto& [name, value] : choices) {
    if (word == name) {
      setting = value;
      return;
    }
  }
  in.Refuse(refusal);
}

// DRIVE's letter: one letter, with or without its colon.
char DriveLetterField(const Text& field) {
  const Text letter = Capitals(field);
  if ((letter.size() == 1 || (letter.size() == 2 && letter[1] == ':')) && letter[0] >= 'A' &&
      letter[0] <= 'Z') {
    return letter[0];
  }
  return 0;
}

// Reads the fields of one entry after its keyword (given in capitals); false
// when the keyword is none of the table's.
bool ReadEntry(ConfigReader& in, const Text& word, Config& s, Places& places) {
  Settings& settings = s.settings;
  if (word == "REM") {
    in.DropLine();  // the rest of the line
  } else if (word == "AREA") {
    Area area;
    area.place = in.EntryPlace();
    area.description = in.Field("description");
    area.path = in.Field("path");
    area.switches = Capitals(in.Field("switches"));
    // (Fields taken from the next line were warned about already.)
    if (const Text problem = SwitchProblem(area.switches); !problem.empty() && !in.RanOn()) {
      in.Warn("AREA \"" + area.description + "\": " + problem);
    }
    const std::size_t index = s.areaList.areas.size();
    in.paths.push_back({in.EntryPlace(), "AREA",
                        [index](Config& c) -> Text& { return c.areaList.areas[index].path; }});
    const char last = area.path.empty() ? '\\' : area.path.back();
    if (last != '\\' && last != '/' && last != ':') {
      s.configWarnings.push_back(in.EntryPlace() + ": the path \"" + area.path + "\" of AREA \"" +
                                 area.description +
                                 "\" does not end in \\ or /: file names are joined to it directly");
    }
    s.areaList.areas.push_back(std::move(area));
    ++s.areaList.areaCount;
  } else if (word == "EXTDESC") {
    settings.extDescPrefix = in.Field("prefix");
  } else if (word == "MISSING") {
    settings.missingText = in.Field("text");
  } else if (word == "UPDATE") {
    settings.updateText = in.Field("text");
  } else if (word == "NOFILE") {
    s.nofilePatterns.patterns.push_back(Capitals(in.Field("pattern")));
    ++s.nofilePatterns.count;
  } else if (word == "NODATE") {
    settings.noDate = true;
  } else if (word == "NOSIZE") {
    settings.noSize = true;
  } else if (word == "DIZ") {
    settings.diz = true;
    if (!diz::Available()) {
      host::ErrorLine(in.EntryPlace() +
                      ": DIZ: this qelt was built without libarchive; new files get the UPDATE text");
    }
  } else if (word == "COLOR") {
    ColourSet& c = settings.colours;
    int number = 0;
    for (Text* member : {&c.nameColour, &c.sizeColour, &c.dateColour, &c.descColour,
                         &c.missingColour, &c.textColour}) {
      *member = in.Field("colours");
      CheckColour(in, "COLOR", *member, ++number);
    }
  } else if (word == "LISTAREAS") {
    settings.listAreas = true;
  } else if (word == "AVAIL") {
    ReadFileName(in, word, settings, &Settings::asciiEnabled, &Settings::asciiFileName);
  } else if (word == "AVAILANSI") {
    ReadFileName(in, word, settings, &Settings::ansiEnabled, &Settings::ansiFileName);
  } else if (word == "AVAILHTML") {
    ReadFileName(in, word, settings, &Settings::htmlEnabled, &Settings::htmlFileName);
  } else if (word == "HTMLBASE") {
    settings.htmlLinks = true;
    settings.htmlBase = in.Field("url prefix");
  } else if (word == "HTMLTITLE") {
    settings.htmlTitleSet = true;
    settings.htmlTitle = in.Field("text");
  } else if (word == "AVAILJSON") {
    ReadFileName(in, word, settings, &Settings::jsonEnabled, &Settings::jsonFileName);
  } else if (word == "AVAILNEW") {
    ReadFileName(in, word, settings, &Settings::newAsciiEnabled, &Settings::newAsciiFileName);
  } else if (word == "AVAILNEWANSI") {
    ReadFileName(in, word, settings, &Settings::newAnsiEnabled, &Settings::newAnsiFileName);
  } else if (word == "AVAILNEWHTML") {
    ReadFileName(in, word, settings, &Settings::newHtmlEnabled, &Settings::newHtmlFileName);
  } else if (word == "NEWDAYS") {
    ReadNumber(in, "days", 9999, settings.newDays,
               "NEWDAYS takes a number of days, a whole number from 0 to 9999");
  } else if (word == "AREALIST") {
    // A name in each area's directory: no drive of its own.
    settings.areaAsciiEnabled = true;
    settings.areaAsciiFileName = in.Field("file name");
  } else if (word == "AREALISTANSI") {
    settings.areaAnsiEnabled = true;
    settings.areaAnsiFileName = in.Field("file name");
  } else if (word == "AVAILZIP" || word == "AVAILNEWZIP") {
    const bool full = word == "AVAILZIP";
    ReadFileName(in, word, settings, full ? &Settings::zipEnabled : &Settings::newZipEnabled,
                 full ? &Settings::zipFileName : &Settings::newZipFileName);
    (full ? places.zip : places.newZip) = in.EntryPlace();
    if (!zip::Available()) {
      in.Refuse(word + ": this qelt was built without libarchive and writes no zip archives");
    }
  } else if (word == "NEWHEADER") {
    ReadTemplateLine(in, word, s.newHeader);
  } else if (word == "NEWFOOTER") {
    ReadTemplateLine(in, word, s.newFooter);
  } else if (word == "HEADER") {
    ReadTemplateLine(in, word, s.header);
  } else if (word == "FOOTER") {
    ReadTemplateLine(in, word, s.footer);
  } else if (word == "DIRHEADER") {
    ReadTemplateLine(in, word, s.dirHeader);
  } else if (word == "DIRFOOTER") {
    ReadTemplateLine(in, word, s.dirFooter);
  } else if (word == "LOG") {
    settings.logFileName = in.Field("file name");
    in.paths.push_back(
        {in.EntryPlace(), "LOG", [](Config& c) -> Text& { return c.settings.logFileName; }});
  } else if (word == "LOCKWAIT") {
    ReadNumber(in, "seconds", 999999999, settings.lockWait, "LOCKWAIT takes a number of seconds");
  } else if (word == "DROPLIMIT") {
    ReadNumber(in, "percent", 100, settings.dropLimit,
               "DROPLIMIT takes a percentage, a whole number from 0 to 100");
  } else if (word == "GUARDS") {
    ReadChoice(in, "ON or OFF", {{"ON", true}, {"OFF", false}}, settings.guards,
               "GUARDS takes ON or OFF");
  } else if (word == "DRIVE") {
    const char letter = DriveLetterField(in.Field("drive letter"));
    const Text directory = in.Field("host directory");
    if (letter == 0) {
      in.Refuse("DRIVE takes a drive letter, then the host directory it stands for");
    } else if (directory.empty()) {
      in.Refuse(Text("DRIVE ") + letter + " takes the host directory it stands for");
    } else {
      in.drives.directories[static_cast<std::size_t>(letter - 'A')] = directory;
    }
  } else if (word == "CHARSET") {
    ReadChoice(in, "character set",
               {{"CP437", host::Charset::Cp437},
                {"UTF-8", host::Charset::Utf8},
                {"UTF8", host::Charset::Utf8}},
               settings.charset, "CHARSET takes CP437 or UTF-8");
  } else if (word == "NAMECASE") {
    ReadChoice(in, "name case",
               {{"CAPITALS", board::NameCase::Capitals}, {"HOST", board::NameCase::Host}},
               settings.nameCase, "NAMECASE takes CAPITALS or HOST");
  } else if (word == "DESCRIPTION") {
    ReadChoice(in, "use",
               {{"READ", board::DescriptionFile::Read}, {"SYNC", board::DescriptionFile::Sync}},
               settings.descriptionFile, "DESCRIPTION takes READ or SYNC");
  } else {
    return false;
  }
  return true;
}

}  // namespace

Text ConfigFileNameOf(std::string_view tail) {
  Text name = Capitals(textio::TrimLeading(tail));
  return name.empty() ? Text("QELT.CFG") : name;
}

Config ReadConfiguration(const Text& file_name) {
  Config config;
  config.ConfigFileName = file_name;
  ConfigReader in(file_name, config);
  Places places;
  while (!in.AtEnd()) {
    // A fatal error while an entry is read names the line of its keyword.
    const Text place = in.Place();
    const textio::ErrorSubject about(place);
    Text keyword = in.Keyword();
    Text word = Capitals(keyword);
    if (word.empty()) continue;  // an empty line, a line of blanks, a lone comma
    // An unknown keyword reads no fields: what follows it is taken as the next
    // keyword, and may be reported in turn.
    if (!ReadEntry(in, word, config, places)) {
      ReportUnknown(in, keyword);
      if (keyword.front() == '#') in.HintComments();
    }
  }
  in.Close();
  CheckZips(in, places, config);
  // A drive letter at the start of a path stands for the host directory
  // that DRIVE gives it; a letter without one cannot be found on this host.
  for (const ConfigReader::PathField& p : in.paths) {
    Text& path = p.field(config);
    const auto mapped = MapDrive(path, in.drives);
    if (mapped) {
      const bool changed = *mapped != path;
      path = *mapped;
      if (p.keyword != "AREA") {
        const bool relative = path.empty() || (path.front() != '/' && path.front() != '\\');
        config.namePlaces.push_back(
            {path, p.place + ": " + p.keyword + " sets the name \"" + path + "\"" +
                       (changed ? Text(", its drive mapped by DRIVE") : Text()) +
                       (relative ? ", taken from the working directory " + host::CurrentDirectory()
                                 : Text())});
      }
      continue;
    }
    const Text letter(1, DriveLetterOf(path));
    in.Refuse(p.place, p.keyword + " \"" + path + "\" names the drive " + letter +
                           ":, which no DRIVE maps to a host directory (DRIVE, " + letter +
                           ", /srv/bbs for example)");
  }
  // Names fold in the board's character set, which the file may name after
  // its NOFILE patterns.
  if (!host::SetCharset(config.settings.charset)) {
    textio::Fail(textio::err::kIllegalFunctionCall,
                 "CHARSET UTF-8: this system's C library has no C.UTF-8 locale");
  }
  for (Text& pattern : config.nofilePatterns.patterns) pattern = host::FoldName(pattern);
  return config;
}

}  // namespace run
