#pragma once
// The command line: the options and the words of the configuration file's
// name, in any order; "--" ends the options.

#include <string>
#include <string_view>
#include <vector>

namespace run {

struct Options {
  std::string tail;  // the words that are no option, joined with one blank each
  bool dryRun = false;     // -n, --dry-run
  bool quiet = false;      // -q, --quiet
  bool keepGoing = false;  // -k, --keep-going
  bool help = false;       // -h, --help, /?
  bool version = false;    // --version
  // -C, --directory: each taken from the one before it, as `cd` would.
  std::vector<std::string> directories;
  // What is wrong with the command line ("unknown option \"-x\""); empty when
  // nothing is. The run does not start then.
  std::string error;
};

// Reads the arguments that follow the program's name.
Options ParseCommandLine(const std::vector<std::string_view>& args);

// The usage: the synopsis and one line or two for each option, without the
// banner. --help shows it; a wrong command line shows it on standard error.
const std::vector<std::string_view>& UsageLines();

}  // namespace run
