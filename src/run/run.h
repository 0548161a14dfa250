#pragma once
// run: the program run. The main sequence, the configuration file, and the
// opening, area index and closing of the listings. What the run knows of the
// board lives in board::State().

#include <cstddef>
#include <string_view>

#include "board/board.h"
#include "textio/textio.h"

namespace run {

using textio::Text;

// The one-line banner, on the console and near the top of both listings.
extern const std::string_view BannerText;

// The main sequence for the command line. Returns the exit status of a run
// that ends in order: 0, or 2 when it stopped on unknown configuration
// keywords or on a wrong command line. A fatal error leaves it as a textio::FatalError,
// which main reports before the run's termination.
int Main(int argc, char** argv);

// The configuration file's name for a command tail (the words of the command
// line that are no option, joined with one blank each): leading blanks
// removed, a to z in capitals, "QELT.CFG" when nothing is left.
Text ConfigFileNameOf(std::string_view tail);

// Reads the configuration file into board::State(): the settings, the areas,
// the NOFILE patterns and the four template blocks. Each unknown keyword is
// shown on the console as it is met and sets settings.ConfigErrorSeen; the
// file is read to its end all the same. The end of the file inside an entry,
// or inside a last field whose quote is never closed, is "Input past end of
// file".
void ReadConfiguration(const Text& file_name);

// The seconds from `start` to `now`, two readings of the seconds-since-
// midnight clock; a run that passed midnight still counts from its start.
float ElapsedSeconds(float start, float now);

// The listings: opened with their preambles, the area index, the closing.
// The fatal error that opening listing `index` (0 ASCII, 1 ANSI, 2 web, when
// enabled) would meet before anything is written: 55 "File already open"
// when it is one file with the configuration, a catalogue or an enabled
// listing before it (by any link, case or path), 75 when it is a kind of file
// no listing can be written to; 0 when none. OpenListings checks every
// listing so before it opens any; the dry run asks it listing by listing.
int ListingConflictAt(std::size_t index);
void OpenListings();
void WriteAreaIndex();
void FinishListings();

}  // namespace run
