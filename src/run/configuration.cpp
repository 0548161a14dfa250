// The configuration file: a stream of fields, one keyword and its fields per
// entry, read to the end of the file.

#include "run/run.h"

namespace run {
namespace {

using textio::Capitals;
using textio::ReadField;

// Adds one line, read as its colour field and its text, to a template block.
void ReadTemplateLine(int channel, TemplateBlock& block) {
  TemplateLine line;
  line.colourPrefix = WrapColour(ReadField(channel));
  line.text = ReadField(channel);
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
bool ReadEntry(int channel, const Text& word) {
  RunState& s = State();
  Settings& settings = s.settings;
  if (word == "REM") {
    textio::ReadLine(channel);  // the rest of the line, dropped
  } else if (word == "AREA") {
    Area area;
    area.description = ReadField(channel);
    area.path = ReadField(channel);
    area.switches = Capitals(ReadField(channel));
    s.areaList.areas.push_back(std::move(area));
    ++s.areaList.areaCount;
  } else if (word == "EXTDESC") {
    settings.extDescPrefix = ReadField(channel);
  } else if (word == "MISSING") {
    settings.missingText = ReadField(channel);
  } else if (word == "UPDATE") {
    settings.updateText = ReadField(channel);
  } else if (word == "NOFILE") {
    s.nofilePatterns.patterns.push_back(Capitals(ReadField(channel)));
    ++s.nofilePatterns.count;
  } else if (word == "NODATE") {
    settings.noDate = true;
  } else if (word == "NOSIZE") {
    settings.noSize = true;
  } else if (word == "COLOR") {
    ColourSet& c = settings.colours;
    for (Text* member : {&c.nameColour, &c.sizeColour, &c.dateColour, &c.descColour,
                         &c.missingColour, &c.textColour}) {
      *member = ReadField(channel);
    }
  } else if (word == "LISTAREAS") {
    settings.listAreas = true;
  } else if (word == "AVAIL") {
    settings.asciiEnabled = true;
    settings.asciiFileName = ReadField(channel);
  } else if (word == "AVAILANSI") {
    settings.ansiEnabled = true;
    settings.ansiFileName = ReadField(channel);
  } else if (word == "HEADER") {
    ReadTemplateLine(channel, s.header);
  } else if (word == "FOOTER") {
    ReadTemplateLine(channel, s.footer);
  } else if (word == "DIRHEADER") {
    ReadTemplateLine(channel, s.dirHeader);
  } else if (word == "DIRFOOTER") {
    ReadTemplateLine(channel, s.dirFooter);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Text WrapColour(std::string_view c, textio::CallSite site) {
  Text prefix = "\x1b[0;";
  textio::AppendTo(prefix, c, site);
  textio::AppendTo(prefix, "m", site);
  return prefix;
}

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
  int channel = textio::FreeChannel();
  textio::OpenText(file_name, textio::OpenMode::Input, channel);
  while (!textio::AtEnd(channel)) {
    Text keyword = ReadField(channel);
    Text word = Capitals(keyword);
    if (word.empty()) continue;  // an empty line, a line of blanks, a lone comma
    // An unknown keyword reads no fields: what follows it is taken as the next
    // keyword, and may be reported in turn.
    if (!ReadEntry(channel, word)) ReportUnknown(keyword);
  }
  textio::CloseChannel(channel);
}

}  // namespace run
