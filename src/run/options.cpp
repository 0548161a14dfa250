// The command line, read the way Unix tools read theirs: short options
// alone or bundled (-nq), long ones (--quiet), -C DIR also as -CDIR or
// --directory=DIR, and "--" ending the options so that a name may begin
// with a dash.

#include "run/options.h"

namespace run {
namespace {

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// A flag option by its letter or its long name; nullptr when there is none.
bool* FlagOf(Options& o, char letter) {
  switch (letter) {
    case 'n': return &o.dryRun;
    case 'q': return &o.quiet;
    case 'k': return &o.keepGoing;
    case 'h': return &o.help;
    default: return nullptr;
  }
}

bool* FlagOf(Options& o, std::string_view name) {
  if (name == "dry-run") return &o.dryRun;
  if (name == "quiet") return &o.quiet;
  if (name == "keep-going") return &o.keepGoing;
  if (name == "help") return &o.help;
  if (name == "version") return &o.version;
  return nullptr;
}

// The words of the name are joined as the command tail joins them: one blank
// between two, an empty word too.
void AddWord(Options& o, bool& first, std::string_view word) {
  if (!first) o.tail += ' ';
  first = false;
  o.tail += word;
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string_view>& args) {
  Options o;
  bool optionsEnded = false;
  bool firstWord = true;
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!optionsEnded && arg == "/?") {
        o.help = true;
      } else {
        AddWord(o, firstWord, arg);  // a lone "-" is a name too
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] == '-') {
      std::string_view name = arg.substr(2);
      const std::size_t equals = name.find('=');
      const bool hasValue = equals != std::string_view::npos;
      const std::string_view value = hasValue ? name.substr(equals + 1) : std::string_view();
      if (hasValue) name = name.substr(0, equals);
      if (name == "directory") {
        if (hasValue) {
          o.directories.emplace_back(value);
        } else if (i + 1 < args.size()) {
          o.directories.emplace_back(args[++i]);
        } else {
          o.error = "option --directory needs a directory";
        }
        if (o.error.empty() && o.directories.back().empty()) {
          o.error = "option --directory needs a directory";
        }
      } else if (bool* flag = FlagOf(o, name)) {
        if (hasValue) o.error = "option --" + std::string(name) + " takes no value";
        *flag = true;
      } else {
        o.error = "unknown option " + Quoted(hasValue ? arg.substr(0, equals + 2) : arg);
      }
      continue;
    }
    // One or more short options after one dash; -C takes the rest of the
    // word, or the next word, as its directory.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const char letter = arg[at];
      if (letter == 'C') {
        std::string_view dir = arg.substr(at + 1);
        if (dir.empty() && i + 1 < args.size()) dir = args[++i];
        if (dir.empty()) {
          o.error = "option -C needs a directory";
        } else {
          o.directories.emplace_back(dir);
        }
        break;
      }
      bool* flag = FlagOf(o, letter);
      if (flag == nullptr) {
        o.error = "unknown option " + Quoted(std::string("-") + letter);
        if (arg.size() > 2) o.error += " in " + Quoted(arg);
        break;
      }
      *flag = true;
    }
  }
  return o;
}

const std::vector<std::string_view>& UsageLines() {
  static const std::vector<std::string_view> lines = {
      "Usage: qelt [option]... [configuration file]",
      "Writes the file listings of a board's file areas as the configuration file",
      "(QELT.CFG when none is named) describes them. Options may stand before or",
      "after the file's name; -- ends them.",
      "  -n, --dry-run         reads everything, writes nothing, and tells what the",
      "                        run would change",
      "  -q, --quiet           no console transcript: standard error alone tells what",
      "                        went wrong (for cron)",
      "  -k, --keep-going      an area whose directory or catalogue cannot be read",
      "                        is reported, left as it is and skipped; the others run",
      "  -C, --directory=DIR   runs in DIR; the configuration file and every relative",
      "                        path in it are taken from there",
      "  -h, --help            this text (also /?)",
      "      --version         the banner and the version",
      "Exit status: 0 done, 1 fatal error or an area skipped under -k, 2 unknown",
      "configuration keywords or a wrong command line, 128 + the signal's number",
      "when SIGINT, SIGTERM or SIGHUP ended the run.",
      "The run is described in qelt(1), the configuration file in qelt.cfg(5).",
  };
  return lines;
}

}  // namespace run
