/*
 * Writes an index of 1000 areas to a scratch file and checks the bytes read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "listings/listings.h"
#include "support/scratch.h"

namespace listings {
namespace {

TEST(Listings, AreaIndexLinesAreNeverBroken) {
  const support::ScratchDir dir("listings");
  board::Config config;
  board::AreaList& areas = config.areaList;
  // AreaIndex reads from element 1, so these appends rely on the list already holding an element
  // 0.
  for (int i = 1; i <= 12; ++i) {
    areas.areas.push_back(
        {"Area number " + std::to_string(i), "files\\" + std::to_string(i) + "\\", ""});
  }
  for (int i = 13; i <= 1000; ++i) areas.areas.push_back({"D" + std::to_string(i), "", ""});
  areas.areaCount = 1000;
  std::string name = dir / "INDEX.TXT";
  Listings listings(config.settings);
  // Setting the channel by hand bypasses Open, so no preamble lines enter the count below.
  listings.ascii = {true, textio::FreeChannel(), name};
  textio::OpenText(name, textio::OpenMode::Output, listings.ascii.channel);
  listings.AreaIndex(areas);
  textio::CloseChannel(listings.ascii.channel);
  std::ifstream in(name, std::ios::binary);
  const std::string index(std::istreambuf_iterator<char>(in), {});
  // 1000 area lines and the closing empty one.
  EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 1001);
  // "Area 7 " is 7 characters, padded to 9; "Area 999 " fills 9 exactly; "Area 1000 " is 10,
  // already past the tab stop.
  for (const char* line : {"\nArea 7   Area number 7\r\n", "\nArea 100 D100\r\n",
                           "\nArea 999 D999\r\n", "\nArea 1000 D1000\r\n\r\n"}) {
    EXPECT_NE(index.find(line), std::string::npos) << line;
  }
  textio::CloseAll();
}

}  // namespace
}  // namespace listings
