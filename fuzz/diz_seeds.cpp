// Writes a few small archives as the first corpus of diz_fuzz: one per
// format that the tests make, with and without a description, so that the
// fuzzer starts from inside each format's reader.

#include <fstream>
#include <string>
#include <vector>

#include "diz/test_archives.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using diz::testing::Member;
  const std::string dir = std::string(argv[1]) + "/";
  const std::vector<Member> with = {
      {"README.TXT", "read me"},
      {"FILE_ID.DIZ", "\x1B[1;33mGreat game\x1B[0m\r\n  by Someone\r\n\x1A"}};
  const std::vector<Member> without = {{"GAME", "", Member::Folder}, {"GAME/DESC.SDI", "Nested\r\n"}};
  int n = 0;
  auto put = [&](const std::string& bytes) {
    std::ofstream(dir + "seed" + std::to_string(++n), std::ios::binary) << bytes;
  };
  for (const char* format : {"zip", "7zip", "ustar", "tar.gz"}) {
    put(diz::testing::MakeArchive(format, with));
    put(diz::testing::MakeArchive(format, without));
  }
  put(diz::testing::MakeArchive("zip", with, "zip:encryption=zipcrypt", "secret"));
  put(diz::testing::MakeLzh(with));
  put(diz::testing::TarClaiming("FILE_ID.DIZ", 1ull << 32, "Huge claim\r\n"));
  return 0;
}
