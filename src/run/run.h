#pragma once
// run: the program run. The main sequence and the configuration file. The
// configuration is read into one board::Config, which nothing changes after
// it is read; the run hands it down to every area in an area::Run with the
// mode, the counters, the listings and the account.

#include <memory>
#include <string_view>

#include "account/account.h"
#include "area/area.h"
#include "board/board.h"
#include "textio/textio.h"

namespace run {

using textio::Text;

// The main sequence for the command line. Returns the exit status of a run
// that ends in order: 0; 1 when -k skipped an area it could not read; 2 when
// it stopped on unknown configuration keywords or on a wrong command line. A fatal error leaves it as a textio::FatalError,
// which main reports before the run's termination. `account` is set to the
// run's account as soon as the run knows its mode; main tells it of a fatal
// error and of the end.
int Main(int argc, char** argv, std::unique_ptr<account::Account>& account);

// The configuration file's name for a command tail (the words of the command
// line that are no option, joined with one blank each): leading blanks
// removed, a to z in capitals, "QELT.CFG" when nothing is left.
Text ConfigFileNameOf(std::string_view tail);

// Reads the configuration file: the settings, the areas, the NOFILE patterns
// and the four template blocks. Each unknown keyword is shown on the console
// as it is met and sets settings.ConfigErrorSeen; the file is read to its end
// all the same. The end of the file inside an entry, or inside a last field
// whose quote is never closed, is "Input past end of file".
board::Config ReadConfiguration(const Text& file_name);

// The seconds from `start` to `now`, two readings of the seconds-since-
// midnight clock; a run that passed midnight still counts from its start.
float ElapsedSeconds(float start, float now);

}  // namespace run
