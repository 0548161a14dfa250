#pragma once
// Test support, private to area's tests: a temporary board of one area, and
// an in-process run of its area pass with both listings open.
//
// The board's configuration, and the working tables and counters of its last
// pass, are the test's to set and to look at.

#include <sys/time.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "account/account.h"
#include "area/area.h"
#include "board/board.h"
#include "listings/listings.h"
#include "doskit/doskit.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace area::testing {

namespace fs = std::filesystem;

// Every line of the tests' ANSI listings is easy to read: the six colour
// prefixes are short markers.
inline void UseMarkerColours(board::ColourSet& c) {
  c.nameColour = "<n>";
  c.sizeColour = "<s>";
  c.dateColour = "<d>";
  c.descColour = "<e>";
  c.missingColour = "<m>";
  c.textColour = "<t>";
}

struct Listings {
  std::string ascii;
  std::string ansi;
};

class TestBoard {
 public:
  // A board in a fresh temporary directory; its area is `area_dir` when
  // given (an existing directory), else a directory of the board.
  explicit TestBoard(const fs::path& area_dir = {}) {
    setenv("TZ", "UTC", 1);
    tzset();
    area_ = area_dir.empty() ? root_ / "area" : area_dir;
    fs::create_directories(area_);
    config.settings.missingText = "MISSING ";
    config.settings.updateText = "new";
  }
  ~TestBoard() { textio::CloseAll(); }
  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  const fs::path& Root() const { return root_; }
  const fs::path& AreaDir() const { return area_; }
  // The area's path as the configuration holds it: joined in front of names.
  std::string AreaPath() const { return AreaDir().string() + "/"; }

  // A file of the area with these bytes, dated 1990-07-29 12:00:00.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(AreaDir() / name, std::ios::binary) << bytes;
    SetTime(name, 1990, 7, 29, 12, 0, 0);
  }
  // A sparse file of the given size.
  void PutSized(const std::string& name, std::uintmax_t size) const {
    Put(name, "");
    fs::resize_file(AreaDir() / name, size);
    SetTime(name, 1990, 7, 29, 12, 0, 0);
  }
  void SetTime(const std::string& name, int year, int month, int day, int hour, int minute,
               int second) const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const timeval times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
    utimes((AreaDir() / name).c_str(), times);
  }
  std::string Read(const std::string& name) const { return ReadFile(AreaDir() / name); }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the area pass of this board's one area with both listings open;
  // the listings lie outside the area's directory. The account is the real
  // run's, with no log.
  Listings Run(const std::string& switches, Mode mode = Mode::Write) {
    config.areaList.areas.resize(1);
    config.areaList.areas.push_back({"Test area", AreaPath(), switches});
    config.areaList.areaCount = 1;
    config.settings.asciiEnabled = true;
    config.settings.asciiFileName = (root_ / "avail.txt").string();
    config.settings.ansiEnabled = true;
    config.settings.ansiFileName = (root_ / "avail.ans").string();
    const std::unique_ptr<account::Account> account = account::LogAccount();
    area::Run run{config, mode, *account, listings::Listings(config.settings), {}};
    UseMarkerColours(run.listings.colours);
    listings::Listings& listings = run.listings;
    listings.ascii.channel = textio::FreeChannel();
    textio::OpenText(config.settings.asciiFileName, textio::OpenMode::Output,
                     listings.ascii.channel);
    listings.ansi.channel = textio::FreeChannel();
    textio::OpenText(config.settings.ansiFileName, textio::OpenMode::Output, listings.ansi.channel);
    tables = WorkingTables{};
    AreaPass(run, 1, config.areaList.areas[1], tables);
    counters = run.counters;
    textio::CloseChannel(listings.ascii.channel);
    textio::CloseChannel(listings.ansi.channel);
    return {ReadFile(root_ / "avail.txt"), ReadFile(root_ / "avail.ans")};
  }

  board::Config config;
  // Of the last pass.
  WorkingTables tables;
  board::Counters counters;

 private:
  support::ScratchDir scratch_{"area"};
  const fs::path root_ = scratch_.Path();
  fs::path area_;
};

}  // namespace area::testing
