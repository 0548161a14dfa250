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

  bool any_new = false;
  for (long i = 1; i <= count && !any_new; ++i) {
    any_new = t.KeepFlags[static_cast<std::size_t>(i)] == kDrop;
  }
  // Nothing new: the catalogue is left untouched.
  if (!any_new) return;

  const int out = textio::FreeChannel();
  textio::OpenText(catalogue, textio::OpenMode::Append, out, textio::Safety::WholeOrNothing);
  // A last line without its line end would run into the first new name.
  if (!textio::AppendStartsLine(out)) textio::EndLine(out);
  for (long i = 1; i <= count; ++i) {
    if (t.KeepFlags[static_cast<std::size_t>(i)] != kDrop) continue;
    textio::WriteText(out, t.EntryList[static_cast<std::size_t>(i)]);
    textio::WriteText(out, " ");
    textio::WriteText(out, settings.updateText);
    textio::EndLine(out);
  }
  textio::CloseChannel(out);
}

}  // namespace area
