// The configuration file: a stream of fields, one keyword and its fields per
// entry, read to the end of the file.

#include "run/run.h"

#include "board/board.h"

namespace run {
namespace {

using board::Area;
using board::ColourSet;
using board::RunState;
using board::Settings;
using board::State;
using board::TemplateBlock;
using board::TemplateLine;
using textio::Capitals;

// The configuration file open for reading. Each read passes on the place of
// its caller, so that a fatal error names the field that could not be read.
class ConfigReader {
 public:
  explicit ConfigReader(const Text& file_name,
                        textio::CallSite site = textio::CallSite::current()) {
    channel_ = textio::FreeChannel();
    textio::OpenText(file_name, textio::OpenMode::Input, channel_, textio::Safety::Plain, site);
  }
  bool AtEnd(textio::CallSite site = textio::CallSite::current()) {
    return textio::AtEnd(channel_, site);
  }
  Text Field(textio::CallSite site = textio::CallSite::current()) {
    return textio::ReadField(channel_, site);
  }
  void DropLine(textio::CallSite site = textio::CallSite::current()) {
    textio::ReadLine(channel_, site);
  }
  void Close(textio::CallSite site = textio::CallSite::current()) {
    textio::CloseChannel(channel_, site);
  }

 private:
  int channel_ = 0;
};

// Adds one line, read as its colour field and its text, to a template block.
void ReadTemplateLine(ConfigReader& in, TemplateBlock& block) {
  TemplateLine line;
  line.colourPrefix = board::WrapColour(in.Field());
  line.text = in.Field();
  block.lines.push_back(std::move(line));
}

void ReportUnknown(const Text& keyword) {
  textio::WriteText(textio::kConsole, "UNKNOWN COMMAND: ");
  textio::WriteText(textio::kConsole, keyword);
  textio::EndLine(textio::kConsole);
  State().settings.ConfigErrorSeen = true;
}

// Reads the fields of one entry after its keyword (given in capitals); false
// when the keyword is none of the table's.
bool ReadEntry(ConfigReader& in, const Text& word) {
  RunState& s = State();
  Settings& settings = s.settings;
  if (word == "REM") {
    in.DropLine();  // the rest of the line
  } else if (word == "AREA") {
    Area area;
    area.description = in.Field();
    area.path = in.Field();
    area.switches = Capitals(in.Field());
    s.areaList.areas.push_back(std::move(area));
    ++s.areaList.areaCount;
  } else if (word == "EXTDESC") {
    settings.extDescPrefix = in.Field();
  } else if (word == "MISSING") {
    settings.missingText = in.Field();
  } else if (word == "UPDATE") {
    settings.updateText = in.Field();
  } else if (word == "NOFILE") {
    s.nofilePatterns.patterns.push_back(Capitals(in.Field()));
    ++s.nofilePatterns.count;
  } else if (word == "NODATE") {
    settings.noDate = true;
  } else if (word == "NOSIZE") {
    settings.noSize = true;
  } else if (word == "DIZ") {
    settings.diz = true;
  } else if (word == "COLOR") {
    ColourSet& c = settings.colours;
    for (Text* member : {&c.nameColour, &c.sizeColour, &c.dateColour, &c.descColour,
                         &c.missingColour, &c.textColour}) {
      *member = in.Field();
    }
  } else if (word == "LISTAREAS") {
    settings.listAreas = true;
  } else if (word == "AVAIL") {
    settings.asciiEnabled = true;
    settings.asciiFileName = in.Field();
  } else if (word == "AVAILANSI") {
    settings.ansiEnabled = true;
    settings.ansiFileName = in.Field();
  } else if (word == "AVAILHTML") {
    settings.htmlEnabled = true;
    settings.htmlFileName = in.Field();
  } else if (word == "HTMLBASE") {
    settings.htmlLinks = true;
    settings.htmlBase = in.Field();
  } else if (word == "HEADER") {
    ReadTemplateLine(in, s.header);
  } else if (word == "FOOTER") {
    ReadTemplateLine(in, s.footer);
  } else if (word == "DIRHEADER") {
    ReadTemplateLine(in, s.dirHeader);
  } else if (word == "DIRFOOTER") {
    ReadTemplateLine(in, s.dirFooter);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Text CommandTail(int argc, char** argv) {
  Text tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

Text ConfigFileNameOf(std::string_view tail) {
  Text name = Capitals(textio::TrimLeading(tail));
  return name.empty() ? Text("QELT.CFG") : name;
}

void ReadConfiguration(const Text& file_name) {
  ConfigReader in(file_name);
  while (!in.AtEnd()) {
    Text keyword = in.Field();
    Text word = Capitals(keyword);
    if (word.empty()) continue;  // an empty line, a line of blanks, a lone comma
    // An unknown keyword reads no fields: what follows it is taken as the next
    // keyword, and may be reported in turn.
    if (!ReadEntry(in, word)) ReportUnknown(keyword);
  }
  in.Close();
}

}  // namespace run
