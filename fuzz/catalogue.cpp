// The catalogue of one area, read, scanned and written back: any bytes as
// FILES.BBS in a scratch area that holds a few files (some with UTF-8
// names, one with a byte of no UTF-8 sequence) and a DESCRIPT.ION, with the
// area's switches and the board's settings taken from the input's last
// bytes: the continuation prefix, CHARSET, NAMECASE and DESCRIPTION.
//
// Besides crashes, leaks and undefined behaviour, a write-back that loses or
// changes a line is a finding: read again, the catalogue holds exactly the
// entries the scan kept, in their order when they were not sorted.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/account.h"
#include "area/area.h"
#include "board/board.h"
#include "fuzz/fuzz_support.h"
#include "host/host.h"
#include "listings/listings.h"
#include "textio/textio.h"

namespace {

struct Board {
  fuzz::Scratch scratch;
  std::string area = scratch.Dir() + "area/";

  Board() {
    if (::mkdir(area.c_str(), 0755) != 0) std::abort();
    fuzz::PutFile(area + "A.ZIP", "0123456789");
    fuzz::PutFile(area + "b.txt", "b");
    fuzz::PutFile(area + "README", "");
    fuzz::PutFile(area + "OLD.BAK", "old");
    fuzz::PutFile(area + "long-name.tar.gz", std::string(300, 'x'));
    fuzz::PutFile(area + "\xC3\xBC" "bersetz.zip", "u");
    fuzz::PutFile(area + "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1.txt", "s");
    fuzz::PutFile(area + "bad\xFC.txt", "b");
  }
};

const char* const kPrefixes[] = {"", " ", "|", "+", " |", "\t"};

// The area's DESCRIPT.ION, put back before each input (DESCRIPTION SYNC
// writes it): a quoted name, a multi-line description, a program's tag, a
// line for a file the area does not hold.
const char kDescriptIon[] =
    "\"A.ZIP\" An archive\r\n"
    "\xC3\x9C" "BERSETZ.ZIP First line\\nsecond line\x04\xC2\r\n"
    "b.txt Bee\x04\x05PROGRAM\r\n"
    "gone.zip Not here\r\n";

std::vector<textio::Text> Lines(const std::vector<textio::Text>& entries) {
  std::vector<textio::Text> lines;
  for (const textio::Text& entry : entries) {
    std::size_t from = 0;
    for (std::size_t cr; (cr = entry.find("\r\n", from)) != textio::Text::npos; from = cr + 2) {
      lines.push_back(entry.substr(from, cr - from));
    }
    lines.push_back(entry.substr(from));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Board board;
  FuzzedDataProvider input(data, size);
  const auto switches = input.ConsumeIntegral<std::uint8_t>();
  // The prefix, then CHARSET, NAMECASE and DESCRIPTION, from one byte: 0 to
  // 5 the defaults of a DOS board.
  const auto choice = input.ConsumeIntegral<std::uint8_t>();
  const std::size_t prefix = choice % std::size(kPrefixes);
  const unsigned board_choice = choice / std::size(kPrefixes);
  const std::string catalogue = input.ConsumeRemainingBytesAsString();
  fuzz::PutFile(board.area + "FILES.BBS", catalogue);
  fuzz::PutFile(board.area + "DESCRIPT.ION", kDescriptIon);

  board::Config st;
  board::Settings& settings = st.settings;
  settings.extDescPrefix = kPrefixes[prefix];
  settings.missingText = "MISSING ";
  settings.updateText = "new file";
  settings.noSize = (switches & 0x40) != 0;
  settings.noDate = (switches & 0x80) != 0;
  settings.charset = (board_choice & 1) != 0 ? host::Charset::Utf8 : host::Charset::Cp437;
  settings.nameCase = (board_choice & 2) != 0 ? board::NameCase::Host : board::NameCase::Capitals;
  settings.descriptionFile = static_cast<board::DescriptionFile>((board_choice >> 2) % 3);
  if (!host::SetCharset(settings.charset)) std::abort();
  settings.asciiEnabled = settings.ansiEnabled = true;
  settings.asciiFileName = board.scratch.Dir() + "avail.txt";
  settings.ansiFileName = board.scratch.Dir() + "avail.ans";
  st.nofilePatterns.patterns = {"", "FILES.BBS", "*.BAK"};
  st.nofilePatterns.count = 2;
  std::string sw;
  if (switches & 0x01) sw += "/U";
  if (switches & 0x02) sw += "/S";
  if (switches & 0x04) sw += "/K";
  if (switches & 0x08) sw += "/M";
  if (switches & 0x10) sw += "/W";
  st.areaList.areas.push_back({"Fuzzed area", board.area, sw});
  st.areaList.areaCount = 1;
  const std::unique_ptr<account::Account> account = account::LogAccount();
  area::Run run{st, area::Mode::Write, *account, listings::Listings(st.settings), {}};
  area::WorkingTables t;

  try {
    run.listings.Open(st);
    area::AreaPass(run, 1, st.areaList.areas[1], t);
    run.listings.Finish();
  } catch (const textio::FatalError&) {
    textio::CloseAll();
    return 0;
  }

  if (switches & 0x10) {
    std::vector<textio::Text> kept;
    for (std::size_t i = 1; i < t.EntryList.size(); ++i) {
      if (t.KeepFlags[i] == area::kKeep) kept.push_back(t.EntryList[i]);
    }
    area::WorkingTables again;
    try {
      area::ReadCatalogue(st.settings, st.areaList.areas[1], again);
    } catch (const textio::FatalError&) {
      __builtin_trap();  // what was written cannot be read back
    }
    const std::vector<textio::Text> reread(again.EntryList.begin() + 1, again.EntryList.end());
    if (Lines(reread) != Lines(kept)) __builtin_trap();
    if ((switches & 0x02) == 0 && reread != kept) __builtin_trap();
  }
  textio::CloseAll();
  return 0;
}
