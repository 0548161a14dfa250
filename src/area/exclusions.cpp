// The exclusion list of an area and the "/U" update of its catalogue.

#include <cstdint>
#include <string_view>
#include <vector>

#include "area/area.h"
#include "board/board.h"
#include "diz/diz.h"
#include "doskit/doskit.h"
#include "quickstr/quickstr.h"
#include "search/search.h"
#include "textio/textio.h"

namespace area {
namespace {

// True when the line that "/U" appends for the name is read as a file line.
bool ReadsBackAsFileLine(const Text& name, const board::Settings& settings) {
  const Text line = name + ' ' + settings.updateText;
  return ClassifyLine(line, settings.extDescPrefix) == LineKind::File;
}

// True when the lines read back as one entry of this file: a file line that
// names it, then continuation lines.
bool ReadsBackAsEntryOf(const Text& name, const std::vector<Text>& lines,
                        std::string_view ext_desc_prefix) {
  if (ClassifyLine(lines.front(), ext_desc_prefix) != LineKind::File) return false;
  Text named;
  std::string_view description;
  CutFileLine(lines.front(), named, description);
  if (named != name) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (ClassifyLine(lines[i], ext_desc_prefix) != LineKind::Continuation) return false;
  }
  return true;
}

// The catalogue lines for a new file: with DIZ, the description its archive
// carries, when it has one that reads back as the file's entry; otherwise
// the name and the UPDATE text.
std::vector<Text> NewFileLines(const board::Area& a, const Text& name,
                               const board::Settings& settings) {
  if (settings.diz) {
    const diz::ArchiveDescription found = diz::ReadFileDescription(a.path, name);
    if (found.finding == diz::Finding::Description) {
      std::vector<Text> lines = diz::CatalogueLines(name, found.text, settings.extDescPrefix);
      if (!lines.empty() && ReadsBackAsEntryOf(name, lines, settings.extDescPrefix)) {
        NoteDescription(name, "from its " + diz::Why(found));
        return lines;
      }
      NoteDescription(name, "its " + diz::Why(found) + " would not read back as its entry: the UPDATE text");
    } else {
      NoteDescription(name, diz::Why(found) + ": the UPDATE text");
    }
  }
  return {name + ' ' + settings.updateText};
}

}  // namespace

void BuildExcludeList(const board::Area& a) {
  const board::NofilePatterns& nofile = board::State().nofilePatterns;
  std::vector<Text>& excluded = Tables().ExcludeList;
  excluded.resize(1);
  for (long i = 1; i <= nofile.count; ++i) {
    doskit::FindNames(textio::Join(a.path, nofile.patterns[static_cast<std::size_t>(i)]), excluded);
  }
  quickstr::QuickSort(1, static_cast<long>(excluded.size()) - 1, excluded);
}

void UpdateCatalogue(const board::Area& a) {
  const board::Settings& settings = board::State().settings;
  WorkingTables& t = Tables();

  // The directory's files, sorted, each new until the catalogue names it.
  t.EntryList.resize(1);
  doskit::FindNames(textio::Join(a.path, "*.*"), t.EntryList);
  const long count = static_cast<long>(t.EntryList.size()) - 1;
  t.KeepFlags.assign(t.EntryList.size(), kDrop);
  quickstr::QuickSort(1, count, t.EntryList);

  const Text catalogue = CatalogueName(a);
  const int in = textio::FreeChannel();
  textio::OpenText(catalogue, textio::OpenMode::Input, in);
  // A name that is not among the directory's files is marked in element 0,
  // which holds no entry: BinSearch gives 0 for a miss.
  Text name;
  std::string_view description;
  while (!textio::AtEnd(in)) {
    Text line = textio::ReadLine(in);
    if (ClassifyLine(line, settings.extDescPrefix) != LineKind::File) continue;
    CutFileLine(line, name, description);
    t.KeepFlags[static_cast<std::size_t>(search::BinSearch(t.EntryList, count, name))] = kKeep;
  }
  textio::CloseChannel(in);

  const std::vector<Text>& excluded = t.ExcludeList;
  for (std::size_t i = 1; i < excluded.size(); ++i) {
    t.KeepFlags[static_cast<std::size_t>(search::BinSearch(t.EntryList, count, excluded[i]))] =
        kKeep;
  }

  // A name whose line would be read back as a heading or as a continuation
  // line (it begins with a non-file marker, such as "+" or "[", or with the
  // continuation prefix) can never be named by the catalogue: appending it
  // would change the entry above it, and every later run would append it
  // again. Such a file is left out.
  for (long i = 1; i <= count; ++i) {
    std::int16_t& flag = t.KeepFlags[static_cast<std::size_t>(i)];
    if (flag == kDrop && !ReadsBackAsFileLine(t.EntryList[static_cast<std::size_t>(i)], settings)) {
      flag = kKeep;
    }
  }

  // Every new file's lines are made before the catalogue is opened.
  std::vector<Text> lines;
  for (long i = 1; i <= count; ++i) {
    if (t.KeepFlags[static_cast<std::size_t>(i)] != kDrop) continue;
    const Text& file = t.EntryList[static_cast<std::size_t>(i)];
    Text entry;
    for (Text& line : NewFileLines(a, file, settings)) {
      // The entry as the reading step will join it: continuation lines each
      // after CR LF.
      if (!entry.empty()) entry += "\r\n";
      entry += line;
      lines.push_back(std::move(line));
    }
    t.added.push_back(file);
    t.addedEntries.push_back(std::move(entry));
  }
  // Nothing new: the catalogue is left untouched.
  if (lines.empty()) return;
  // A dry run appends nothing; the reading step takes the entries in instead.
  if (board::State().dryRun) return;

  const int out = textio::FreeChannel();
  textio::OpenText(catalogue, textio::OpenMode::Append, out, textio::Safety::WholeOrNothing);
  // A last line without its line end would run into the first new name.
  if (!textio::AppendStartsLine(out)) textio::EndLine(out);
  for (const Text& line : lines) {
    textio::WriteText(out, line);
    textio::EndLine(out);
  }
  textio::CloseChannel(out);
}

void TakeInAdditions() {
  WorkingTables& t = Tables();
  for (const Text& entry : t.addedEntries) t.EntryList.push_back(entry);
}

}  // namespace area
