/*
 * Runs tables of cases through the two steps that lead from an area's directory to a file's web
 * address: LinkDirectory finds the path below the root, FileAddress joins it to the base and the
 * name. Both work on the text of the paths alone, so none of these directories has to exist.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "html/html.h"

namespace html {
namespace {

TEST(LinkDirectoryTest, BelowTheRootOrNone) {
  // Paths are compared part by part, not as strings: "/srv/bbsx/mex/" fails at its second part
  // although it begins with "/srv/bbs". "../bbs/mex/" is read as /srv/bbs/../bbs/mex/, which
  // leaves the root, comes back and gives "mex/".
  const struct {
    const char* hostDir;
    const char* workingDir;
    std::optional<std::string> below;
  } cases[] = {
      {"areas/utils/", "/srv/bbs", "areas/utils/"},
      {"", "/srv/bbs", ""},
      {"./", "/srv/bbs/", ""},
      {"files/./mex//", "/srv/bbs", "files/mex/"},
      {"files/../mex/", "/srv/bbs", "mex/"},
      {"../bbs/mex/", "/srv/bbs", "mex/"},
      {"../other/", "/srv/bbs", std::nullopt},
      {"../", "/srv/bbs", std::nullopt},
      {"/srv/bbs/files/mex/", "/srv/bbs", "files/mex/"},
      {"/srv/bbs/", "/srv/bbs", ""},
      {"/srv/bbsx/mex/", "/srv/bbs", std::nullopt},
      {"/srv/", "/srv/bbs", std::nullopt},
      {"/elsewhere/files/", "/srv/bbs", std::nullopt},
      {"/srv/bbs/../bbs/a/", "/srv/bbs", "a/"},
      {"a/", "/", "a/"},
      {"/a/", "/", "a/"},
      // The working directory unknown: relative paths still hold.
      {"areas/utils/", "", "areas/utils/"},
      {"../x/", "", std::nullopt},
      {"/srv/bbs/a/", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkDirectory(c.hostDir, c.workingDir), c.below)
        << c.hostDir << " from " << c.workingDir;
  }
}

TEST(FileAddressTest, EachPartEncoded) {
  // The base is taken as written, even with a query such as "/dl?f=". Directory and name are
  // encoded byte by byte without decoding, so byte 82 becomes %82.
  const struct {
    const char* base;
    std::optional<std::string> dir;
    const char* name;
    const char* address;
  } cases[] = {
      {"https://b.example/files/", "mex/", "ATRPAT.MEX", "https://b.example/files/mex/ATRPAT.MEX"},
      {"https://b.example/", "", "a.txt", "https://b.example/a.txt"},
      {"https://b.example/", std::nullopt, "a.txt", "https://b.example/a.txt"},
      {"", "My Files/r&d #2/", "50% off?.txt", "My%20Files/r%26d%20%232/50%25%20off%3F.txt"},
      {"/dl?f=", "caf\x82/", "\xc3\xa9.zip", "/dl?f=caf%82/%C3%A9.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileAddress(c.base, c.dir, c.name), c.address) << c.name;
  }
}

}  // namespace
}  // namespace html
