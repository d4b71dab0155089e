// The convert commands' driver: directory listing, the conversion loop on
// one or several workers, and the per-file reports in list order.
#include "driver/convert_commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "base/thread_start.h"
#include "conversion/conversion_run.h"
#include "driver/drawing_release.h"
#include "reader/conversion_status.h"

namespace dxfkrd {

namespace {

constexpr mode_t kNewDirectoryMode = 0777;  // less the umask

std::string WithSlash(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// Creates the directory of path and its parents as needed.
void CreateDirectoryOf(const std::string& path) {
  std::string directory = SplitPath(path, PathCase::kKeep).directory;
  if (!directory.empty()) MakeDirectories(directory);
}

// Where the KRD files of a run go, and when one may take its name. Renames
// are checked and done one at a time: a file that this run wrote before is
// never replaced (two names can be one file: names that differ only in case
// on a file system that ignores case, a link in the target tree).
class TargetGate {
 public:
  virtual ~TargetGate() = default;
  // Waits until the item may take its name; false when it must not (the run
  // ended before it, or a stop was asked).
  virtual bool MayRename(std::size_t index) = 0;

  // Renames item index's file into place; clash (with the item that wrote
  // that file in clashWith) when this run wrote it before.
  bool Rename(const std::string& from, const std::string& to, std::size_t index, bool& clash,
              std::size_t& clashWith) {
    std::lock_guard<std::mutex> lock(renameMutex_);
    struct stat st;
    auto earlier = ::stat(to.c_str(), &st) == 0 ? written_.find({st.st_dev, st.st_ino}) : written_.end();
    clash = earlier != written_.end();
    if (clash) clashWith = earlier->second;
    if (clash || !SystemFiles().Rename(from, to)) return false;
    if (::stat(to.c_str(), &st) == 0) written_.emplace(std::make_pair(st.st_dev, st.st_ino), index);
    return true;
  }

  // The source of item index, to name it.
  virtual const std::string& SourceOf(std::size_t index) const = 0;

 private:
  std::mutex renameMutex_;
  std::map<std::pair<dev_t, ino_t>, std::size_t> written_;  // the files written, and by which item
};

// The system's files for one item: the final rename waits for the item's
// turn and is refused once the run is stopped, and the first failed call is
// kept with the system's reason for the report.
class ItemFiles final : public FileLayerFilter {
 public:
  ItemFiles(FileLayer& inner, TargetGate* gate, std::size_t index, const std::atomic<bool>* stop)
      : FileLayerFilter(inner),
        gate_(gate),
        index_(index),
        stop_(stop),
        buffered_(inner.WantsBufferedWrites()),
        readsWhileWriting_(inner.ReadsWhileWriting()),
        readsWholeRequests_(inner.ReadsWholeRequests()) {}

  bool clash = false;
  std::size_t clashWith = 0;  // with clash: the item that wrote the target before
  bool withdrawn = false;  // stopped, or the run ended before this item
  // Counted by the thread that reads, which may not be the run's.
  std::atomic<int64_t> bytesRead{0};
  int64_t bytesTotal = -1;
  std::string problemPath;
  std::string problemReason;

  FileHandle OpenRead(const std::string& path) override {
    FileHandle file = inner().OpenRead(path);
    if (file == kNoFile) {
      Problem(path, FileProblemText(path, errno));
      return file;
    }
    if (source_ == kNoFile) {
      source_ = file;
      struct stat st;
      if (::fstat(file, &st) == 0) bytesTotal = st.st_size;  // the file opened, also standard input
    }
    return file;
  }

  FileHandle CreateUnique(const std::string& directory, const std::string& stem, const std::string& modelPath,
                          std::string& pathOut) override {
    FileHandle file = inner().CreateUnique(directory, stem, modelPath, pathOut);
    if (file == kNoFile) Problem(directory.empty() ? "." : directory, std::strerror(errno));
    return file;
  }

  long Read(FileHandle file, void* buffer, std::size_t n) override {
    long got = inner().Read(file, buffer, n);
    if (got > 0 && file == source_) bytesRead.fetch_add(got, std::memory_order_relaxed);
    return got;
  }

  long ReadScattered(FileHandle file, uint8_t* const* buffers, std::size_t count, std::size_t size) override {
    long got = inner().ReadScattered(file, buffers, count, size);
    if (got > 0 && file == source_) bytesRead.fetch_add(got, std::memory_order_relaxed);
    return got;
  }

  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    long put = inner().Write(file, buffer, n);
    if (put != static_cast<long>(n)) Problem(target_, std::strerror(errno));
    return put;
  }

  long WriteGathered(FileHandle file, const WritePiece* pieces, std::size_t count) override {
    long put = inner().WriteGathered(file, pieces, count);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += pieces[i].size;
    if (put != static_cast<long>(sum)) Problem(target_, std::strerror(errno));
    return put;
  }

  bool CanReplace(const std::string& path) override {
    target_ = path;
    if (inner().CanReplace(path)) return true;
    Problem(path, FileProblemText(path, errno == 0 ? EACCES : errno));
    return false;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    bool stopped = stop_ != nullptr && stop_->load(std::memory_order_relaxed);
    if (stopped || (gate_ != nullptr && !gate_->MayRename(index_))) {
      withdrawn = true;
      return false;
    }
    bool renamed = gate_ != nullptr ? gate_->Rename(from, to, index_, clash, clashWith) : inner().Rename(from, to);
    if (!renamed && !clash) Problem(to, std::strerror(errno));
    return renamed;
  }

  bool WantsBufferedWrites() const override { return buffered_; }
  // Read touches bytesRead alone, and that is atomic.
  bool ReadsWhileWriting() const override { return readsWhileWriting_; }
  bool ReadsWholeRequests() const override { return readsWholeRequests_; }

 private:
  void Problem(const std::string& path, const std::string& reason) {
    if (!problemPath.empty() || withdrawn) return;
    problemPath = path;
    problemReason = reason;
  }

  TargetGate* gate_;
  std::size_t index_;
  const std::atomic<bool>* stop_;
  bool buffered_;
  bool readsWhileWriting_;
  bool readsWholeRequests_;
  FileHandle source_ = kNoFile;
  std::string target_;
};

// The conversion's own user interface for one item: progress to the
// client, error boxes kept for the item's report.
class ItemUi final : public ConversionUi {
 public:
  ItemUi(ConvertCommandsUi& client, const ItemFiles& files, const std::atomic<int32_t>* filesStarted,
         const std::atomic<bool>* ended)
      : client_(client), files_(files), filesStarted_(filesStarted), ended_(ended) {}

  bool TakeProgressTick() override { return client_.TakeProgressTick(); }
  void UpdateProgress(int32_t dxfLineCount) override {
    int32_t files = filesStarted_ == nullptr ? 0 : filesStarted_->load(std::memory_order_relaxed);
    client_.UpdateProgress(files, dxfLineCount, files_.bytesRead.load(std::memory_order_relaxed), files_.bytesTotal);
  }
  bool StopRequested() override { return ended_ != nullptr && ended_->load(std::memory_order_relaxed); }
  int ShowAlert(const std::string& text, int button1, int button2, int button3,
                int defaultButtonPosition) override {
    alerts.push_back(text);
    return ButtonAtPosition(button1, button2, button3, defaultButtonPosition);
  }

  std::vector<std::string> alerts;

 private:
  ConvertCommandsUi& client_;
  const ItemFiles& files_;
  const std::atomic<int32_t>* filesStarted_;
  const std::atomic<bool>* ended_;  // the run ended before this item: stop
};

// ConvertFile, with a conversion that runs out of memory (the system's
// limit on the address space, say) ended as a failure of its own: its files
// are closed and removed, and -1 returned. Nothing else in a conversion
// throws.
int ConvertFileWithinMemory(ConversionState& cs, const ConversionSettings& settings) noexcept {
  cs.krdWorkingPath.clear();
  cs.blockFilePath.clear();
  try {
    return ConvertFile(cs, settings);
  } catch (const std::bad_alloc&) {
    CloseConversionFiles(cs);
    if (!cs.blockFilePath.empty()) cs.files->Remove(cs.blockFilePath);
    if (!cs.krdWorkingPath.empty()) cs.files->Remove(cs.krdWorkingPath);
    cs.blockFilePath.clear();
    cs.krdWorkingPath.clear();
    return -1;
  }
}

// Converts one item into its outcome; withdrawn tells that the item was
// stopped or discarded and must not be reported.
ConvertOutcome ConvertItemOnce(const ConvertItem& item, std::size_t index, const ConversionSettings& settings,
                               const ConvertRunOptions& options, ConvertCommandsUi& ui, TargetGate* gate,
                               const std::atomic<bool>* ended, const std::atomic<int32_t>* filesStarted,
                               ConversionState& cs, bool& withdrawn) {
  ConvertOutcome outcome;
  withdrawn = false;
  if (!item.refusal.empty()) {
    outcome.failed = true;
    outcome.refusal = item.refusal;
    return outcome;
  }
  FileLayer& inner = options.files != nullptr ? *options.files : SystemFiles();
  if (inner.IsSameFile(item.source, item.target)) {
    outcome.failed = true;
    outcome.refusal = "refusing to convert " + item.source + " into itself";
    return outcome;
  }
  if (options.createTargetDirectories) CreateDirectoryOf(item.target);
  ItemFiles files(inner, gate, index, options.stop);
  ItemUi itemUi(ui, files, filesStarted, ended);
  cs.sourcePath = item.source;
  cs.targetPath = item.target;
  cs.titlePath = item.titlePath;
  cs.ui = &itemUi;
  cs.files = &files;
  cs.stopSignal = options.stop;
  cs.maxKrdBytes = options.maxKrdBytes;
  cs.modern.enabled = options.modern;
  // Files converted side by side use the cores already: each in one pass.
  cs.entityWorkers.threads = options.jobs > 1 ? 1 : 0;
  cs.modern.unitsFromDrawing = options.modern && options.unitsFromDrawing;
  ui.ConversionStarting();
  int converted = ConvertFileWithinMemory(cs, settings);
  ui.ConversionEnded();
  cs.ui = nullptr;
  cs.files = &SystemFiles();
  outcome.status = cs.conversionStatus;
  outcome.dxfLineCount = cs.dxfLineCount;
  if (converted < 0) {
    outcome.failed = true;
    outcome.refusal = "not enough memory to convert " + item.source;
    return outcome;
  }
  if (files.withdrawn || cs.conversionStatus == kStatusStopped) {
    withdrawn = true;
    return outcome;
  }
  if (files.clash) {
    outcome.failed = true;
    outcome.refusal = item.target + " is already the target of " + gate->SourceOf(files.clashWith) + "; " +
                      item.source + " is not converted";
    return outcome;
  }
  bool readOver = cs.readOver.kinds > 0 || cs.readOver.otherCount > 0;
  if (!options.modern && (converted != 1 || readOver)) outcome.laterRelease = LaterReleaseOf(item.source);
  if (converted == 1) {
    outcome.readOver = cs.readOver;
    return outcome;
  }
  outcome.failed = true;
  outcome.alerts = std::move(itemUi.alerts);
  outcome.detail = cs.statusDetail;
  outcome.problemPath = files.problemPath;
  outcome.problemReason = files.problemReason;
  return outcome;
}

// What one item's conversion leaves for the report.
struct ItemState {
  bool statusShown = false;
  bool done = false;
  bool withdrawn = false;
  ConvertOutcome outcome;
};

class Batch final : public TargetGate {
 public:
  Batch(const std::vector<ConvertItem>& items, const ConversionSettings& settings,
        const ConvertRunOptions& options, ConvertCommandsUi& ui)
      : items_(items), settings_(settings), options_(options), ui_(ui), states_(items.size()) {}

  ConvertRunResult Run() {
    int workers = std::clamp(options_.jobs, 1, static_cast<int>(std::max<std::size_t>(items_.size(), 1)));
    // The calling thread is one of the workers, so that the run goes on
    // when the system gives fewer threads than asked, or none.
    std::vector<std::thread> threads(static_cast<std::size_t>(workers - 1));
    int started = 1;
    if (workers > 1) ShareHeapUnderAddressLimit();
    {
      AddressSpaceReserve headroom;
      while (headroom.held() && started < workers && TryStartThread(threads[started - 1], [this] { Work(); })) {
        ++started;
      }
    }
    if (started < workers) ui_.FewerWorkers(started, workers);
    Work();
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
    FailUnstartedItems();
    result_.stopped = options_.stop != nullptr && options_.stop->load();
    ui_.RunEnded();
    if (!result_.stopped) ui_.ShowStatus(StatusKind::kDirectoryComplete, DirectoryCompleteText(result_.started));
    return result_;
  }

  const std::string& SourceOf(std::size_t index) const override { return items_[index].source; }

  bool MayRename(std::size_t index) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (options_.continueAlways) return !ended_.load();
    turn_.wait(lock, [&] { return reported_ >= index || ended_.load() || Stopped(); });
    return reported_ >= index && !ended_.load() && !Stopped();
  }

 private:
  bool Stopped() const { return options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed); }

  // Items that no worker took, since none had the memory for its state:
  // each fails, reported in list order as any other.
  void FailUnstartedItems() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_.load() || Stopped()) return;
    for (; next_ < items_.size(); ++next_) {
      ItemState& state = states_[next_];
      state.outcome.failed = true;
      state.outcome.refusal = "not enough memory to convert " + items_[next_].source;
      state.done = true;
    }
    ReportLocked();
  }

  // One worker; one that cannot get the memory for its state leaves the
  // items to the others (the calling thread's gets its state first).
  void Work() {
    std::unique_ptr<ConversionState> cs(new (std::nothrow) ConversionState());
    if (cs == nullptr) return;
    for (;;) {
      std::size_t index = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_.load() || Stopped() || next_ == items_.size()) return;
        index = next_++;
        filesStarted_.fetch_add(1);
        ReportLocked();
      }
      bool withdrawn = false;
      ConvertOutcome outcome = ConvertItemOnce(items_[index], index, settings_, options_, ui_, this, &ended_,
                                               options_.countFiles ? &filesStarted_ : nullptr, *cs, withdrawn);
      std::lock_guard<std::mutex> lock(mutex_);
      ItemState& state = states_[index];
      state.outcome = std::move(outcome);
      state.withdrawn = withdrawn;
      state.done = true;
      ReportLocked();
    }
  }

  // Reports, in list order, the status of every started item and the
  // outcome of the finished ones, up to the first unfinished item; asks
  // after each failure whether to go on.
  void ReportLocked() {
    std::size_t started = next_;
    while (reported_ < started && !ended_.load()) {
      ItemState& state = states_[reported_];
      const ConvertItem& item = items_[reported_];
      if (!state.statusShown) {
        state.statusShown = true;
        if (item.isFile) ui_.ShowStatus(StatusKind::kConverting, ConvertingText(item.sourceShown, item.targetShown));
      }
      if (!state.done) break;
      if (state.withdrawn) {
        // Stopped from outside: nothing more is reported.
        ended_.store(true);
        break;
      }
      ui_.FileFinished(item, state.outcome);
      if (item.isFile) ++result_.started;
      if (state.outcome.failed) {
        if (item.isFile) ++result_.failed;
        if (!item.isFile) ++result_.directoriesFailed;
        if (!options_.continueAlways && !ui_.ContinueAfterFailure(item, state.outcome)) ended_.store(true);
      }
      ++reported_;
    }
    turn_.notify_all();
  }

  const std::vector<ConvertItem>& items_;
  const ConversionSettings& settings_;
  const ConvertRunOptions& options_;
  ConvertCommandsUi& ui_;

  std::mutex mutex_;
  std::condition_variable turn_;
  std::vector<ItemState> states_;
  std::size_t next_ = 0;
  std::size_t reported_ = 0;
  std::atomic<bool> ended_{false};
  std::atomic<int32_t> filesStarted_{0};
  ConvertRunResult result_;
};

struct Walk {
  const DirectoryListingRequest& request;
  DirectoryListing& listing;
  bool targetKnown = false;
  dev_t targetDevice = 0;
  ino_t targetInode = 0;
  std::map<std::string, std::string> targets;  // each target, and the source that takes it
};

std::string Shown(const std::string& name, PathCase shownCase) {
  return shownCase == PathCase::kUpper ? ToUpperForDisplay(name)
         : shownCase == PathCase::kLower ? ToLowerForDisplay(name)
                                         : name;
}

// Adds the DXF files of the source directory's `relative` subdirectory,
// then, when recursive, walks its subdirectories. False when the directory
// cannot be read.
bool WalkDirectory(Walk& walk, const std::string& relative, int& savedErrno) {
  std::string directory = WithSlash(walk.request.sourceDirectory) + relative;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    savedErrno = errno;
    return false;
  }
  // Names with their kind as the directory tells it (without a stat, which
  // can fail where the directory entry is plain).
  std::vector<std::pair<std::string, unsigned char>> names;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    names.emplace_back(entry->d_name, entry->d_type);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  std::vector<std::string> subdirectories;
  for (const auto& [name, type] : names) {
    std::string path = WithSlash(directory) + name;
    struct stat st;
    bool isDirectory = type == DT_DIR || (type == DT_UNKNOWN && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    // A *.dxf name whose kind cannot be asked is tried all the same: its
    // conversion then says why it fails.
    // A link that leads nowhere (ENOENT, ELOOP) is no drawing.
    bool statOk = ::stat(path.c_str(), &st) == 0;
    bool statFailed = !statOk && errno != ENOENT && errno != ELOOP;
    if (HasExtensionIgnoringCase(name, "dxf") && !isDirectory && (statFailed || (statOk && S_ISREG(st.st_mode)))) {
      ConvertItem item;
      item.source = path;
      std::string targetName = ReplaceExtension(name, "krd");
      item.target = WithSlash(walk.request.targetDirectory) + relative + targetName;
      item.sourceShown = Shown(relative + name, walk.request.shownCase);
      item.targetShown = Shown(relative + targetName, walk.request.shownCase);
      auto [taken, isNew] = walk.targets.emplace(item.target, path);
      if (!isNew) {
        item.refusal = item.target + " is already the target of " + taken->second + "; " + path + " is not converted";
      }
      walk.listing.items.push_back(item);
      continue;
    }
    if (walk.request.recursive && isDirectory) {
      if (walk.targetKnown && statOk && st.st_dev == walk.targetDevice &&
          st.st_ino == walk.targetInode) {
        walk.listing.notices.push_back(path + " is the target directory; it is not converted into itself");
        continue;
      }
      subdirectories.push_back(name);
    }
  }
  for (const std::string& name : subdirectories) {
    int subdirectoryErrno = 0;
    if (!WalkDirectory(walk, relative + name + "/", subdirectoryErrno)) {
      ConvertItem item;
      item.source = WithSlash(directory) + name;
      item.isFile = false;
      item.refusal = "cannot read the directory " + item.source + ": " + std::strerror(subdirectoryErrno);
      walk.listing.items.push_back(item);
    }
  }
  return true;
}

}  // namespace

namespace {

// The notes of the reading for later releases, each after "; ".
std::string LaterReleaseNotes(const ReadOverCounts& counts) {
  std::string notes;
  if (counts.paperSpaceConverted) notes += "; paper space converted: the model space is empty";
  if (counts.paperSpaceLeftOut > 0) {
    notes += "; " + std::to_string(counts.paperSpaceLeftOut) +
             (counts.paperSpaceLeftOut == 1 ? " paper-space entity left out" : " paper-space entities left out");
  }
  if (counts.drawingUnit != nullptr) notes += std::string("; drawing unit: ") + counts.drawingUnit + " ($INSUNITS)";
  if (counts.unmappedCharacters > 0) {
    notes += "; " + std::to_string(counts.unmappedCharacters) + " characters outside code page 1252 written as \"?\"";
  }
  return notes;
}

}  // namespace

std::string ReadOverText(const ReadOverCounts& counts) {
  std::vector<const ReadOverCounts::Entry*> entries;
  for (std::size_t i = 0; i < counts.kinds; ++i) entries.push_back(&counts.entries[i]);
  const std::string notes = LaterReleaseNotes(counts);
  if (entries.empty() && counts.otherCount == 0) return notes.empty() ? notes : notes.substr(2);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return a->count > b->count; });
  std::string text = "read over:";
  const char* separator = " ";
  for (const auto* entry : entries) {
    text += separator + std::to_string(entry->count) + " " + EscapeControlCharacters(Cp1252ToUtf8(entry->name.data()));
    separator = ", ";
  }
  if (counts.otherCount > 0) {
    text += separator + std::to_string(counts.otherCount) + " of other kinds";
  }
  return text + notes;
}

std::string ConvertingText(const std::string& sourceShown, const std::string& targetShown) {
  return "Converting \"" + sourceShown + "\" to \"" + targetShown + "\"...";
}

std::string FileCompleteText(int32_t dxfLineCount) {
  char text[96];
  std::snprintf(text, sizeof text, "Conversion complete. %ld lines have been converted.",
                static_cast<long>(dxfLineCount));
  return text;
}

std::string DirectoryCompleteText(int files) {
  char text[96];
  std::snprintf(text, sizeof text, "Conversion complete. %d files have been converted.", files);
  return text;
}

bool MakeDirectories(const std::string& directory) {
  if (directory.empty()) return false;
  std::string path = WithSlash(directory);
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    if (::mkdir(path.substr(0, at).c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

ConvertRunResult ConvertFiles(const std::vector<ConvertItem>& items, const ConversionSettings& settings,
                              const ConvertRunOptions& options, ConvertCommandsUi& ui) {
  return Batch(items, settings, options, ui).Run();
}

ConvertOutcome ConvertSingleFile(const ConvertItem& item, const ConversionSettings& settings,
                                 const ConvertRunOptions& options, ConvertCommandsUi& ui) {
  ui.ShowStatus(StatusKind::kConverting, ConvertingText(item.sourceShown, item.targetShown));
  auto cs = std::make_unique<ConversionState>();
  bool withdrawn = false;
  ConvertOutcome outcome =
      ConvertItemOnce(item, 0, settings, options, ui, nullptr, nullptr, nullptr, *cs, withdrawn);
  if (withdrawn) {
    outcome.stopped = true;
    ui.RunEnded();
    return outcome;
  }
  ui.FileFinished(item, outcome);
  ui.RunEnded();
  ui.ShowStatus(StatusKind::kFileComplete, FileCompleteText(outcome.dxfLineCount));
  return outcome;
}

DirectoryListing ListDirectory(const DirectoryListingRequest& request) {
  DirectoryListing listing;
  Walk walk{request, listing, false, 0, 0, {}};
  struct stat target;
  if (::stat(request.targetDirectory.c_str(), &target) == 0) {
    walk.targetKnown = true;
    walk.targetDevice = target.st_dev;
    walk.targetInode = target.st_ino;
  }
  int savedErrno = 0;
  if (!WalkDirectory(walk, "", savedErrno)) {
    listing.error = "cannot read the directory " + request.sourceDirectory + ": " + std::strerror(savedErrno);
  }
  return listing;
}

}  // namespace dxfkrd
