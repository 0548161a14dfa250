// The template formatter: a template with up to four values of either kind
// (text, integer, single-precision number) written to a listing or to the
// console, and a template line with its macro codes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "board/board.h"
#include "textio/textio.h"

namespace {

// The texts behind the values, which must outlive the call.
struct Values {
  std::string texts[4];
  textio::Value values[4];
};

textio::Value NextValue(FuzzedDataProvider& input, std::string& text) {
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      text = input.ConsumeRandomLengthString(300);
      return std::string_view(text);
    case 1:
      return input.ConsumeIntegral<std::int64_t>();
    default:
      return input.ConsumeFloatingPoint<float>();
  }
}

void WriteTemplate(int target, const std::string& tmpl, FuzzedDataProvider& input) {
  Values v;
  const int count = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < count; ++i) v.values[i] = NextValue(input, v.texts[i]);
  switch (count) {
    case 0:
      textio::WriteTemplate(target, tmpl, {});
      break;
    case 1:
      textio::WriteTemplate(target, tmpl, {v.values[0]});
      break;
    case 2:
      textio::WriteTemplate(target, tmpl, {v.values[0], v.values[1]});
      break;
    case 3:
      textio::WriteTemplate(target, tmpl, {v.values[0], v.values[1], v.values[2]});
      break;
    default:
      textio::WriteTemplate(target, tmpl, {v.values[0], v.values[1], v.values[2], v.values[3]});
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Scratch scratch;
  static const std::string listing = scratch.Dir() + "avail.txt";
  FuzzedDataProvider input(data, size);
  const auto mode = input.ConsumeIntegral<std::uint8_t>();
  const std::string tmpl = input.ConsumeRandomLengthString(2000);

  int target = textio::kConsole;
  try {
    if (mode & 0x01) {
      target = textio::FreeChannel();
      textio::OpenText(listing, textio::OpenMode::Output, target);
      // A column other than the first, as in the middle of a listing line.
      textio::WriteText(target, std::string(mode >> 2, 'c'));
    }
    if (mode & 0x02) {
      // A template line of a block, in the middle of an area of a run.
      board::Config config;
      config.areaList.areas.push_back({input.ConsumeRandomLengthString(100), "files\\", "/M"});
      config.areaList.areaCount = 1;
      const long number = input.ConsumeIntegralInRange<long>(0, 2);
      board::Counters counters;
      counters.AreaFiles = input.ConsumeIntegral<std::int64_t>();
      counters.AreaBytes = input.ConsumeIntegral<std::int64_t>();
      counters.TotalFiles = input.ConsumeIntegral<std::int64_t>();
      counters.TotalBytes = input.ConsumeIntegral<std::int64_t>();
      const board::Area* area = number == 1 ? &config.areaList.areas[1] : nullptr;
      board::PrintTemplateLine(target, tmpl, {config, counters, number, area});
    } else {
      WriteTemplate(target, tmpl, input);
    }
  } catch (const textio::FatalError&) {
  }
  textio::CloseAll();
  return 0;
}
