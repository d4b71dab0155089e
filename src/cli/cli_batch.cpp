// The batch of conversions behind `convert` with several files and
// `convert-dir`.
#include "cli/cli_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "conversion/conversion_run.h"
#include "conversion/conversion_status.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

// Creates the directory of path and its parents as needed.
void CreateDirectoryOf(const std::string& path) {
  std::string directory = SplitPath(path, PathCase::kKeep).directory;
  for (std::size_t at = directory.find('/', 1); at != std::string::npos; at = directory.find('/', at + 1)) {
    ::mkdir(directory.substr(0, at).c_str(), 0777);
  }
}

// The files that the batch has written, by device and inode.
class WrittenTargets {
 public:
  // Renames `from` to `to` unless `to` is a file that this batch wrote
  // before: two names can be one file (names that differ only in case on a
  // file system that ignores case, a link in the target tree), and one
  // conversion must not silently replace another's result. Renames are
  // checked and done one at a time.
  bool Rename(const std::string& from, const std::string& to, bool& clash) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st;
    clash = ::stat(to.c_str(), &st) == 0 && written_.count({st.st_dev, st.st_ino}) != 0;
    if (clash || !SystemFiles().Rename(from, to)) return false;
    if (::stat(to.c_str(), &st) == 0) written_.insert({st.st_dev, st.st_ino});
    return true;
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<dev_t, ino_t>> written_;
};

// The system's files, with the final rename of each KRD file checked
// against the batch's earlier results.
class BatchFiles final : public FileLayerFilter {
 public:
  explicit BatchFiles(WrittenTargets& targets) : targets_(targets) {}
  bool clash = false;

  bool Rename(const std::string& from, const std::string& to) override {
    return targets_.Rename(from, to, clash);
  }
  bool WantsBufferedWrites() const override { return SystemFiles().WantsBufferedWrites(); }

 private:
  WrittenTargets& targets_;
};

// What one file's conversion leaves for the output.
struct ItemOutcome {
  bool headerPrinted = false;
  bool done = false;
  bool failed = false;
  std::string errors;   // for stderr
  std::string readOver;  // for stdout
};

class Batch {
 public:
  Batch(const std::vector<BatchItem>& items, const ConversionSettings& settings,
        const BatchOptions& options, Terminal& terminal)
      : items_(items), settings_(settings), options_(options), terminal_(terminal),
        outcomes_(items.size()) {}

  BatchResult Run() {
    int workers = std::clamp(options_.jobs, 1, static_cast<int>(std::max<std::size_t>(items_.size(), 1)));
    if (workers == 1) {
      Work();
    } else {
      std::vector<std::thread> threads;
      for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
      for (std::thread& thread : threads) thread.join();
    }
    terminal_.EraseProgress();
    BatchResult result;
    result.started = filesStarted_.load();
    for (const ItemOutcome& outcome : outcomes_) result.failed += outcome.failed ? 1 : 0;
    return result;
  }

 private:
  void Work() {
    auto cs = std::make_unique<ConversionState>();
    for (;;) {
      std::size_t index = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || next_ == items_.size()) return;
        index = next_++;
        filesStarted_.fetch_add(1);
        FlushLocked();
      }
      ItemOutcome outcome = Convert(items_[index], *cs);
      std::lock_guard<std::mutex> lock(mutex_);
      outcome.headerPrinted = outcomes_[index].headerPrinted;
      outcomes_[index] = std::move(outcome);
      if (outcomes_[index].failed && !options_.keepGoing) stopped_ = true;
      FlushLocked();
    }
  }

  ItemOutcome Convert(const BatchItem& item, ConversionState& cs) {
    ItemOutcome outcome;
    outcome.done = true;
    std::string failureHeading;
    if (options_.quiet) failureHeading = std::string(kProgramName) + ": " + item.source + ":\n";
    if (!item.refusal.empty()) {
      outcome.failed = true;
      outcome.errors = failureHeading + item.refusal + "\n";
      return outcome;
    }
    if (SameFile(item.source, item.target)) {
      outcome.failed = true;
      outcome.errors = std::string(kProgramName) + ": refusing to convert " + item.source + " into itself\n";
      return outcome;
    }
    if (options_.createTargetDirectories) CreateDirectoryOf(item.target);
    ConversionTerminalUi ui(terminal_, options_.countFiles ? &filesStarted_ : nullptr);
    BatchFiles files(writtenTargets_);
    cs.sourcePath = item.source;
    cs.targetPath = item.target;
    cs.ui = &ui;
    cs.files = &files;
    cs.modern.enabled = options_.modern;
    int converted = ConvertFile(cs, settings_);
    cs.ui = nullptr;
    cs.files = &SystemFiles();
    if (files.clash) {
      outcome.failed = true;
      outcome.errors = failureHeading + kProgramName + ": " + item.target +
                       " is already the target of another file; " + item.source + " is not converted\n";
      return outcome;
    }
    if (converted == 1) {
      if (!options_.quiet) {
        std::string readOver = ReadOverText(cs.readOver);
        if (!readOver.empty()) outcome.readOver = readOver + "\n";
      }
      return outcome;
    }
    outcome.failed = true;
    outcome.errors = failureHeading;
    for (const std::string& alert : ui.alerts) outcome.errors += alert + "\n";
    outcome.errors += FailureExplanation(cs);
    return outcome;
  }

  // Prints, in item order, the status line of every started item and the
  // results of the finished ones, up to the first unfinished item.
  void FlushLocked() {
    std::size_t started = static_cast<std::size_t>(filesStarted_.load());
    while (printed_ < started) {
      ItemOutcome& outcome = outcomes_[printed_];
      if (!outcome.headerPrinted) {
        outcome.headerPrinted = true;
        const BatchItem& item = items_[printed_];
        if (options_.statusLines && !options_.quiet) {
          terminal_.Out(ConvertingText(item.sourceShown, item.targetShown) + "\n");
        }
      }
      if (!outcome.done) return;
      if (!outcome.readOver.empty()) terminal_.Out(outcome.readOver);
      if (!outcome.errors.empty()) terminal_.Err(outcome.errors);
      ++printed_;
    }
  }

  const std::vector<BatchItem>& items_;
  const ConversionSettings& settings_;
  const BatchOptions& options_;
  Terminal& terminal_;

  std::mutex mutex_;
  std::vector<ItemOutcome> outcomes_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;
  bool stopped_ = false;
  std::atomic<int32_t> filesStarted_{0};
  WrittenTargets writtenTargets_;
};

}  // namespace

std::string ConvertingText(const std::string& sourceShown, const std::string& targetShown) {
  return "Converting \"" + sourceShown + "\" to \"" + targetShown + "\"...";
}

BatchResult RunBatch(const std::vector<BatchItem>& items, const ConversionSettings& settings,
                     const BatchOptions& options, Terminal& terminal) {
  return Batch(items, settings, options, terminal).Run();
}

}  // namespace dxfkrd::cli
