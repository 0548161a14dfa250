// The configuration reader: any bytes as QELT.CFG. A fatal error is a way for
// a run to end; a crash, a leak or undefined behaviour is a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "board/board.h"
#include "listings/listings.h"
#include "run/run.h"
#include "textio/textio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Scratch scratch;
  static const std::string config = scratch.Dir() + "QELT.CFG";
  fuzz::PutFile(config, std::string_view(reinterpret_cast<const char*>(data), size));

  try {
    const board::Config read = run::ReadConfiguration(config);
    // What the main sequence does next with what was read.
    const listings::Listings listings(read.settings);
  } catch (const textio::FatalError&) {
  }
  textio::CloseAll();
  return 0;
}
