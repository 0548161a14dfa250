/*
 * Checks the JSON forms of strings and times directly, and the listing as a whole file compared
 * byte for byte. The listing tests share a fixture whose Write opens a text channel in a scratch
 * directory, calls Begin, lets the test's own function add areas and entries, calls End, closes
 * the channel and reads the file back. The expected documents therefore pin down commas, indents
 * and CR LF line ends as well as the values.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "json/json.h"
#include "textio/textio.h"
#include "support/scratch.h"

namespace json {
namespace {

namespace fs = std::filesystem;

TEST(StringTest, DecodedAndEscaped) {
  const struct {
    std::string in;
    // The input is a std::string because one case holds a NUL; the expected text can be a plain
    // literal, as the NUL appears there only in its escaped form.
    const char* out;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\" C:\\DOS", R"("say \"hi\" C:\\DOS")"},
      {"caf\x82 \xc9\xcd\xbb \xe1\xff", "\"café ╔═╗ ß\u00A0\""},
      {"\x1b[1;33mbright\x1b[0m", R"("bright")"},
      {std::string("\x01\b\t\n\f\r\x1f\x7f\0end", 12), R"("\u0001\b\t\n\f\r\u001f\u007f\u0000end")"},
  };
  for (const auto& c : cases) {
    std::string out = "[";
    AppendString(out, c.in);
    EXPECT_EQ(out, std::string("[") + c.out) << c.in;
  }
}

TEST(TimeTest, Iso8601) {
  EXPECT_EQ(MomentText({2026, 12, 21, 14, 5, 9, 60}), "2026-12-21T14:05:09+01:00");
  EXPECT_EQ(MomentText({1990, 7, 29, 0, 0, 0, 0}), "1990-07-29T00:00:00+00:00");
  // 570 minutes west are nine hours and thirty minutes; the minus sign stands once, in front of
  // the hours.
  EXPECT_EQ(MomentText({2001, 1, 2, 23, 59, 59, -570}), "2001-01-02T23:59:59-09:30");
  EXPECT_EQ(DateText(1980, 1, 5), "1980-01-05");
}

class ListingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs even when a test body stops early, so a channel left open there does not reach the next
    // test.
    textio::CloseAll();
  }
  template <typename Body>
  std::string Write(Body&& body) {
    const std::string name = dir_ + "/all.json";
    const int channel = textio::FreeChannel();
    textio::OpenText(name, textio::OpenMode::Output, channel);
    Listing listing;
    listing.Begin(channel, "1.2.3", "2026-12-21T14:05:09+01:00", "+");
    body(listing);
    listing.End();
    // The channel is closed before the file is read, so that the whole document is on disk by
    // then.
    textio::CloseChannel(channel);
    // Binary mode keeps CR LF as it was written; a text-mode read on Windows would turn it into LF
    // and the comparison would fail.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Must stay declared before dir_, which is initialised from it: members are set up in the order
  // of their declaration.
  support::ScratchDir scratch_{"json"};
  const std::string dir_ = scratch_.Dir();
};

TEST_F(ListingTest, NoAreas) {
  // With no call to AreaBegins, End finds no areas begun and puts the closing bracket on the same
  // line.
  EXPECT_EQ(Write([](Listing&) {}),
            "{\r\n"
            "  \"generator\": {\"name\": \"qelt\", \"version\": \"1.2.3\"},\r\n"
            "  \"started\": \"2026-12-21T14:05:09+01:00\",\r\n"
            "  \"areas\": []\r\n"
            "}\r\n");
}

// Two areas: one with a heading, a present file with a continuation line, a
// missing file and a file without a description; one with no entries.
TEST_F(ListingTest, AreasAndEntries) {
  const std::string doc = Write([](Listing& l) {
    l.AreaBegins(1, "Utilities", "areas\\utils\\", {"Area 1 - Utilities", ""});
    l.TextEntry("--- Tools ---");
    FileEntry calc;
    // The sequence has to vanish from both "description" and "lines", while the "+  " of the
    // second line goes from the description only.
    calc.entry = "calc.zip  A \x1b[1mcalculator\r\n+  for DOS";
    calc.name = "calc.zip";
    calc.description = "A \x1b[1mcalculator\r\n+  for DOS";
    calc.present = true;
    calc.hostName = "CALC.ZIP";
    calc.size = 1234;
    calc.year = 1990, calc.month = 7, calc.day = 29;
    calc.link = "https://b.example/areas/utils/CALC.ZIP";
    l.File(calc);
    FileEntry gone;
    // Only the texts are set; present stays false, so the result must hold no disk name, size,
    // date or link.
    gone.entry = gone.name = "GONE.TXT";
    l.File(gone);
    // The figures are handed in and written as they are; the listing does not count them from its
    // entries.
    l.AreaEnds({"1 files"}, {1, 1234, 1});
    // The second area checks the comma between areas and that header, entries and footer each
    // close as "[]" when empty.
    l.AreaBegins(2, "Empty", "/srv/empty/", {});
    l.AreaEnds({}, {});
  });
  // Backslashes are doubled twice here, once by JSON and once by the C++ literal: one in the path
  // is two in the document and four in this text.
  EXPECT_EQ(doc,
            "{\r\n"
            "  \"generator\": {\"name\": \"qelt\", \"version\": \"1.2.3\"},\r\n"
            "  \"started\": \"2026-12-21T14:05:09+01:00\",\r\n"
            "  \"areas\": [\r\n"
            "    {\r\n"
            "      \"number\": 1,\r\n"
            "      \"description\": \"Utilities\",\r\n"
            "      \"path\": \"areas\\\\utils\\\\\",\r\n"
            "      \"header\": [\"Area 1 - Utilities\", \"\"],\r\n"
            "      \"entries\": [\r\n"
            "        {\"kind\": \"text\", \"lines\": [\"--- Tools ---\"]},\r\n"
            "        {\"kind\": \"file\", \"name\": \"calc.zip\", \"hostName\": \"CALC.ZIP\", "
            "\"present\": true, \"size\": 1234, \"date\": \"1990-07-29\", "
            "\"description\": [\"A calculator\", \"for DOS\"], "
            "\"link\": \"https://b.example/areas/utils/CALC.ZIP\", "
            "\"lines\": [\"calc.zip  A calculator\", \"+  for DOS\"]},\r\n"
            "        {\"kind\": \"file\", \"name\": \"GONE.TXT\", \"present\": false, "
            "\"description\": [], \"lines\": [\"GONE.TXT\"]}\r\n"
            "      ],\r\n"
            "      \"footer\": [\"1 files\"],\r\n"
            "      \"figures\": {\"files\": 1, \"bytes\": 1234, \"missing\": 1}\r\n"
            "    },\r\n"
            "    {\r\n"
            "      \"number\": 2,\r\n"
            "      \"description\": \"Empty\",\r\n"
            "      \"path\": \"/srv/empty/\",\r\n"
            "      \"header\": [],\r\n"
            "      \"entries\": [],\r\n"
            "      \"footer\": [],\r\n"
            "      \"figures\": {\"files\": 0, \"bytes\": 0, \"missing\": 0}\r\n"
            "    }\r\n"
            "  ]\r\n"
            "}\r\n");
}

}  // namespace
}  // namespace json
