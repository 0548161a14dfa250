// Reading the catalogue into EntryList, the "/S" sort, and the "/W"
// write-back.

#include <algorithm>
#include <string_view>
#include <vector>

#include "area/area.h"
#include "board/board.h"
#include "quickstr/quickstr.h"
#include "textio/textio.h"

namespace area {
namespace {

// The lines of a text, each without its line end (CR LF, a lone CR or LF).
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// True when the new text holds the old one's lines, each as often, in
// another order: what a sort alone does to a catalogue.
bool OnlyReordered(std::string_view old_text, std::string_view new_text) {
  if (old_text == new_text) return false;
  std::vector<std::string_view> before = LinesOf(old_text);
  std::vector<std::string_view> after = LinesOf(new_text);
  if (before.size() != after.size() || before == after) return false;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  return before == after;
}

}  // namespace

void ReadCatalogue(const board::Settings& settings, const board::Area& a, WorkingTables& t) {
  const Text& prefix = settings.extDescPrefix;
  std::vector<Text>& entries = t.EntryList;
  entries.resize(1);

  const int in = textio::FreeChannel();
  textio::OpenText(board::CatalogueName(a), textio::OpenMode::Input, in);
  while (!textio::AtEnd(in)) {
    Text line = textio::ReadLine(in);
    // A continuation line joins the entry above it; before the first entry it
    // is an entry of its own, so that no line of the catalogue is lost.
    if (entries.size() > 1 && ClassifyLine(line, prefix) == LineKind::Continuation) {
      Text& entry = entries.back();
      textio::AppendTo(entry, "\r\n");
      textio::AppendTo(entry, line);
    } else {
      entries.push_back(std::move(line));
    }
  }
  // Text behind a stray Ctrl-Z (catalogues joined by a copy command hold
  // whole runs of entries there) is no entry, but it is not lost either.
  t.CatalogueTail = textio::ReadTail(in);
  if (textio::IsPaddingTail(t.CatalogueTail)) t.CatalogueTail.clear();
  textio::CloseChannel(in);
}

void SortEntries(WorkingTables& t) {
  std::vector<Text>& entries = t.EntryList;
  quickstr::QuickSort(1, static_cast<long>(entries.size()) - 1, entries);
}

void WriteCatalogue(Run& run, const board::Area& a, const WorkingTables& t) {
  const Text catalogue = board::CatalogueName(a);
  account::Account& account = run.account;
  // The old text, for the account of what changed; read only when somebody
  // listens. A "/U" in the area appended nothing: its new lines are written
  // with the rest, in one replace, in a dry run as in a real one.
  Text old_text;
  if (account.Listening()) old_text = textio::FileBytes(catalogue);
  const Text new_text = account.Listening() ? KeptText(t) : Text();
  // A dry run opens nothing, but fails where the run's open would: a
  // catalogue whose text changes is replaced by a temporary file made beside
  // it; one that stays as it is is only opened.
  if (run.mode == Mode::DryRun) {
    textio::CheckWritable(catalogue, textio::OpenMode::Output,
                          old_text == new_text ? textio::Safety::Plain
                                               : textio::Safety::WholeOrNothing);
  } else {
    const int out = textio::FreeChannel();
    textio::OpenText(catalogue, textio::OpenMode::Output, out, textio::Safety::WholeOrNothing);
    for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
      if (t.KeepFlags[i] == kKeep) textio::WriteLine(out, {t.EntryList[i]});
    }
    textio::WriteText(out, t.CatalogueTail);
    CloseWritten(t, out);
  }
  if (!account.Listening()) return;

  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    if (t.KeepFlags[i] == kKeep) continue;
    const bool excluded =
        std::binary_search(t.excludedEntries.begin(), t.excludedEntries.end(), i);
    account.Dropped(t.EntryList[i],
                    excluded ? account::DropReason::Excluded : account::DropReason::Missing,
                    LooksLikeHeading(t.EntryList[i]));
  }
  account.WroteBack({TextLines(old_text), TextLines(new_text), old_text != new_text,
                     t.CatalogueTail.size(), TailLines(t.CatalogueTail),
                     OnlyReordered(old_text, new_text)});
}

}  // namespace area
