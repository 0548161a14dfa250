// The DOS view of a host directory, kept between searches, and the free space
// of the current file system.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/quiet_change.h"

namespace host {
namespace {

constexpr std::int64_t kNanosecond = 1;
constexpr std::int64_t kSecond = 1'000'000'000 * kNanosecond;

// How long after a directory's change its time stamp may still be shared by a
// further change: a few ticks of the kernel's coarse clock on file systems
// that keep nanoseconds; two seconds where the times come in whole seconds
// (a FAT disk counts in two-second steps).
constexpr std::int64_t kFineWindow = 50'000'000 * kNanosecond;
constexpr std::int64_t kCoarseWindow = 2 * kSecond;
// A time stamp further ahead of the clock than this is taken as another
// machine's clock, not as a change still in progress.
constexpr std::int64_t kFutureSkew = kSecond;

// What tells one state of a directory from another.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;  // ns since the epoch
  bool coarse = false;        // the file system gave whole seconds

  bool operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && modified == other.modified;
  }
};

std::int64_t Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

DosError SearchError() { return DosErrorFromErrno(errno, Operation::Search); }

// The stamp of a directory: 0, 76 when the path is missing or not a
// directory, or the number of the failure.
DosError StampOf(const std::string& dir, Stamp& stamp) {
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
    return NothingThere(errno) ? dos::kPathNotFound : SearchError();
  }
  if (!S_ISDIR(st.st_mode)) return dos::kPathNotFound;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kSecond + st.st_mtim.tv_nsec;
  stamp.coarse = st.st_mtim.tv_nsec == 0;
  return 0;
}

// True when no later change of the directory can carry the stamp's time: the
// stamp was taken (at `taken`) well after that time.
bool Settled(const Stamp& stamp, std::int64_t taken) {
  const std::int64_t age = taken - stamp.modified;
  if (age < -kFutureSkew) return true;
  return age > (stamp.coarse ? kCoarseWindow : kFineWindow);
}

// The run's own quiet changes of a directory (QuietChange): whether the
// stamp the directory had before the first of them was settled then, and
// the stamp after the last.
struct QuietRecord {
  bool beforeSettled = false;
  Stamp after;
};

std::vector<QuietRecord>& QuietRecords() {
  static std::vector<QuietRecord> records;  // State: one per directory the run changed quietly
  return records;
}

QuietRecord* QuietRecordOf(dev_t device, ino_t inode) {
  for (QuietRecord& r : QuietRecords()) {
    if (r.after.device == device && r.after.inode == inode) return &r;
  }
  return nullptr;
}

// True when the stamp was taken at a time no later change can share, or when
// it is the stamp the run's own quiet changes left on a directory that was
// settled before them: what the view shows changed last before those.
bool SettledOrQuiet(const Stamp& stamp, std::int64_t taken) {
  if (Settled(stamp, taken)) return true;
  const QuietRecord* r = QuietRecordOf(stamp.device, stamp.inode);
  return r != nullptr && r->beforeSettled && r->after == stamp;
}

// What the name of a temporary file of a replacement holds (TemporaryPattern).
constexpr std::string_view kTemporaryMark = ".qelt-";

// Names a catalogue line could not hold, and the host's hidden files.
bool Hidden(std::string_view name) {
  if (name.empty() || name.front() == '.') return true;
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= ' ') return true;
  }
  return false;
}

}  // namespace

std::uint64_t NameKey(std::string_view name) {
  std::uint64_t key = 0;
  if (name.size() >= 8) {
    // Most names: their first eight bytes read at once, the first the highest.
    std::memcpy(&key, name.data(), 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return key;
  }
  for (std::size_t b = 0; b < name.size(); ++b) {
    key |= std::uint64_t{static_cast<unsigned char>(name[b])} << (56 - 8 * b);
  }
  return key;
}

const DirEntry* FindEntry(const DirView& view, std::string_view name) {
  const std::uint64_t key = NameKey(name);
  auto first = std::lower_bound(view.keys.begin(), view.keys.end(), key);
  if (first == view.keys.end() || *first != key) return nullptr;
  auto at = view.entries.begin() + (first - view.keys.begin());
  // A name of at most seven bytes is its key: no other name shares it. Longer
  // names that share their first eight bytes are compared whole.
  if (name.size() < 8) return at->name.size() == name.size() ? &*at : nullptr;
  auto last = first;
  while (last != view.keys.end() && *last == key) ++last;
  const auto end = view.entries.begin() + (last - view.keys.begin());
  at = std::lower_bound(at, end, name, [](const DirEntry& e, std::string_view n) {
    return std::string_view(e.name) < n;
  });
  return at != end && at->name == name ? &*at : nullptr;
}

namespace {

// Whether the path names a regular file: 0 with the answer, or the number of
// the failure when the host cannot tell.
DosError IsRegularFile(const std::string& path, bool& regular) {
  struct stat st;
  regular = false;
  if (::stat(path.c_str(), &st) != 0) return NothingThere(errno) ? 0 : SearchError();
  regular = S_ISREG(st.st_mode);
  return 0;
}

// Reads the view: 0, 76 when the directory is gone, or the number of the
// failure. A directory that cannot be listed whole is never an empty or a
// shorter one.
DosError ReadView(const std::string& host_dir, DirView& view) {
  DIR* d = ::opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (d == nullptr) return NothingThere(errno) ? dos::kPathNotFound : SearchError();
  view.host_dir = host_dir;
  view.entries.clear();
  view.keys.clear();
  view.unlistable.clear();
  view.temporaries.clear();
  // The names as read, host name then folded name, into one buffer; each is
  // known by where it starts and how long it is.
  struct Read {
    std::uint64_t key;
    std::uint32_t at;
    std::uint32_t length;
    std::uint32_t foldedLength;  // the folded name's, which follows the host name
  };
  const bool utf8 = BoardCharset() == Charset::Utf8;
  std::string names;
  std::vector<Read> read;
  DosError error = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno != 0) error = SearchError();
      break;
    }
    std::string_view name = e->d_name;
    if (Hidden(name)) {
      if (!name.empty() && name.front() != '.' && e->d_type == DT_REG) {
        view.unlistable.emplace_back(name);
      } else if (!name.empty() && name.front() == '.' &&
                 name.find(kTemporaryMark) != std::string_view::npos) {
        view.temporaries.emplace_back(name);
      }
      continue;
    }
    // A symbolic link counts by what it leads to; a file system that does
    // not tell the type is asked for it.
    if (e->d_type != DT_REG) {
      if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
      bool regular = false;
      if ((error = IsRegularFile(host_dir + std::string(name), regular)) != 0) break;
      if (!regular) continue;
    }
    const std::size_t at = names.size();
    if (utf8) {
      // A UTF-8 name folds into a text of its own length.
      const std::string fold = FoldName(name);
      names.append(name).append(fold);
      read.push_back({NameKey(fold), static_cast<std::uint32_t>(at),
                      static_cast<std::uint32_t>(name.size()),
                      static_cast<std::uint32_t>(fold.size())});
      continue;
    }
    names.resize(at + 2 * name.size());
    char* stored = names.data() + at;
    std::memcpy(stored, name.data(), name.size());
    for (std::size_t i = 0; i < name.size(); ++i) stored[name.size() + i] = FoldCase(name[i]);
    const std::string_view folded(stored + name.size(), name.size());
    read.push_back({NameKey(folded), static_cast<std::uint32_t>(at),
                    static_cast<std::uint32_t>(name.size()),
                    static_cast<std::uint32_t>(name.size())});
  }
  ::closedir(d);
  if (error != 0) return error;
  std::sort(view.unlistable.begin(), view.unlistable.end());
  // Sorted by the first eight bytes of the folded name as a number that
  // orders as they do: most comparisons end there.
  auto folded = [&names](const Read& r) {
    return std::string_view(names.data() + r.at + r.length, r.foldedLength);
  };
  auto host = [&names](const Read& r) { return std::string_view(names.data() + r.at, r.length); };
  std::sort(read.begin(), read.end(), [&](const Read& a, const Read& b) {
    if (a.key != b.key) return a.key < b.key;
    const int c = folded(a).compare(folded(b));
    return c != 0 ? c < 0 : host(a) < host(b);
  });
  view.entries.reserve(read.size());
  view.keys.reserve(read.size());
  for (const Read& r : read) {
    // Of names that fold alike, the first in byte order of the host name.
    if (!view.entries.empty() && view.keys.back() == r.key && view.entries.back().name == folded(r)) {
      continue;
    }
    DirEntry& entry = view.entries.emplace_back();
    entry.name = folded(r);
    entry.host_name = host(r);
    view.keys.push_back(r.key);
  }
  return 0;
}

void KeptChanged();

struct KeptView {
  Stamp stamp;
  bool settled = false;
  std::shared_ptr<const DirView> view;
  std::uint64_t used = 0;  // when it was last asked for
  bool askedAgain = false;  // asked for since the reading
};

// Views are kept for the few directories searched last: the area pass works
// in one directory at a time, and keeping every area's view would make the
// memory of a run grow with the whole board instead of its largest area.
// Beyond the last four, views are kept while all kept hold no more than
// kKeptEntries names together: the sweep of the stale temporary files, when
// the run takes its locks, reads each area directory the area pass reads
// later, and a board of many small areas is read once.
constexpr std::size_t kKeptViews = 4;
constexpr std::size_t kKeptEntries = std::size_t{1} << 18;

// Makes room beside the view just read (`fresh`): over the limits, a view
// asked for again since its reading goes first, the least recently asked for;
// then, among views not asked for again since their reading (read ahead),
// the latest read, so that those read first are still there when asked for.
template <typename Views>
void MakeRoom(Views& views, const std::string& fresh) {
  for (;;) {
    std::size_t entries = 0;
    for (const auto& [dir, kept] : views) entries += kept.view->entries.size();
    if (views.size() <= kKeptViews || entries <= kKeptEntries) return;
    auto victim = views.end();
    for (auto it = views.begin(); it != views.end(); ++it) {
      if (it->first == fresh) continue;
      if (victim == views.end()) {
        victim = it;
        continue;
      }
      const KeptView& a = it->second;
      const KeptView& b = victim->second;
      if (a.askedAgain != b.askedAgain) {
        if (a.askedAgain) victim = it;
      } else if (a.askedAgain ? a.used < b.used : a.used > b.used) {
        victim = it;
      }
    }
    if (victim == views.end()) return;
    views.erase(victim);
    KeptChanged();
  }
}

std::uint64_t NextUse() {
  static std::uint64_t uses = 0;  // State: the count of view uses
  return ++uses;
}

std::unordered_map<std::string, KeptView>& KeptViews() {
  static std::unordered_map<std::string, KeptView> views;  // State: the views kept
  return views;
}

// A directory in which a name of a DOS path was found by folding its case: a
// new entry there could take the name's place.
struct Watched {
  std::string dir;
  Stamp stamp;
  bool settled = false;
};

struct KeptResolution {
  std::string host_dir;
  std::vector<Watched> watched;
  std::uint64_t confirmedIn = 0;  // the snapshot in which its view was found current
};

// The open snapshot, or 0.
std::uint64_t& OpenSnapshot() {
  static std::uint64_t snapshot = 0;  // State: the open snapshot
  return snapshot;
}

std::unordered_map<std::string, KeptResolution>& KeptResolutions() {
  // State: the resolution kept for each path text.
  static std::unordered_map<std::string, KeptResolution> resolutions;
  return resolutions;
}

// The count of changes to the kept views and resolutions: what was found
// for a path text stays true until it moves.
std::uint64_t& KeptGeneration() {
  static std::uint64_t generation = 0;  // State: the changes to the kept views and resolutions
  return generation;
}
void KeptChanged() { ++KeptGeneration(); }

// The path text that KeptDosDirectory was asked for last, and what it found
// for it: a scan asks for one directory many times in a row.
struct LastAsked {
  std::string dos_path;
  const KeptResolution* resolution = nullptr;
  KeptView* view = nullptr;
  std::uint64_t generation = ~std::uint64_t{0};
};

// Which characters separate the components of a path.
enum class Separators { Slash, SlashOrBackslash };

std::vector<std::string_view> Components(std::string_view path, Separators separators) {
  const bool backslash = separators == Separators::SlashOrBackslash;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || (backslash && path[i] == '\\')) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The directories of a resolution whose change could change it.
std::vector<Watched> WatchedDirectories(std::string_view dos_path, const std::string& host_dir) {
  const std::vector<std::string_view> dos = Components(dos_path, Separators::SlashOrBackslash);
  const std::vector<std::string_view> found = Components(host_dir, Separators::Slash);
  const bool each = dos.size() != found.size();  // not expected: then watch every step
  std::vector<Watched> watched;
  std::string parent = !host_dir.empty() && host_dir.front() == '/' ? "/" : "";
  const std::int64_t taken = Now();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (each || dos[i] != found[i]) {
      Watched w;
      w.dir = parent;
      if (StampOf(parent, w.stamp) == 0) {
        w.settled = SettledOrQuiet(w.stamp, taken);
        watched.push_back(std::move(w));
      }
    }
    parent += found[i];
    parent += '/';
  }
  return watched;
}

bool StillValid(const KeptResolution& kept) {
  for (const Watched& w : kept.watched) {
    Stamp now;
    if (!w.settled || StampOf(w.dir, now) != 0 || !(now == w.stamp)) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const DirView> ViewDirectory(const std::string& host_dir, DosError& error) {
  auto& views = KeptViews();
  Stamp stamp;
  if ((error = StampOf(host_dir, stamp)) != 0) {
    views.erase(host_dir);
    KeptChanged();
    return nullptr;
  }
  auto it = views.find(host_dir);
  if (it != views.end() && it->second.settled && it->second.stamp == stamp) {
    it->second.used = NextUse();
    it->second.askedAgain = true;
    return it->second.view;
  }
  // The directory read under another name of it (the sweep reads it by its
  // real path): the same view, kept under this name too.
  for (auto& [dir, other] : views) {
    if (dir != host_dir && other.settled && other.stamp == stamp) {
      KeptView alias = other;
      alias.used = NextUse();
      alias.askedAgain = true;
      other.askedAgain = true;
      views[host_dir] = std::move(alias);
      KeptChanged();
      MakeRoom(views, host_dir);
      return views[host_dir].view;
    }
  }

  const std::int64_t taken = Now();
  auto view = std::make_shared<DirView>();
  if ((error = ReadView(host_dir, *view)) != 0) {
    views.erase(host_dir);
    KeptChanged();
    return nullptr;
  }
  view->device = stamp.device;
  view->inode = stamp.inode;
  KeptView& kept = views[host_dir];
  KeptChanged();
  kept.stamp = stamp;
  kept.settled = SettledOrQuiet(stamp, taken);
  kept.view = std::move(view);
  kept.used = NextUse();
  kept.askedAgain = false;
  std::shared_ptr<const DirView> read = kept.view;
  MakeRoom(views, host_dir);
  return read;
}

void OpenDirectorySnapshot() {
  static std::uint64_t snapshots = 0;  // State: the count of snapshots opened
  OpenSnapshot() = ++snapshots;
}

void CloseDirectorySnapshot() { OpenSnapshot() = 0; }

DosDirectory ViewDosDirectory(std::string_view dos_path) {
  DosDirectory result;
  auto& resolutions = KeptResolutions();
  const std::string key(dos_path);
  auto it = resolutions.find(key);
  const std::uint64_t snapshot = OpenSnapshot();
  if (it != resolutions.end() && snapshot != 0 && it->second.confirmedIn == snapshot) {
    auto& views = KeptViews();
    auto kept = views.find(it->second.host_dir);
    if (kept != views.end()) {
      kept->second.used = NextUse();
      result.view = kept->second.view;
      return result;
    }
  }
  // Found current within the snapshot: taken as current for the rest of it.
  auto confirm = [snapshot](KeptResolution& resolution) {
    if (snapshot == 0) return;
    auto& views = KeptViews();
    auto kept = views.find(resolution.host_dir);
    if (kept != views.end() && kept->second.settled) resolution.confirmedIn = snapshot;
  };
  if (it != resolutions.end() && StillValid(it->second)) {
    result.view = ViewDirectory(it->second.host_dir, result.error);
    if (result.view) {
      confirm(it->second);
      return result;
    }
    // A directory that is there but cannot be read is not looked for
    // elsewhere: its name still holds.
    if (result.error != dos::kPathNotFound) return result;
  }
  // Resolved afresh: the directory may have been renamed, or a name of the
  // path may now be found another way.
  ResolvedPath resolved = ResolveDirectory(dos_path);
  result.error = resolved.error;
  if (resolved.error == 0) result.view = ViewDirectory(resolved.host_path, result.error);
  if (!result.view) {
    resolutions.erase(key);
    KeptChanged();
    return result;
  }
  KeptResolution& kept = resolutions[key];
  KeptChanged();
  kept.host_dir = resolved.host_path;
  kept.watched = WatchedDirectories(dos_path, resolved.host_path);
  kept.confirmedIn = 0;
  confirm(kept);
  return result;
}

ResolvedPath ResolveKeptDirectory(std::string_view dos_path, bool afresh) {
  auto& resolutions = KeptResolutions();
  const std::string key(dos_path);
  auto it = resolutions.find(key);
  ResolvedPath result;
  if (!afresh && it != resolutions.end() && StillValid(it->second)) {
    result.host_path = it->second.host_dir;
    result.exists = true;
    return result;
  }
  result = ResolveDirectory(dos_path);
  if (result.error != 0) {
    resolutions.erase(key);
    KeptChanged();
    return result;
  }
  KeptResolution& kept = resolutions[key];
  KeptChanged();
  if (kept.host_dir != result.host_path) kept.confirmedIn = 0;
  kept.host_dir = result.host_path;
  kept.watched = WatchedDirectories(dos_path, result.host_path);
  return result;
}

std::shared_ptr<const DirView> KeptDosDirectory(std::string_view dos_path) {
  static LastAsked last;  // State: the path text asked for last
  if (last.generation != KeptGeneration() || last.dos_path != dos_path) {
    const auto& resolutions = KeptResolutions();
    auto it = resolutions.find(std::string(dos_path));
    last.dos_path = dos_path;
    last.generation = KeptGeneration();
    last.resolution = nullptr;
    last.view = nullptr;
    if (it != resolutions.end()) {
      last.resolution = &it->second;
      auto& views = KeptViews();
      auto kept = views.find(it->second.host_dir);
      if (kept != views.end()) last.view = &kept->second;
    }
  }
  if (last.resolution == nullptr || !StillValid(*last.resolution)) return nullptr;
  if (last.view == nullptr || !last.view->settled) return nullptr;
  last.view->used = NextUse();
  return last.view->view;
}

DosError StatFile(const DirView& view, const DirEntry& entry, FileFacts& facts) {
  // The directory of the view searched last is kept open, so that a file is
  // looked up by its name alone rather than by walking its whole path: the
  // searches of an area all go to one directory.
  // It is known by its identity, which must be the view's.
  // State: the directory kept open, and its identity.
  static int open_fd = -1;
  static dev_t open_device = 0;
  static ino_t open_inode = 0;
  struct stat st;
  if (open_fd < 0 || open_device != view.device || open_inode != view.inode) {
    if (open_fd >= 0) ::close(open_fd);
    open_fd = ::open(view.host_dir.empty() ? "." : view.host_dir.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (open_fd >= 0 && (::fstat(open_fd, &st) != 0 || st.st_dev != view.device ||
                         st.st_ino != view.inode)) {
      ::close(open_fd);
      open_fd = -1;
    }
    open_device = view.device;
    open_inode = view.inode;
  }
  const int found = open_fd >= 0 ? ::fstatat(open_fd, entry.host_name.c_str(), &st, 0)
                                 : ::stat((view.host_dir + entry.host_name).c_str(), &st);
  if (found != 0) return NothingThere(errno) ? dos::kFileNotFound : SearchError();
  if (!S_ISREG(st.st_mode)) return dos::kFileNotFound;
  facts.size = static_cast<std::int64_t>(st.st_size);
  facts.modified = st.st_mtim.tv_sec;
  return 0;
}

namespace internal {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

QuietChange::QuietChange(const std::string& path) : dir_(DirectoryOf(path)) {
  Stamp before;
  if (StampOf(dir_, before) != 0) return;
  device_ = before.device;
  inode_ = before.inode;
  modified_ = before.modified;
  coarse_ = before.coarse;
  taken_ = Now();
  known_ = true;
}

QuietChange::~QuietChange() {
  Stamp after;
  if (!known_ || StampOf(dir_, after) != 0) return;
  Stamp before;
  before.device = device_;
  before.inode = inode_;
  before.modified = modified_;
  before.coarse = coarse_;
  if (after.device != before.device || after.inode != before.inode || after == before) return;
  // A chain of quiet changes keeps what stood before its first.
  QuietRecord* r = QuietRecordOf(before.device, before.inode);
  if (r != nullptr && r->after == before) {
    r->after = after;
  } else if (r != nullptr) {
    *r = {Settled(before, taken_), after};
  } else {
    QuietRecords().push_back({Settled(before, taken_), after});
  }
  // A view or a resolution that held the directory as it stood before the
  // change holds it as it stands now.
  for (auto& [dir, kept] : KeptViews()) {
    if (kept.stamp == before) kept.stamp = after;
  }
  for (auto& [text, resolution] : KeptResolutions()) {
    for (Watched& w : resolution.watched) {
      if (w.stamp == before) w.stamp = after;
    }
  }
}

}  // namespace internal

bool QueryDiskSpace(DiskSpace& space) {
  struct statvfs fs;
  if (::statvfs(".", &fs) != 0) return false;
  space.block_size = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  space.total_blocks = fs.f_blocks;
  space.free_blocks = fs.f_bavail;
  return true;
}

}  // namespace host
