/*
 * Checks single configuration fields and either converts them or says what is wrong, working from
 * its arguments alone and keeping no state. Failure comes back as an empty optional, a message or
 * false, which leaves the reporting to the caller. MapDrive relies on DriveLetterOf to tell a
 * drive path from other text and to choose the map's entry.
 */
#include "run/fields.h"

#include "host/host.h"

namespace run {

std::optional<long> WholeNumber(std::string_view field, long max) {
  // Nine digits at most keep n within even a 32-bit long, so the sum below cannot overflow.
  // Leading zeros count towards the nine.
  if (field.empty() || field.size() > 9) return std::nullopt;
  long n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

std::string SwitchProblem(std::string_view switches) {
  if (switches.find_first_not_of(' ') == std::string_view::npos) return {};
  if (switches.find('/') == std::string_view::npos) {
    std::string slashed;
    for (char c : switches) {
      if (c != ' ') slashed += std::string("/") + c;
    }
    return "the switches \"" + std::string(switches) +
           "\" have no slash: they are read as no switch at all (write " + slashed + ")";
  }
  for (std::size_t i = 0; i < switches.size(); ++i) {
    const char c = switches[i];
    if (c == ' ' || c == '/') continue;
    // Just the character directly before counts: in /SW the W follows S, so W is reported.
    const bool slashed = i > 0 && switches[i - 1] == '/';
    const bool known = kSwitchLetters.find(c) != std::string_view::npos;
    if (slashed && !known) {
      return "/" + std::string(1, c) + " is no switch (the switches are /U, /S, /K, /M and /W)";
    }
    if (!slashed) {
      return "\"" + std::string(1, c) + "\" in the switches \"" + std::string(switches) +
             "\" stands without its slash and is no switch";
    }
  }
  return {};
}

bool IsColourList(std::string_view field) {
  if (field.empty()) return true;
  // Starts false and falls back after a semicolon, so ;1 and 1;;3 fail in the loop and 1; at the
  // return.
  bool digit_before = false;
  for (char c : field) {
    if (c >= '0' && c <= '9') {
      digit_before = true;
    } else if (c == ';' && digit_before) {
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

char DriveLetterOf(std::string_view path) {
  return host::HasDrivePrefix(path) ? host::FoldCase(path[0]) : 0;
}

std::optional<std::string> MapDrive(std::string_view path, const DriveMap& drives) {
  const char letter = DriveLetterOf(path);
  if (letter == 0) return std::string(path);
  const std::string& dir = drives.directories[static_cast<std::size_t>(letter - 'A')];
  if (dir.empty()) return std::nullopt;
  std::string_view rest = path.substr(2);
  std::string mapped = dir;
  const bool dir_ends = mapped.back() == '/' || mapped.back() == '\\';
  const bool rest_starts = !rest.empty() && (rest.front() == '/' || rest.front() == '\\');
  if (dir_ends && rest_starts) rest.remove_prefix(1);
  if (!dir_ends && !rest_starts && !rest.empty()) mapped += '/';
  // "C:" alone is the drive's top directory, which ends with its separator
  // when the path is joined to file names.
  if (rest.empty() && !dir_ends) mapped += '/';
  mapped += rest;
  return mapped;
}

}  // namespace run
