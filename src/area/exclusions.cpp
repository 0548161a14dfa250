// The exclusion list of an area and the "/U" update of its catalogue.

#include <cstdint>
#include <string_view>

#include "area/area.h"
#include "board/board.h"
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

bool UpdateCatalogue(const board::Area& a) {
  const board::Settings& settings = board::State().settings;
  WorkingTables& t = Tables();

  // The directory's files, sorted, each new until the catalogue names it.
  std::vector<Text> files(1);
  doskit::FindNames(textio::Join(a.path, "*.*"), files);
  const long count = static_cast<long>(files.size()) - 1;
  std::vector<std::int16_t> named(files.size(), kDrop);
  quickstr::QuickSort(1, count, files);

  // The catalogue is read here once, for the look-ups and for the reading
  // step: the name of every file line is the name of the entry it begins.
  ReadCatalogue(a);
  // A name that is not among the directory's files is marked in element 0,
  // which holds no file: BinSearch gives 0 for a miss.
  Text name;
  std::string_view description;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    const Text& entry = t.EntryList[i];
    if (ClassifyLine(entry, settings.extDescPrefix) != LineKind::File) continue;
    CutFileLine(entry, name, description);
    named[static_cast<std::size_t>(search::BinSearch(files, count, name))] = kKeep;
  }

  const std::vector<Text>& excluded = t.ExcludeList;
  for (std::size_t i = 1; i < excluded.size(); ++i) {
    named[static_cast<std::size_t>(search::BinSearch(files, count, excluded[i]))] = kKeep;
  }

  // A name whose line would be read back as a heading or as a continuation
  // line (it begins with a non-file marker, such as "+" or "[", or with the
  // continuation prefix) can never be named by the catalogue: appending it
  // would change the entry above it, and every later run would append it
  // again. Such a file is left out.
  for (long i = 1; i <= count; ++i) {
    std::int16_t& flag = named[static_cast<std::size_t>(i)];
    if (flag == kDrop && !ReadsBackAsFileLine(files[static_cast<std::size_t>(i)], settings)) {
      flag = kKeep;
    }
  }

  bool any_new = false;
  for (long i = 1; i <= count && !any_new; ++i) {
    any_new = named[static_cast<std::size_t>(i)] == kDrop;
  }
  // Nothing new: the catalogue is left untouched.
  if (!any_new) return true;

  const Text catalogue = CatalogueName(a);
  const int out = textio::FreeChannel();
  textio::OpenText(catalogue, textio::OpenMode::Append, out, textio::Safety::WholeOrNothing);
  // A last line without its line end would run into the first new name.
  if (!textio::AppendStartsLine(out)) textio::EndLine(out);
  // Each new line becomes an entry of its own, as reading it back would
  // make it; a line too long to be read back is left to the reading step,
  // which fails on it.
  bool entries_whole = true;
  Text line;
  for (long i = 1; i <= count; ++i) {
    if (named[static_cast<std::size_t>(i)] != kDrop) continue;
    line = files[static_cast<std::size_t>(i)];
    line += ' ';
    line += settings.updateText;
    textio::WriteText(out, line);
    textio::EndLine(out);
    if (line.size() > textio::kMaxText) entries_whole = false;
    if (entries_whole) t.EntryList.push_back(line);
  }
  textio::CloseChannel(out);
  return entries_whole;
}

}  // namespace area
