// The account of a real run: the run's log, one stamped line per fact.

#include <cstdio>
#include <string>

#include "account/account.h"
#include "account/forms.h"
#include "host/host.h"
#include "runlog/runlog.h"

namespace account {
namespace {

class Log final : public Account {
 public:
  bool Listening() const override { return runlog::IsOpen(); }

  void ConfigurationRead(const board::Config& config) override {
    if (config.settings.logFileName.empty()) return;
    runlog::Open(config.settings.logFileName);
    runlog::Event("start: configuration " + config.ConfigFileName);
    for (const Text& line : config.unknownKeywords) runlog::Event(line);
  }
  // The log tells what was written, not what is about to be.
  void ListingToWrite(std::string_view, const Text&) override {}
  // The fatal report has put the error into the log already: it also
  // reports the failures met while the channels are closed at the end.
  void Failed(const textio::FatalError&) override {}
  void Ended(int status, double seconds) override {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
    runlog::Event("end: " + std::string(elapsed) + " s, exit status " + std::to_string(status));
    runlog::Close();
  }

  void AreaBegins(long number, const board::Area& a) override {
    tag_ = "area " + std::to_string(number) + ": ";
    where_ = "area " + std::to_string(number) + ", " + a.path + ": ";
    runlog::Event(tag_ + runlog::Quoted(a.description) + ", path " + runlog::Quoted(a.path) +
                  ", switches " + runlog::Quoted(a.switches));
  }
  void AreaSkipped(const textio::FatalError& error) override {
    const std::string line = textio::ErrorLineOf(error);
    runlog::Event(tag_ + "skipped, left as it is (-k): " + line.substr(line.find(' ') + 1));
  }
  void Unlistable(std::string_view name, std::string_view why) override {
    runlog::Event(tag_ + "never listed: " + runlog::Quoted(name) + ": " + std::string(why));
  }
  void Added(std::string_view name) override {
    runlog::Event(tag_ + "/U added " + std::string(name));
  }
  void DescriptionOf(std::string_view name, std::string_view how) override {
    if (!Listening()) return;
    runlog::Event(tag_ + "description of " + std::string(name) + ": " + OneLine(how));
  }
  void HeadingLikeKept(std::string_view) override {}
  void Scanned(const ScanFigures& figures) override {
    if (!Listening()) return;
    runlog::Event(tag_ + FiguresText(figures));
  }
  void Guarded(const GuardFacts& g) override {
    const bool offline = g.kind == GuardKind::Offline;
    if (g.held) {
      const Text said = GuardText(g) + (offline ? "; nothing dropped: " : "; not sorted: ") +
                        GuardAdvice(g.kind);
      // The same words on standard error and in the log, with the area's
      // directory: the warning stands on its own in cron's mail.
      host::ErrorLine("qelt: " + where_ + said);
      if (Listening()) runlog::Event(where_ + said);
    } else if (Listening()) {
      runlog::Event(tag_ + "GUARDS OFF: " + GuardText(g) +
                    (offline ? "; /K drops them" : "; /S sorts them line by line"));
    }
  }
  void Dropped(std::string_view entry, DropReason why, bool) override {
    if (!Listening()) return;
    runlog::Event(tag_ + "/W dropped " + EntryText(entry) + ": " +
                  (why == DropReason::Excluded ? "a NOFILE pattern excludes its file"
                                               : "its file is missing"));
  }
  void DescriptionsSynced(long lines, bool changed) override {
    if (!Listening()) return;
    runlog::Event(tag_ + (changed ? "DESCRIPT.ION written: " : "DESCRIPT.ION left as it was: ") +
                  Lines(lines));
  }
  void WroteBack(const WriteBackFigures& f) override {
    if (!f.changed) {
      runlog::Event(tag_ + "/W left the catalogue as it was (" + Lines(f.linesBefore) + ")");
    } else {
      runlog::Event(tag_ + "/W changed the catalogue: " + Lines(f.linesBefore) + " before, " +
                    Lines(f.linesAfter) + " now");
    }
    if (f.tailBytes != 0) {
      runlog::Event(tag_ + "/W kept the " + std::to_string(f.tailBytes) +
                    " bytes behind a Ctrl-Z (" + Lines(f.tailLines) + "), behind the entries");
    }
  }

 private:
  Text tag_;    // "area 3: "
  Text where_;  // "area 3, files/gen/: ", for a warning
};

}  // namespace

std::unique_ptr<Account> LogAccount() { return std::make_unique<Log>(); }

}  // namespace account
