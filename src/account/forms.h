#pragma once
// The parts of a fact's line that the log and the report share.

#include <string_view>

#include "account/account.h"
#include "runlog/runlog.h"

namespace account {

// "5 entries: 2 present, 2 missing, 1 excluded, 0 other".
Text FiguresText(const ScanFigures& f);
// The text with every control character shown as "?".
Text OneLine(std::string_view text);
// An entry as a fact names it: its first line quoted, and its number of
// lines: "\"GONE.ZIP Vanished\" (2 lines)".
Text EntryText(std::string_view entry);

// What a guard found: "all 842 files missing", "3 of 4 files missing, more
// than DROPLIMIT 50%", "continuation lines indented under their files, and
// no EXTDESC".
Text GuardText(const GuardFacts& g);
// What a guard that held tells the sysop to look at or do.
Text GuardAdvice(GuardKind kind);

}  // namespace account
