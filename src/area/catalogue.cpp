// Reading the catalogue into EntryList, the "/S" sort, and the "/W"
// write-back.

#include "area/area.h"
#include "quickstr/quickstr.h"
#include "board/board.h"
#include "runlog/runlog.h"
#include "textio/textio.h"

namespace area {

void ReadCatalogue(const board::Area& a) {
  const Text& prefix = board::State().settings.extDescPrefix;
  std::vector<Text>& entries = Tables().EntryList;
  entries.resize(1);

  const int in = textio::FreeChannel();
  textio::OpenText(CatalogueName(a), textio::OpenMode::Input, in);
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
  Tables().CatalogueTail = textio::ReadTail(in);
  if (textio::IsPaddingTail(Tables().CatalogueTail)) Tables().CatalogueTail.clear();
  textio::CloseChannel(in);
}

void SortEntries() {
  std::vector<Text>& entries = Tables().EntryList;
  quickstr::QuickSort(1, static_cast<long>(entries.size()) - 1, entries);
}

void WriteCatalogue(const board::Area& a) {
  const WorkingTables& t = Tables();
  const bool dry_run = board::State().dryRun;
  // The old text, for the account of what changed; only read when someone
  // listens.
  Text old_text;
  const bool noted = dry_run || runlog::IsOpen();
  if (noted) old_text = textio::FileBytes(CatalogueName(a));
  if (dry_run) {
    NoteWriteBack(old_text, KeptText());
    return;
  }
  const int out = textio::FreeChannel();
  textio::OpenText(CatalogueName(a), textio::OpenMode::Output, out, textio::Safety::WholeOrNothing);
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    if (t.KeepFlags[i] != kKeep) continue;
    textio::WriteText(out, t.EntryList[i]);
    textio::EndLine(out);
  }
  textio::WriteText(out, t.CatalogueTail);
  textio::CloseChannel(out);
  if (noted) NoteWriteBack(old_text, KeptText());
}

}  // namespace area
