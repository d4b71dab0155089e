// The convert commands, one driver for the main window and the command
// line: the list of DXF files of a directory, the loop that converts one
// file or a list of files (on one or several workers), the status texts,
// and the question whether to go on after a failure, asked through the
// client. Each client shows the texts its own way: the window on its status
// line and in message boxes, the command line on its standard streams.
//
// Results are the same whatever the number of workers: files are reported
// in list order, a file's KRD file takes its name only when every file
// before it has been reported and the run goes on, and a run that ends
// after a failure keeps nothing of the files behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/path_operations.h"
#include "reader/conversion_state.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

// Status texts of the commands.
inline constexpr char kDefaultStatusText[] =
    "Press F2 to convert a single file, F3 to convert a complete directory.";
inline constexpr char kSelectSourceFileStatus[] = "Select the DXF file to be converted.";
inline constexpr char kSelectSourceFileTitle[] = "Select source file - DXF";
inline constexpr char kSelectTargetFileStatus[] = "Select the KRD file to created.";
inline constexpr char kSelectTargetFileTitle[] = "Select target file - KRD";
inline constexpr char kSelectSourceDirectoryStatus[] =
    "Select the directory containing the DXF files to be converted.";
inline constexpr char kSelectSourceDirectoryTitle[] = "Select source directory - DXF";
inline constexpr char kSelectTargetDirectoryStatus[] = "Select the directory receiving the created KRD files.";
inline constexpr char kSelectTargetDirectoryTitle[] = "Select target directory - KRD";
inline constexpr char kContinueQuestion[] = "\nContinue conversion\nwith next file?";
inline constexpr char kEditParametersTitle[] = "Edit parameters";

// "Converting \"A.DXF\" to \"A.KRD\"..."
std::string ConvertingText(const std::string& sourceShown, const std::string& targetShown);
// "Conversion complete. 1234 lines have been converted."
std::string FileCompleteText(int32_t dxfLineCount);
// "Conversion complete. 3 files have been converted."
std::string DirectoryCompleteText(int files);

// "read over: 12 HATCH, 3 MTEXT" for what a conversion read over without
// converting it, the kinds with the most first; empty when nothing was.
std::string ReadOverText(const ReadOverCounts& counts);

// One file of a run.
struct ConvertItem {
  std::string source;
  std::string target;
  std::string sourceShown;  // the names in the status text
  std::string targetShown;
  std::string refusal;      // when not empty: not converted, this is the failure
  bool isFile = true;       // false: a directory that could not be read (counted apart)
  std::optional<std::string> titlePath;  // the drawing's title from this path, not the source's
};

// What became of one item.
struct ConvertOutcome {
  bool failed = false;
  bool stopped = false;       // the run was stopped before the item was done
  uint16_t status = 0;        // the conversion's status (0 for a refusal)
  int32_t dxfLineCount = 0;   // lines read
  std::vector<std::string> alerts;  // the error boxes of the conversion, in order
  std::string detail;         // what exactly the status stands for, when it says more
  std::string refusal;        // why the item was not converted at all
  std::string problemPath;    // the file a system call failed on, and why
  std::string problemReason;
  ReadOverCounts readOver;    // what was read over, after a success
  // In the default reading mode, for a drawing that failed or had entities
  // read over: its $ACADVER text when its header names Release 13 or later
  // (the rules for later releases would read it), else empty.
  std::string laterRelease;
};

enum class StatusKind {
  kConverting,         // before each file
  kFileComplete,       // after a single file
  kDirectoryComplete,  // after a list of files
};

// The client of the driver. With one worker every call comes from the
// thread that runs the command. With several, ShowStatus, FileFinished and
// ContinueAfterFailure are made one at a time and in list order, from any
// worker; TakeProgressTick and UpdateProgress from any worker at any time.
class ConvertCommandsUi {
 public:
  virtual ~ConvertCommandsUi() = default;

  virtual void ShowStatus(StatusKind kind, const std::string& text) { (void)kind, (void)text; }

  // The progress counter: files started in a list run (0 for a single
  // file), lines read, and how far through the file (bytes read of its
  // size; size -1 when it is not known).
  virtual bool TakeProgressTick() { return false; }
  virtual void UpdateProgress(int32_t filesStarted, int32_t dxfLineCount, int64_t bytesRead,
                              int64_t bytesTotal) {
    (void)filesStarted, (void)dxfLineCount, (void)bytesRead, (void)bytesTotal;
  }

  // Around each conversion (the window's wait cursor).
  virtual void ConversionStarting() {}
  virtual void ConversionEnded() {}

  // An item has been converted or has failed.
  virtual void FileFinished(const ConvertItem& item, const ConvertOutcome& outcome) {
    (void)item, (void)outcome;
  }

  // After a failed item of a list run: true to go on with the next one.
  // The window asks kContinueQuestion; not asked with continueAlways.
  virtual bool ContinueAfterFailure(const ConvertItem& item, const ConvertOutcome& outcome) {
    (void)item, (void)outcome;
    return false;
  }

  // A run on several workers got only `started` of the `asked` threads
  // (one at least: the caller's own); it goes on with those.
  virtual void FewerWorkers(int started, int asked) { (void)started, (void)asked; }

  // At the end of a run (the window's beep).
  virtual void RunEnded() {}
};

struct ConvertRunOptions {
  int jobs = 1;                   // files converted at once
  bool continueAlways = false;    // every item is tried; no question is asked
  bool countFiles = true;         // the counter shows the files started
  bool createTargetDirectories = false;  // make the directory of each target as needed
  // Set from outside (a signal, the window closing): every conversion stops,
  // leaving nothing behind, and no further item starts.
  const std::atomic<bool>* stop = nullptr;
  // The limit of each KRD file's size in bytes, 0 for none.
  uint64_t maxKrdBytes = kDefaultMaxKrdBytes;
  // The files the conversions go through (nullptr: the system's).
  FileLayer* files = nullptr;
  bool modern = false;  // the reading mode for Release 13 and later (--modern)
};

struct ConvertRunResult {
  int started = 0;       // files reported, the failed ones included
  int failed = 0;        // failed files
  int directoriesFailed = 0;  // directories that could not be read
  bool stopped = false;  // ended by the stop flag
};

// Converts the items in order. Reports each item through ui in list order,
// and after a failure asks ui whether to go on (unless continueAlways); a
// "no" ends the run: no further item starts, and what the others wrote is
// discarded. Ends with RunEnded and the status kDirectoryComplete.
ConvertRunResult ConvertFiles(const std::vector<ConvertItem>& items, const ConversionSettings& settings,
                              const ConvertRunOptions& options, ConvertCommandsUi& ui);

// Converts one file: the status kConverting, the conversion, the item's
// report, RunEnded, and the status kFileComplete with the lines read (also
// after a failure). Returns the outcome.
ConvertOutcome ConvertSingleFile(const ConvertItem& item, const ConversionSettings& settings,
                                 const ConvertRunOptions& options, ConvertCommandsUi& ui);

// Creates the directory and its parents as needed (permissions as for any
// new directory). False, with errno set, when it is not there afterwards.
bool MakeDirectories(const std::string& directory);

// The DXF files of a directory.
struct DirectoryListingRequest {
  std::string sourceDirectory;
  std::string targetDirectory;
  bool recursive = false;        // subdirectories too (not hidden ones, not through links)
  PathCase shownCase = PathCase::kKeep;  // the names in the status texts
};

struct DirectoryListing {
  std::vector<ConvertItem> items;
  std::vector<std::string> notices;  // what was left out on purpose, and why
  std::string error;                 // the source directory itself cannot be read
};

// Lists the normal files of the source directory whose names end in ".dxf"
// in any case (hidden ones left out) in name order, each with its target:
// the target directory with the same relative path and the extension
// replaced by "krd". With recursive, each subdirectory follows, in name
// order; one that cannot be read becomes a failing item in its place, and
// the target directory, when it lies in the source tree, is left out with a
// notice. Two files that would write one target: the second is refused.
DirectoryListing ListDirectory(const DirectoryListingRequest& request);

}  // namespace dxfkrd
