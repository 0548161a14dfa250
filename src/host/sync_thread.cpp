// The host's one sync thread: a file's sync that goes on while the run does
// other work. The thread only waits on the disk; everything else of a file
// (its buffers, its close, its rename) stays with the run's own thread.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

// The files handed over, synced in the order they came.
class SyncThread {
 public:
  ~SyncThread() {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (started_) pthread_join(worker_, nullptr);
  }

  void Start(int fd) {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      if (!started_) started_ = Launch();
      if (!started_) {
        // No thread to be had: the file is synced here and now.
        done_.emplace_back(fd, Sync(fd));
        return;
      }
      waiting_.push_back(fd);
    }
    wake_.notify_all();
  }

  // False when the file was never handed over, or its answer was taken.
  bool Await(int fd, DosError& error) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      for (auto it = done_.begin(); it != done_.end(); ++it) {
        if (it->first != fd) continue;
        error = it->second;
        done_.erase(it);
        return true;
      }
      const bool coming =
          fd == current_ || std::find(waiting_.begin(), waiting_.end(), fd) != waiting_.end();
      if (!coming) return false;
      wake_.wait(hold);
    }
  }

 private:
  // The thread takes no signal: an interrupt is the run's to act on, and it
  // must cut the run's own waits (a read of a pipe, a lock), not a sync.
  bool Launch() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const auto work = [](void* self) -> void* {
      static_cast<SyncThread*>(self)->Work();
      return nullptr;
    };
    const bool started = pthread_create(&worker_, nullptr, work, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
  }

  static DosError Sync(int fd) {
    // Devices and pipes have nothing to sync.
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return DosErrorFromErrno(errno, Operation::Write);
  }

  void Work() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      const int fd = waiting_.front();
      waiting_.pop_front();
      current_ = fd;
      hold.unlock();
      const DosError error = Sync(fd);
      hold.lock();
      current_ = -1;
      done_.emplace_back(fd, error);
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int> waiting_;
  int current_ = -1;  // the file being synced
  std::vector<std::pair<int, DosError>> done_;
  bool stopping_ = false;
  bool started_ = false;
  pthread_t worker_{};
};

SyncThread& TheSyncThread() {
  static SyncThread thread;  // State: started at the first sync handed over, stopped at exit
  return thread;
}

}  // namespace

DosError StartSync(FileHandle handle) {
  if (const DosError error = FlushFile(handle); error != 0) return error;
  TheSyncThread().Start(handle.fd);
  return 0;
}

DosError AwaitSync(FileHandle handle) {
  DosError error = 0;
  // A file that was not handed over is synced here and now.
  return TheSyncThread().Await(handle.fd, error) ? error : SyncFile(handle);
}

}  // namespace host
