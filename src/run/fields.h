#pragma once
// The values of configuration fields, checked and turned into what the run
// uses: whole numbers, switch strings, colour lists, drive letters.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace run {

// A field of digits only, one to nine of them, at most `max`; nothing
// otherwise.
std::optional<long> WholeNumber(std::string_view field, long max = 999999999);

// The letters an AREA's switch field may hold, each after a slash.
inline constexpr std::string_view kSwitchLetters = "USKMW";

// What is wrong with an AREA's switch field (in capitals), said for a
// warning: a letter that is no switch, a letter without its slash, a field
// without any slash; empty when nothing is. Blanks between switches are
// allowed.
std::string SwitchProblem(std::string_view switches);

// True when a colour field is empty or a list of numbers separated by ";"
// (ANSI graphic-rendition parameters such as 1;33), as the colour sequence
// needs it.
bool IsColourList(std::string_view field);

// DRIVE: the host directory that each drive letter stands for; empty when
// the letter is not mapped.
struct DriveMap {
  std::array<std::string, 26> directories;
};

// The drive letter (in capitals) of a path that begins with one ("C:..."),
// or 0.
char DriveLetterOf(std::string_view path);

// The path with its drive prefix replaced by the letter's host directory and
// a separator; the path as it stands when it has no drive prefix; nothing
// when its letter has no mapping.
std::optional<std::string> MapDrive(std::string_view path, const DriveMap& drives);

}  // namespace run
