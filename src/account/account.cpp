// What both forms of the account say alike.

#include <string>
#include <string_view>

#include "account/account.h"
#include "account/forms.h"

namespace account {

// Counts CR LF pairs and adds one, so an empty entry still counts as one line, and a lone CR or LF
// starts none.
long EntryLines(std::string_view entry) {
  long lines = 1;
  for (std::size_t at = entry.find("\r\n"); at != std::string_view::npos;
       at = entry.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

// Without a CR LF, find gives npos and substr returns the whole entry. The result is a view into
// the caller's text and must not outlive it.
std::string_view FirstLine(std::string_view entry) { return entry.substr(0, entry.find("\r\n")); }

Text Lines(long n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

// "other" is what remains: 5 entries with 2 present, 2 missing and 1 excluded leave 0. An entry
// counted under two headings would make it too small, even negative.
Text FiguresText(const ScanFigures& f) {
  return std::to_string(f.entries) + " entries: " + std::to_string(f.present) + " present, " +
         std::to_string(f.missing) + " missing, " + std::to_string(f.excluded) + " excluded, " +
         std::to_string(f.entries - f.present - f.missing - f.excluded) + " other";
}

Text OneLine(std::string_view text) {
  // What libarchive says of a damaged upload may quote its bytes: one fact
  // stays one line.
  Text words(text);
  for (char& c : words) {
    // The cast keeps bytes from 128 up: where char is signed they would be negative and turn into
    // "?".
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return words;
}

Text EntryText(std::string_view entry) {
  return runlog::Quoted(FirstLine(entry)) + " (" + Lines(EntryLines(entry)) + ")";
}

Text GuardText(const GuardFacts& g) {
  if (g.kind == GuardKind::Sort) return "continuation lines indented under their files, and no EXTDESC";
  const Text files = std::to_string(g.files) + (g.files == 1 ? " file" : " files");
  // A total loss is worded as "all" even when a limit is set: 4 of 4 at 50% gives "all 4 files
  // missing", 3 of 4 the percentage form below.
  if (g.dropLimit == board::Settings::kNoDropLimit || g.missing == g.files) {
    return (g.files == 1 ? "its one file" : "all " + files) + " missing";
  }
  return std::to_string(g.missing) + " of " + files + " missing, more than DROPLIMIT " +
         std::to_string(g.dropLimit) + "%";
}

Text GuardAdvice(GuardKind kind) {
  return kind == GuardKind::Offline ? "is the disk mounted?"
                                    : "set EXTDESC to one blank (EXTDESC, \" \")";
}

}  // namespace account
