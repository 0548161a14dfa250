// A catalogue change that runs out of room leaves the catalogue as it was and
// no temporary file behind. Needs a small tmpfs, so it runs as root only.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "area/area.h"
#include "area/test_board.h"
#include "board/board.h"
#include "textio/textio.h"

namespace area {
namespace {

namespace fs = std::filesystem;
using testing::TestBoard;

// A 64 KiB tmpfs, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk() {
    std::string pattern = (fs::temp_directory_path() / "qelt-full-XXXXXX").string();
    // mkdtemp writes the generated suffix over the X's in place, so the pattern must be a writable
    // string.
    dir_ = mkdtemp(pattern.data());
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    // Unmounting comes before the removal, which then finds a plain directory. The lazy detach
    // succeeds even while a file on the disk is still open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  fs::path Area() const { return dir_ / "area"; }

  // Fills the disk, then gives back `room` bytes.
  void FillLeaving(std::uintmax_t room) const {
    const fs::path filler = dir_ / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'f');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    std::uintmax_t size = fs::file_size(filler);
    fs::resize_file(filler, size > room ? size - room : 0);
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

struct FaultCase {
  const char* title;
  const char* switches;
  int newFiles;  // files of the area that the catalogue does not name
};

TEST(Fault, CatalogueChangeOutOfRoomLeavesTheOldCatalogue) {
  const FaultCase cases[] = {
      {"write-back", "/S/W", 0},
      {"append of new files", "/U", 400},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.title);
    SmallDisk disk;
    // The skip returns from the whole test, not just this case.
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.Why();
    // Declared after the disk, so destroyed first: its channels close before the unmount. Its
    // listings lie in its own scratch directory and use none of the disk's room.
    TestBoard b(disk.Area());
    std::string catalogue;
    // The lines are 52 to 54 bytes long, 16090 in all, about four times the 4096 bytes left free
    // below.
    for (int i = 0; i < 300; ++i) {
      catalogue += "FILE" + std::to_string(i) + ".ZIP " + std::string(40, 'd') + "\r\n";
    }
    b.Put("FILES.BBS", catalogue);
    for (int i = 0; i < c.newFiles; ++i) {
      b.Put("A-NEW-FILE-WITH-A-LONG-NAME-" + std::to_string(i) + ".ZIP", "");
    }
    std::vector<fs::path> before;
    // The filler lies beside the area's directory, so it is in neither list. Both are sorted
    // because directory order is unspecified.
    for (const auto& e : fs::directory_iterator(b.AreaDir())) before.push_back(e.path());
    std::sort(before.begin(), before.end());
    // Filled last, since the catalogue and the new files need room themselves.
    disk.FillLeaving(4096);

    try {
      b.Run(c.switches);
      FAIL() << "no fatal error";
    } catch (const textio::FatalError& e) {
      EXPECT_EQ(e.number, textio::err::kDiskFull);
    }
    // A throw skips the closing calls at the end of Run, so the listing channels are closed here.
    textio::CloseAll();

    EXPECT_EQ(b.Read("FILES.BBS"), catalogue);
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(b.AreaDir())) after.push_back(e.path());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace area
