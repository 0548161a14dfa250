// An area's DESCRIPT.ION: where "/U" finds a new file's description, with
// DESCRIPTION set, before the archive's own and the UPDATE text.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "area/area.h"
#include "board/board.h"
#include "diz/diz.h"
#include "doskit/doskit.h"
#include "host/host.h"
#include "textio/textio.h"

namespace area {
namespace {

// The most of a DESCRIPT.ION that is read: some hundred thousand lines.
constexpr std::size_t kDescriptIonCap = 16 * 1024 * 1024;

}  // namespace

std::string ReadDescriptIon(const board::Area& a, bool& found, textio::CallSite site) {
  found = false;
  const Text name = textio::Join(a.path, kDescriptIon);
  const host::ResolvedPath path = host::ResolvePath(name);
  if (path.error != 0 || !path.exists) return {};  // a missing directory is told by its catalogue
  // A file there that cannot be read is named by the failure.
  const textio::ErrorSubject about(name);
  host::FileHandle handle;
  if (const host::DosError error = host::OpenForInput(path.host_path, handle); error != 0) {
    textio::Fail(error, site);
  }
  std::string bytes;
  int error = 0;
  char block[64 * 1024];
  for (;;) {
    textio::StopIfInterrupted(site);
    std::size_t got = 0;
    if ((error = host::ReadFile(handle, block, sizeof block, got)) != 0 || got == 0) break;
    if (bytes.size() + got > kDescriptIonCap) {
      host::CloseFile(handle);
      textio::Fail(textio::err::kOutOfStringSpace, Text(kDescriptIon) + " holds more than 16 MiB",
                   site);
    }
    bytes.append(block, got);
  }
  host::CloseFile(handle);
  if (error != 0) textio::Fail(error, site);
  found = true;
  return bytes;
}

DescriptIon::DescriptIon(const board::Settings& settings, const board::Area& a)
    : area_(a), read_(settings.descriptionFile != board::DescriptionFile::Ignore) {}

const std::string* DescriptIon::Find(const Text& name) const {
  if (!read_) return nullptr;
  if (!loaded_) {
    loaded_ = true;
    bool found = false;
    entries_ = diz::ReadDescriptIon(ReadDescriptIon(area_, found));
    // The first line for the name counts, as file managers read it.
    first_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      first_.try_emplace(host::FoldName(entries_[i].name), i);
    }
  }
  const auto at = first_.find(name);
  if (at == first_.end()) return nullptr;
  const std::string& text = entries_[at->second].text;
  return text.empty() ? nullptr : &text;
}

void SyncDescriptIon(Run& run, const board::Area& a, const WorkingTables& t) {
  const board::Settings& settings = run.config.settings;
  const std::string_view prefix = settings.extDescPrefix;
  // One line for each kept entry whose file is present and that has a
  // description: the name as the host spells it, and the description's lines
  // (continuation lines without their prefix).
  std::vector<diz::DescriptIonWanted> wanted;
  const Text descript_ion = host::FoldName(kDescriptIon);
  std::size_t missing = 0;  // the next of t.missingEntries, which are in order
  Text name;
  std::string_view description;
  std::string_view written;
  for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
    while (missing < t.missingEntries.size() && t.missingEntries[missing] < i) ++missing;
    const bool is_missing = missing < t.missingEntries.size() && t.missingEntries[missing] == i;
    const Text& entry = t.EntryList[i];
    if (t.KeepFlags[i] != kKeep || is_missing || IsNonFileEntry(entry, prefix)) continue;
    CutFileLine(entry, name, description, written);
    // An entry of the descriptions file itself (added by a "/U" before
    // DESCRIPTION was set) gets no line in it.
    if (description.empty() || name == descript_ion) continue;
    const std::optional<doskit::FoundFile> found = doskit::FindFile(textio::Join(a.path, name));
    if (!found) continue;
    diz::DescriptIonWanted w{found->hostName, {}};
    for (std::size_t at = 0;;) {
      const std::size_t end = description.find("\r\n", at);
      std::string_view line = description.substr(at, end == std::string_view::npos ? end : end - at);
      if (!w.lines.empty() && line.starts_with(prefix)) line.remove_prefix(prefix.size());
      w.lines.emplace_back(line);
      if (end == std::string_view::npos) break;
      at = end + 2;
    }
    wanted.push_back(std::move(w));
  }

  bool exists = false;
  const std::string old = ReadDescriptIon(a, exists);
  if (!exists && wanted.empty()) return;  // no descriptions, and no file to keep up
  const std::string text =
      diz::MergeDescriptIon(old, wanted, [](std::string_view spelt) { return host::FoldName(spelt); });
  const bool changed = !exists || text != old;
  run.account.DescriptionsSynced(TextLines(text), changed);
  if (!changed || run.mode != Mode::Write) return;
  // Written whole or not at all, under the name it has (found without regard
  // to case), as the catalogue is.
  const int out = textio::FreeChannel();
  textio::OpenText(textio::Join(a.path, kDescriptIon), textio::OpenMode::Output, out,
                   textio::Safety::WholeOrNothing);
  textio::WriteText(out, text);
  CloseWritten(t, out);
}

}  // namespace area
