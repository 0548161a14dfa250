// The configuration file: a stream of fields, one keyword and its fields per
// entry, read to the end of the file.

#include "run/run.h"

#include <string>

#include "board/board.h"
#include "diz/diz.h"
#include "host/host.h"
#include "runlog/runlog.h"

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
  }
  bool AtEnd(textio::CallSite site = textio::CallSite::current()) {
    return textio::AtEnd(channel_, site);
  }
  // The line the next read starts on, as "QELT.CFG:12".
  Text Place() const { return fileName_ + ":" + std::to_string(textio::LineNumber(channel_)); }
  // The keyword of the next entry; its place is kept for what follows.
  Text Keyword(textio::CallSite site = textio::CallSite::current()) {
    entryPlace_ = Place();
    Text keyword = textio::ReadField(channel_, site);
    keyword_ = textio::Capitals(keyword);
    runOn_ = false;
    endedLine_ = textio::FieldEndedLine(channel_);
    return keyword;
  }
  const Text& EntryPlace() const { return entryPlace_; }
  // A further field of the entry, `what` naming it for a warning when it is
  // not on the entry's line: the fields of an entry then run onto the next
  // line, and what stands there is taken for the field.
  Text Field(std::string_view what = "field",
             textio::CallSite site = textio::CallSite::current()) {
    const Text place = endedLine_ && !runOn_ ? Place() : Text();
    Text value = textio::ReadField(channel_, site);
    if (!place.empty()) {
      runOn_ = true;
      config_.configWarnings.push_back(entryPlace_ + ": " + keyword_ + " takes its " +
                                       Text(what) + " from " + place + ": \"" + value + "\"");
    }
    endedLine_ = textio::FieldEndedLine(channel_);
    return value;
  }
  void DropLine(textio::CallSite site = textio::CallSite::current()) {
    textio::ReadLine(channel_, site);
  }
  void Close(textio::CallSite site = textio::CallSite::current()) {
    textio::CloseChannel(channel_, site);
  }

 private:
  Text fileName_;
  Config& config_;  // where the warnings go
  int channel_ = 0;
  Text entryPlace_;
  Text keyword_;
  bool endedLine_ = false;  // the last field read ended its line
  bool runOn_ = false;      // this entry was warned about already
};

// Adds one line, read as its colour field and its text, to a template block.
void ReadTemplateLine(ConfigReader& in, TemplateBlock& block) {
  TemplateLine line;
  line.colourPrefix = board::WrapColour(in.Field("colour"));
  line.text = in.Field("text");
  block.lines.push_back(std::move(line));
}

void ReportUnknown(const ConfigReader& in, const Text& keyword, Config& config) {
  textio::WriteText(textio::kConsole, "UNKNOWN COMMAND: ");
  textio::WriteText(textio::kConsole, keyword);
  textio::EndLine(textio::kConsole);
  const Text line = in.EntryPlace() + ": unknown keyword " + runlog::Quoted(keyword);
  host::ErrorLine(line);
  config.unknownKeywords.push_back(line);
  config.settings.ConfigErrorSeen = true;
}

// Seconds of LOCKWAIT: digits only, 0 or more.
long WaitSeconds(const Text& field, textio::CallSite site = textio::CallSite::current()) {
  if (field.empty() || field.size() > 9) textio::Fail(textio::err::kIllegalFunctionCall, site);
  long seconds = 0;
  for (char c : field) {
    if (c < '0' || c > '9') textio::Fail(textio::err::kIllegalFunctionCall, site);
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

// The percentage of DROPLIMIT: a whole number from 0 to 100.
long DropLimit(const Text& field, textio::CallSite site = textio::CallSite::current()) {
  if (field.size() > 3) textio::Fail(textio::err::kIllegalFunctionCall, site);
  const long percent = WaitSeconds(field, site);
  if (percent > 100) textio::Fail(textio::err::kIllegalFunctionCall, site);
  return percent;
}

// GUARDS: ON or OFF, in any case.
bool GuardsOn(const Text& field, textio::CallSite site = textio::CallSite::current()) {
  const Text word = Capitals(field);
  if (word != "ON" && word != "OFF") textio::Fail(textio::err::kIllegalFunctionCall, site);
  return word == "ON";
}

// Reads the fields of one entry after its keyword (given in capitals); false
// when the keyword is none of the table's.
bool ReadEntry(ConfigReader& in, const Text& word, Config& s) {
  Settings& settings = s.settings;
  if (word == "REM") {
    in.DropLine();  // the rest of the line
  } else if (word == "AREA") {
    Area area;
    area.description = in.Field("description");
    area.path = in.Field("path");
    area.switches = Capitals(in.Field("switches"));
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
    for (Text* member : {&c.nameColour, &c.sizeColour, &c.dateColour, &c.descColour,
                         &c.missingColour, &c.textColour}) {
      *member = in.Field("colours");
    }
  } else if (word == "LISTAREAS") {
    settings.listAreas = true;
  } else if (word == "AVAIL") {
    settings.asciiEnabled = true;
    settings.asciiFileName = in.Field("file name");
  } else if (word == "AVAILANSI") {
    settings.ansiEnabled = true;
    settings.ansiFileName = in.Field("file name");
  } else if (word == "AVAILHTML") {
    settings.htmlEnabled = true;
    settings.htmlFileName = in.Field("file name");
  } else if (word == "HTMLBASE") {
    settings.htmlLinks = true;
    settings.htmlBase = in.Field("url prefix");
  } else if (word == "HEADER") {
    ReadTemplateLine(in, s.header);
  } else if (word == "FOOTER") {
    ReadTemplateLine(in, s.footer);
  } else if (word == "DIRHEADER") {
    ReadTemplateLine(in, s.dirHeader);
  } else if (word == "DIRFOOTER") {
    ReadTemplateLine(in, s.dirFooter);
  } else if (word == "LOG") {
    settings.logFileName = in.Field("file name");
  } else if (word == "LOCKWAIT") {
    settings.lockWait = WaitSeconds(in.Field("seconds"));
  } else if (word == "DROPLIMIT") {
    settings.dropLimit = DropLimit(in.Field("percent"));
  } else if (word == "GUARDS") {
    settings.guards = GuardsOn(in.Field("ON or OFF"));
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
  while (!in.AtEnd()) {
    // A fatal error while an entry is read names the line of its keyword.
    const Text place = in.Place();
    const textio::ErrorSubject about(place);
    Text keyword = in.Keyword();
    Text word = Capitals(keyword);
    if (word.empty()) continue;  // an empty line, a line of blanks, a lone comma
    // An unknown keyword reads no fields: what follows it is taken as the next
    // keyword, and may be reported in turn.
    if (!ReadEntry(in, word, config)) ReportUnknown(in, keyword, config);
  }
  in.Close();
  return config;
}

}  // namespace run
