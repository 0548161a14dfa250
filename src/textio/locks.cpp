// The run's locks on the files it writes: every catalogue that "/U" or "/W"
// changes and every listing, taken together before the run changes any.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/host.h"
#include "runlog/runlog.h"
#include "textio/fatal_make.h"
#include "textio/textio.h"

namespace textio {
namespace {

constexpr int kPollMilliseconds = 100;

struct HeldLock {
  Text name;              // as the configuration gave it: the first file of its directory
  std::string hostPath;   // that file
  host::FileLock lock;
};

// State: the locks of this run, held until ReleaseLocks or the end of the
// process.
std::vector<HeldLock> held;

}  // namespace

void LockForWriting(const std::vector<Text>& names, long wait_seconds, CallSite site) {
  std::vector<HeldLock> wanted;
  // Gives back the locks opened so far, before the run ends.
  auto fail = [&wanted, &site](int number, const Text& name, std::string detail = {}) {
    for (HeldLock& w : wanted) host::ReleaseLock(w.lock);
    FatalError error = internal::MakeFatal(number, site, name);
    error.detail = std::move(detail);
    throw error;
  };
  auto same = [](const HeldLock& a, const HeldLock& b) {
    return a.lock.device == b.lock.device && a.lock.inode == b.lock.inode;
  };
  for (const Text& name : names) {
    if (name.empty() || !host::IsValidDosName(name)) continue;  // its open will say why
    host::ResolvedPath path = host::ResolvePath(name);
    if (path.error != 0) continue;  // no directory: nothing there to guard yet
    // A device or a pipe is written as it stands; no other run can mix into it.
    if (path.exists && host::IsDeviceOrPipe(path.host_path)) continue;
    HeldLock h;
    h.name = name;
    h.hostPath = path.host_path;
    // The lock is the directory's: a directory that cannot be opened for it
    // is named with the file.
    if (const host::DosError error = host::OpenLock(h.hostPath, h.lock); error != 0) {
      const std::size_t cut = name.find_last_of("\\/");
      const Text dir = cut == Text::npos ? Text(".") : name.substr(0, cut + 1);
      fail(error, dir + ", the directory of " + name);
    }
    // One directory is one lock, also one this run holds already.
    const auto one = [&](const HeldLock& w) { return same(w, h); };
    if (std::any_of(wanted.begin(), wanted.end(), one) || std::any_of(held.begin(), held.end(), one)) {
      host::ReleaseLock(h.lock);
      continue;
    }
    wanted.push_back(std::move(h));
  }
  // One order for every run, so that two runs never wait for each other.
  std::sort(wanted.begin(), wanted.end(), [](const HeldLock& a, const HeldLock& b) {
    return a.lock.device != b.lock.device ? a.lock.device < b.lock.device
                                          : a.lock.inode < b.lock.inode;
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    HeldLock& h = wanted[i];
    bool told = false;
    for (;;) {
      bool taken = false;
      if (const host::DosError error = host::TryLock(h.lock, taken); error != 0) {
        fail(error, h.name);
      }
      if (taken) break;
      StopIfInterrupted(site);
      if (std::chrono::steady_clock::now() >= deadline) {
        // Said in words: "Permission denied" alone would send a sysop to look
        // at the file's permissions.
        const long holder = host::LockHolder(h.lock);
        fail(err::kPermissionDenied, h.name,
             "gave up after " + std::to_string(wait_seconds) + " s: another qelt run" +
                 (holder > 0 ? " (pid " + std::to_string(holder) + ")" : "") + " holds it");
      }
      if (!told) {
        host::ErrorLine("qelt: " + h.name + ": waiting while another run works on it");
        runlog::Event("waiting for " + h.name + ": another run works on it");
        told = true;
      }
      host::PauseMilliseconds(kPollMilliseconds);
    }
  }
  for (HeldLock& h : wanted) held.push_back(std::move(h));
  // Every file named, not only the first of each directory, has its
  // leftovers removed.
  for (const Text& name : names) {
    if (name.empty() || !host::IsValidDosName(name)) continue;
    const host::ResolvedPath path = host::ResolvePath(name);
    if (path.error != 0 || (path.exists && host::IsDeviceOrPipe(path.host_path))) continue;
    const int removed = host::RemoveStaleTemporaries(path.host_path);
    if (removed > 0) {
      runlog::Event(name + ": removed " + std::to_string(removed) +
                    " temporary file(s) that a killed run left beside it");
    }
  }
}

bool RoomForLocks(std::size_t count) {
  return host::MakeRoomForDescriptors(held.size() + count);
}

std::size_t LocksHeld() { return held.size(); }

void ReleaseLocks(std::size_t keep) {
  // A lock guards its files until they have taken their names.
  if (held.size() > keep) AwaitCommits();
  while (held.size() > keep) {
    host::ReleaseLock(held.back().lock);
    held.pop_back();
  }
}

}  // namespace textio
