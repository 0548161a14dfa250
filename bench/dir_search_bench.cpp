// The directory search in a directory of 50,000 files: presence tests of
// exact names and a whole enumeration, beside a plain stat() loop and a plain
// readdir() pass over the same directory, which no search can beat.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "doskit/doskit.h"
#include "textio/textio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50'000;
constexpr int kStride = 7919;  // visits the names out of order, each once per round

struct Board {
  fs::path root;
  std::string host_dir;            // "<root>/area/"
  std::string dos_dir;             // the same, as a configuration would write it: "<root>\AREA\"
  std::vector<std::string> hosts;  // host paths of the files
  std::vector<std::string> specs;  // DOS search specifications of the same files
  std::vector<std::string> missing;
};

Board& TheBoard() {
  static Board board;
  return board;
}

std::string Name(int k, const char* format) {
  char b[32];
  std::snprintf(b, sizeof b, format, k);
  return b;
}

void MakeBoard() {
  Board& b = TheBoard();
  std::string pattern = (fs::temp_directory_path() / "qelt-bench-XXXXXX").string();
  b.root = ::mkdtemp(pattern.data());
  b.host_dir = (b.root / "area").string() + "/";
  b.dos_dir = b.root.string() + "\\AREA\\";
  fs::create_directory(b.host_dir);
  for (int k = 0; k < kFiles; ++k) {
    const std::string host = b.host_dir + Name(k, "file%05d.zip");
    const int fd = ::open(host.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0 || ::write(fd, "data", 4) != 4) std::abort();
    ::close(fd);
    b.hosts.push_back(host);
    b.specs.push_back(b.dos_dir + Name(k, "FILE%05d.ZIP"));
    b.missing.push_back(b.dos_dir + Name(k, "GONE%05d.ZIP"));
  }
  // Settled long ago: the first search reads the view, and no later one does.
  const timespec times[2] = {{649252801, 5}, {649252801, 5}};
  ::utimensat(AT_FDCWD, b.host_dir.c_str(), times, 0);
  static doskit::DtaBuffer dta;
  doskit::SetDta(dta);
}

void BM_PresenceFindFirst(benchmark::State& state) {
  const Board& b = TheBoard();
  int k = 0;
  for (auto _ : state) {
    int status = -1;
    doskit::FindFirst(status, b.specs[static_cast<std::size_t>(k)], 0);
    if (status != 0) state.SkipWithError("file not found");
    k = (k + kStride) % kFiles;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceFindFirst);

void BM_AbsenceFindFirst(benchmark::State& state) {
  const Board& b = TheBoard();
  int k = 0;
  for (auto _ : state) {
    int status = -1;
    doskit::FindFirst(status, b.missing[static_cast<std::size_t>(k)], 0);
    if (status != 2) state.SkipWithError("missing file found");
    k = (k + kStride) % kFiles;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AbsenceFindFirst);

void BM_PresenceStatFloor(benchmark::State& state) {
  const Board& b = TheBoard();
  int k = 0;
  struct stat st;
  for (auto _ : state) {
    if (::stat(b.hosts[static_cast<std::size_t>(k)].c_str(), &st) != 0) {
      state.SkipWithError("stat failed");
    }
    benchmark::DoNotOptimize(st.st_size);
    k = (k + kStride) % kFiles;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenceStatFloor);

void BM_EnumerateFindFirst(benchmark::State& state) {
  const Board& b = TheBoard();
  const std::string all = b.dos_dir + "*.*";
  doskit::DtaBuffer& dta = *[] {
    static doskit::DtaBuffer own;
    doskit::SetDta(own);
    return &own;
  }();
  textio::Text name;
  std::int64_t size = 0;
  for (auto _ : state) {
    int status = -1;
    int found = 0;
    doskit::FindFirst(status, all, 0);
    while (status == 0) {
      doskit::DtaName(dta, name);
      doskit::DtaSize(dta, size);
      ++found;
      doskit::FindNext(status);
    }
    if (found != kFiles) state.SkipWithError("enumeration incomplete");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_EnumerateFindFirst)->Unit(benchmark::kMillisecond);

void BM_EnumerateReaddirFloor(benchmark::State& state) {
  const Board& b = TheBoard();
  for (auto _ : state) {
    DIR* d = ::opendir(b.host_dir.c_str());
    int found = 0;
    while (const dirent* e = ::readdir(d)) {
      benchmark::DoNotOptimize(e->d_name[0]);
      ++found;
    }
    ::closedir(d);
    if (found != kFiles + 2) state.SkipWithError("readdir incomplete");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_EnumerateReaddirFloor)->Unit(benchmark::kMillisecond);

// What the enumeration does at least: every entry read, every file's size asked.
void BM_EnumerateReaddirStatFloor(benchmark::State& state) {
  const Board& b = TheBoard();
  std::string path;
  struct stat st;
  for (auto _ : state) {
    DIR* d = ::opendir(b.host_dir.c_str());
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      path.assign(b.host_dir).append(e->d_name);
      ::stat(path.c_str(), &st);
      benchmark::DoNotOptimize(st.st_size);
    }
    ::closedir(d);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_EnumerateReaddirStatFloor)->Unit(benchmark::kMillisecond);

// A changed directory: its view is read again (readdir, sort) at the next search.
void BM_ViewRereadAfterChange(benchmark::State& state) {
  const Board& b = TheBoard();
  const std::string spec = b.specs[0];
  long second = 649252801;
  for (auto _ : state) {
    const timespec times[2] = {{second, 5}, {second, 5}};
    ++second;
    ::utimensat(AT_FDCWD, b.host_dir.c_str(), times, 0);
    int status = -1;
    doskit::FindFirst(status, spec, 0);
    if (status != 0) state.SkipWithError("file not found");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ViewRereadAfterChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MakeBoard();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(TheBoard().root);
  return 0;
}
