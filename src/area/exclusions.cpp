// The exclusion list of an area and the "/U" update of its catalogue.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "area/area.h"
#include "account/account.h"
#include "board/board.h"
#include "diz/diz.h"
#include "host/host.h"
#include "doskit/doskit.h"
#include "quickstr/quickstr.h"
#include "textio/textio.h"

namespace area {
namespace {

// The entry made from an archive's description is one text of the reading
// step: diz, which stands below textio, keeps its own copy of the limit.
static_assert(diz::kMaxEntry == textio::kMaxText);
// The name of a new file as "/U" writes it into the catalogue, from its name
// as the search gives it (in capitals, a to z on a DOS board) and as the host
// spells it: NAMECASE CAPITALS on a UTF-8 board raises each character, HOST
// keeps the host's spelling. A spelling that would not fold back to the
// file's name is never written: the host's own then stands.
Text WrittenName(const board::Settings& settings, const Text& name, const Text& spelling) {
  if (settings.nameCase == board::NameCase::Host) return spelling;
  if (settings.charset == host::Charset::Cp437) return name;
  Text raised = host::CapitalName(spelling);
  return host::FoldName(raised) == name ? raised : spelling;
}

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

// The catalogue lines for a new file, `name` as the directory search gives it
// and `written` as the catalogue will write it: with DESCRIPTION, its line of
// the area's DESCRIPT.ION; with DIZ, the description its archive carries;
// each when it has one that reads back as the file's entry; otherwise the
// name and the UPDATE text.
std::vector<Text> NewFileLines(const board::Area& a, const Text& name, const Text& written,
                               const board::Settings& settings, const DescriptIon& descriptions,
                               account::Account& account) {
  if (const std::string* text = descriptions.Find(name)) {
    std::vector<Text> lines = diz::CatalogueLines(written, *text, settings.extDescPrefix);
    if (!lines.empty() && ReadsBackAsEntryOf(name, lines, settings.extDescPrefix)) {
      account.DescriptionOf(written, "from DESCRIPT.ION");
      return lines;
    }
  }
  if (settings.diz) {
    const diz::ArchiveDescription found = diz::ReadFileDescription(a.path, name);
    // The search stops at an interrupt, which the run acts on here.
    textio::StopIfInterrupted();
    if (found.finding == diz::Finding::Description) {
      std::vector<Text> lines = diz::CatalogueLines(written, found.text, settings.extDescPrefix);
      if (!lines.empty() && ReadsBackAsEntryOf(name, lines, settings.extDescPrefix)) {
        account.DescriptionOf(written, "from its " + diz::Why(found));
        return lines;
      }
      account.DescriptionOf(written, "its " + diz::Why(found) +
                                         (lines.empty() ? " shows nothing: the UPDATE text"
                                                        : " would not read back as its entry: the UPDATE text"));
    } else {
      account.DescriptionOf(written, diz::Why(found) + ": the UPDATE text");
    }
  } else if (descriptions.Read()) {
    account.DescriptionOf(written, "no line in DESCRIPT.ION: the UPDATE text");
  }
  return {written + ' ' + settings.updateText};
}

// Appends the new files' lines to the catalogue, all or none.
void AppendLines(const board::Area& a, const std::vector<Text>& lines, const WorkingTables& t) {
  const Text catalogue = board::CatalogueName(a);
  const int out = textio::FreeChannel();
  textio::OpenText(catalogue, textio::OpenMode::Append, out, textio::Safety::WholeOrNothing);
  // A last line without its line end would run into the first new name.
  if (!textio::AppendStartsLine(out)) textio::EndLine(out);
  for (const Text& line : lines) {
    textio::WriteText(out, line);
    textio::EndLine(out);
  }
  CloseWritten(t, out);
}

// Appends the names of the files that match the pattern and that the area
// may list.
void FindListable(std::string_view pattern, std::vector<Text>& names) {
  std::vector<Text> found;
  doskit::FindNames(pattern, found);
  for (Text& name : found) {
    if (Listable(name)) names.push_back(std::move(name));
  }
}

// The files that the run writes and that stand in the area's directory:
// the catalogue, and each listing (the new-files listings, the zipped lists
// and the area's own listing too) and the log that is there under its own
// name. They are the run's files, not the area's: "/U" never adds them and
// the scan never searches for them (it would list them with the size they had
// before the run rewrote them). The temporary files are dot-names, which the
// directory search never shows.
void FindRunFiles(const board::Config& config, const board::Area& a, std::vector<Text>& found) {
  const board::Settings& s = config.settings;
  std::vector<Text> written{CatalogueName(a)};
  const listings::Listings full(s);
  const listings::Listings::Files added = listings::NewFilesOf(s);
  const listings::Listings::Files own = listings::AreaFilesOf(s, a);
  for (const listings::Listings::Listing* listing :
       {&full.ascii, &full.ansi, &full.web, &full.jsonListing, &full.zip, &added.ascii, &added.ansi,
        &added.web, &added.zip, &own.ascii, &own.ansi}) {
    if (listing->enabled) written.push_back(listing->name);
  }
  if (!s.logFileName.empty()) written.push_back(s.logFileName);
  for (const Text& name : written) {
    const textio::FileIdentity file = textio::IdentifyFile(name);
    if (!file.known || !file.exists) continue;
    const Text here = textio::Join(a.path, name.substr(name.find_last_of("\\/") + 1));
    // Only a name the directory's view holds can be one of them: looked for
    // there first, a name the area does not hold costs no reading of the
    // directory.
    std::vector<Text> names;
    doskit::FindNames(here, names);
    if (names.empty()) continue;
    if (here != name && !textio::IdentifyFile(here).SameFileAs(file)) continue;
    found.insert(found.end(), names.begin(), names.end());
  }
}

}  // namespace

void BuildExcludeList(const board::Config& config, const board::Area& a, WorkingTables& t) {
  const board::NofilePatterns& nofile = config.nofilePatterns;
  std::vector<Text>& excluded = t.ExcludeList;
  excluded.resize(1);
  for (long i = 1; i <= nofile.count; ++i) {
    FindListable(textio::Join(a.path, nofile.patterns[static_cast<std::size_t>(i)]), excluded);
  }
  quickstr::QuickSort(1, static_cast<long>(excluded.size()) - 1, excluded);
  std::vector<Text>& run_files = t.RunFiles;
  run_files.resize(1);
  FindRunFiles(config, a, run_files);
  quickstr::QuickSort(1, static_cast<long>(run_files.size()) - 1, run_files);
}

bool UpdateCatalogue(Run& run, const board::Area& a, WorkingTables& t) {
  const board::Settings& settings = run.config.settings;

  // The directory's files that the area may list, in the order of its view
  // (byte order of the names), each new until the catalogue names it. A name
  // is looked up in the same view, and its mark kept by its place there.
  const doskit::FoundEntries found = doskit::FindEntries(textio::Join(a.path, "*.*"));
  std::vector<const host::DirEntry*> files;
  for (const host::DirEntry* entry : found.entries) {
    if (Listable(entry->name)) files.push_back(entry);
  }
  std::vector<std::int16_t> named(found.view ? found.view->entries.size() : 0, kDrop);
  const auto place = [&found](const host::DirEntry* entry) {
    return static_cast<std::size_t>(entry - found.view->entries.data());
  };
  const auto name_kept = [&](std::string_view name) {
    if (!found.view) return;
    if (const host::DirEntry* entry = host::FindEntry(*found.view, name)) {
      named[place(entry)] = kKeep;
    }
  };

  // The catalogue is read here once, for the look-ups and for the reading
  // step: the name of every file line is the name of the entry it begins.
  ReadCatalogue(settings, a, t);
  Text name;
  std::string_view description;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    const Text& entry = t.EntryList[i];
    if (ClassifyLine(entry, settings.extDescPrefix) != LineKind::File) continue;
    CutFileLine(entry, name, description);
    name_kept(name);
  }

  for (const std::vector<Text>* left_out : {&t.ExcludeList, &t.RunFiles}) {
    for (std::size_t i = 1; i < left_out->size(); ++i) name_kept((*left_out)[i]);
  }
  // The descriptions file is the area's, not one of its files.
  const DescriptIon descriptions(settings, a);
  if (descriptions.Read()) name_kept(host::FoldName(kDescriptIon));

  // Each new file's name as the catalogue will write it.
  std::vector<Text> written(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (named[place(files[i])] == kDrop) {
      written[i] = WrittenName(settings, files[i]->name, files[i]->host_name);
    }
  }

  // A name whose line would be read back as a heading or as a continuation
  // line (it begins with a non-file marker, such as "+" or "[", or with the
  // continuation prefix) can never be named by the catalogue: appending it
  // would change the entry above it, and every later run would append it
  // again. Such a file is left out.
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::int16_t& flag = named[place(files[i])];
    if (flag == kDrop && !ReadsBackAsFileLine(written[i], settings)) flag = kKeep;
  }

  // Every new file's lines are made before the catalogue is opened. Each
  // new file's entry is added to EntryList as the reading step would read it
  // back, so that the catalogue is not read again; a line or an entry too
  // long to be read back is left to a real reading, which fails on it.
  std::vector<Text> lines;
  bool entries_whole = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (named[place(files[i])] != kDrop) continue;
    const Text& file = files[i]->name;
    const Text& spelt = written[i];
    Text entry;
    for (Text& line : NewFileLines(a, file, spelt, settings, descriptions, run.account)) {
      if (line.size() > textio::kMaxText) entries_whole = false;
      // The entry as the reading step will join it: continuation lines each
      // after CR LF.
      if (!entry.empty()) entry += "\r\n";
      entry += line;
      lines.push_back(std::move(line));
    }
    if (entry.size() > textio::kMaxText) entries_whole = false;
    t.added.push_back(spelt);
    t.addedEntries.push_back(std::move(entry));
  }
  // Nothing new: the catalogue is left untouched.
  if (lines.empty()) return true;
  // A dry run appends nothing; the entries are taken in all the same, as the
  // reading step would read them back. With "/W" in the area the new lines
  // reach the catalogue with the write-back, so that it changes once: the two
  // are one replace.
  const bool writes_back = SwitchOn(a.switches, "/W");
  if (run.mode == Mode::DryRun) {
    // Nothing is appended, but the run's append would fail here.
    textio::CheckWritable(board::CatalogueName(a), textio::OpenMode::Append,
                          textio::Safety::WholeOrNothing);
  } else if (!writes_back) {
    AppendLines(a, lines, t);
  }
  for (const Text& added : t.added) run.account.Added(added);
  if (run.mode == Mode::Write && !entries_whole) {
    // The write-back would carry an entry that no reading could take back.
    if (writes_back) {
      const Text catalogue = CatalogueName(a);
      const textio::ErrorSubject about(catalogue);
      textio::Fail(textio::err::kIllegalFunctionCall);
    }
    return false;
  }
  for (const Text& entry : t.addedEntries) t.EntryList.push_back(entry);
  return true;
}

}  // namespace area
