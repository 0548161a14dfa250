// The account of a dry run: its report on standard output, what the run
// would do, one line per fact.

#include <string>

#include "account/account.h"
#include "account/forms.h"
#include "runlog/runlog.h"

namespace account {
namespace {

void Line(const Text& text) { textio::WriteReportLine(text); }

// Holds no state, unlike the log's account: its lines carry no area tag. An area's facts are told
// apart just by standing, indented by two blanks, under the line that AreaBegins prints, so
// AreaBegins has to come before them.
class Report final : public Account {
 public:
  // The report has no file to open first, so it listens from the start; the log listens once its
  // file is open.
  bool Listening() const override { return true; }

  void ConfigurationRead(const board::Config& config) override {
    Line("Dry run of " + config.ConfigFileName + ": nothing is written.");
    for (const Text& line : config.unknownKeywords) Line(line);
    for (const Text& line : config.configWarnings) Line(line + " (warning)");
    // This only tells of the stop; the method returns normally and ends nothing itself.
    if (config.settings.ConfigErrorSeen) Line("The run would stop here on its unknown keywords.");
  }
  void ListingToWrite(std::string_view kind, const Text& name) override {
    Line("The " + std::string(kind) + " listing " + name + " would be written.");
  }
  void Failed(const textio::FatalError& error) override {
    Line(textio::ErrorLineOf(error));
    for (const std::string& note : error.notes) Line(note);
  }
  // The elapsed seconds are ignored, so run time alone never makes two reports differ.
  void Ended(int status, double) override {
    Line("The run would end with exit status " + std::to_string(status) + ".");
  }

  void AreaBegins(long number, const board::Area& a) override {
    Line("");
    Line("Area " + std::to_string(number) + ": " + a.description + " (path " +
         runlog::Quoted(a.path) + ", switches " + runlog::Quoted(a.switches) + ")");
  }
  void AreaSkipped(const textio::FatalError& error) override {
    const std::string line = textio::ErrorLineOf(error);
    // Cuts the error line's first word. Without a blank, find gives npos, and npos + 1 wraps to 0,
    // so the whole line is kept.
    Line("  would be skipped and left as it is (-k): " + line.substr(line.find(' ') + 1));
  }
  void Unlistable(std::string_view name, std::string_view why) override {
    Line("  " + runlog::Quoted(name) + " is never listed: " + std::string(why));
  }
  void Added(std::string_view name) override { Line("  /U would add " + std::string(name)); }
  void DescriptionOf(std::string_view name, std::string_view how) override {
    Line("  description of " + std::string(name) + ": " + OneLine(how));
  }
  void HeadingLikeKept(std::string_view entry) override {
    // An entry may hold continuation lines joined with CR LF; quoting its first line alone keeps
    // the fact on one line.
    Line("  " + runlog::Quoted(FirstLine(entry)) +
         " looks like a heading, but reads as a file line and names no file: /K/W would "
         "delete it");
  }
  void Scanned(const ScanFigures& figures) override { Line("  " + FiguresText(figures)); }
  void Guarded(const GuardFacts& g) override {
    const bool offline = g.kind == GuardKind::Offline;
    if (g.held) {
      Line(Text(offline ? "  /K would drop nothing: " : "  /S would not sort: ") + GuardText(g) +
           ": " + GuardAdvice(g.kind));
    } else {
      // The guard's condition was met but it does not hold, so the drop or sort goes ahead.
      Line("  GUARDS OFF: " + GuardText(g) +
           (offline ? "; /K would drop them" : "; /S would sort them line by line"));
    }
  }
  void Dropped(std::string_view entry, DropReason why, bool heading) override {
    // Exclusion is settled first and ignores `heading`, which only chooses the reason given for a
    // missing file.
    if (why == DropReason::Excluded) {
      Line("  /W would drop " + EntryText(entry) + ": a NOFILE pattern excludes its file");
      return;
    }
    Line("  /K would drop " + EntryText(entry) + ": " +
         (heading ? "it looks like a heading, but reads as a file line and names no file"
                  : "its file is missing"));
  }
  void DescriptionsSynced(long lines, bool changed) override {
    // The parentheses matter: + binds tighter than ?:, so without them the line count would be
    // lost when `changed` is true.
    Line((changed ? "  DESCRIPT.ION would be written: " : "  DESCRIPT.ION would be left as it is: ") +
         Lines(lines));
  }
  void WroteBack(const WriteBackFigures& f) override {
    if (!f.changed) {
      Line("  /W would leave the catalogue as it is (" + Lines(f.linesBefore) + ")");
    } else if (f.reordered) {
      Line("  /W would change the catalogue: " + Lines(f.linesBefore) + " before, " +
           Lines(f.linesAfter) + " after (reordered)");
    } else {
      // std::to_string writes a minus but no plus: 120 lines before and 117 after give "-3", 117
      // and 120 give "+3", and a change that keeps the count gives "+0".
      const long change = f.linesAfter - f.linesBefore;
      Line("  /W would change the catalogue: " + Lines(f.linesBefore) + " before, " +
           Lines(f.linesAfter) + " after (" + (change >= 0 ? "+" : "") + std::to_string(change) +
           ")");
    }
    // Stands outside the branches above, so a tail is told of even when the catalogue stays as it
    // is.
    if (f.tailBytes != 0) {
      Line("  /W would keep the " + std::to_string(f.tailBytes) + " bytes behind a Ctrl-Z (" +
           Lines(f.tailLines) + "), behind the entries");
    }
  }
};

}  // namespace

std::unique_ptr<Account> ReportAccount() { return std::make_unique<Report>(); }

}  // namespace account
