#pragma once
// area: the area pass. Everything done for one file area: the exclusion list,
// the "/U" update of the catalogue, reading and sorting the catalogue, the
// entry scan that writes the listing lines, and the "/W" write-back.

#include <cstdint>
#include <string_view>
#include <vector>

#include "textio/textio.h"

namespace area {

using textio::Text;

// Runs the area pass for area n of the run's AreaList (State().CurrentArea).
void AreaPass(long n);

// The catalogue line grammar.
enum class LineKind { Continuation, NonFile, File };
// The kind of a raw catalogue line, given the continuation prefix.
LineKind ClassifyLine(std::string_view line, std::string_view ext_desc_prefix);
// True when an entry (or a raw line) is a non-file line: empty, or its first
// character is one of the non-file markers.
bool IsNonFileLine(std::string_view line);
// Cuts a file line at its first blank: the name in capitals, the description
// without its leading blanks.
void CutFileLine(std::string_view line, Text& name, Text& description);

}  // namespace area
