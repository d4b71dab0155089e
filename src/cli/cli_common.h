// Shared pieces of the command-line front end: the command table, argument
// helpers, the terminal's progress line and message output, and loading the
// settings a command runs with.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "base/file_messages.h"
#include "driver/convert_commands.h"
#include "driver/progress_counter.h"
#include "reader/conversion_state.h"
#include "reader/conversion_ui.h"
#include "settings/conversion_settings.h"
#include "settings/settings_file.h"

namespace dxfkrd::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a conversion or file operation failed
inline constexpr int kExitUsage = 2;   // a usage error, or unusable settings

inline constexpr char kProgramName[] = "dxfkrd";

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
  const char* usage;  // full help text
  // Whether the command makes temporary files or directories, and so needs
  // the signal watcher (which costs a thread at start-up) to remove them on
  // SIGINT, SIGTERM or SIGHUP; the others end at once, as the signal's
  // default action does.
  bool makesTemporaryFiles;
};

// Prints "dxfkrd: MESSAGE" and a hint to stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// True when args holds -h or --help before any "--".
bool WantsHelp(const std::vector<std::string>& args);

// One option of a command: a flag (flag set), or an option with a value
// given as "--name VALUE" or "--name=VALUE" (value set; valueName says what
// it is in the usage error: "a file", "a number").
struct CommandOption {
  const char* name;
  bool* flag = nullptr;
  std::string* value = nullptr;
  const char* valueName = "";
};

// Sorts a command's arguments into its options and its operands; "--" ends
// the options. Returns kExitOk, or kExitUsage after printing the usage error
// (an unknown option, an option without its value).
int ParseArguments(const std::string& command, const std::vector<std::string>& args,
                   std::initializer_list<CommandOption> options, std::vector<std::string>& operands);

// The terminal's progress line: the counter, then how far through the file
// the run is when its size is known: "3 / 12,345 lines, 37 %".
std::string ProgressLineText(int32_t files, int32_t lines, int64_t bytesRead, int64_t bytesTotal);

// What a failed conversion's status means, in words, one line each: the
// status's meaning, and for status 6 what the file's beginning shows (a
// binary DXF file, a byte-order mark, bytes that are no text). The first
// bytes are read from sourcePath, or taken from sourceStart when given
// (standard input cannot be read twice).
std::string FailureExplanation(uint16_t status, const std::string& sourcePath,
                               const std::string* sourceStart = nullptr);

// The value of --max-output: a number of bytes with an optional binary
// suffix (K, M, G, T, also written KiB, MiB, ... or KB, MB, ...; case
// ignored); "0" for no limit. False for anything else, or an overflow.
bool ParseByteSize(const std::string& text, uint64_t& bytes);

// "4 GiB", "100 MiB", "1500 bytes": the size in the largest unit that
// divides it.
std::string ByteSizeText(uint64_t bytes);

// The word as a shell reads it back: itself when it holds only characters
// no shell treats specially, else in single quotes.
std::string ShellQuoted(const std::string& word);

// "dxfkrd: PATH: REASON\n"
std::string ProblemLine(const std::string& path, const std::string& reason);

// Standard output and standard error of the command, shared by the threads
// of a batch, with the progress line on a terminal's standard error. The
// progress line is erased before any other output.
class Terminal {
 public:
  Terminal();

  // Prints text on stdout or stderr (flushed), erasing the progress line.
  void Out(const std::string& text);
  void Err(const std::string& text);

  // True, at most five times a second, when the progress line is to be
  // redrawn; never when standard error is not a terminal.
  bool TakeProgressTick();
  void DrawProgress(const std::string& text);
  void EraseProgress();

 private:
  void EraseLocked();

  std::mutex mutex_;
  bool progressEnabled_ = false;
  bool progressShown_ = false;
  std::atomic<int64_t> nextTickNs_{0};
};

// The convert commands on the terminal: status lines and read-over lines
// on stdout, failures on stderr, the progress line on a terminal's stderr.
class TerminalConvertUi : public ConvertCommandsUi {
 public:
  explicit TerminalConvertUi(Terminal& terminal) : terminal_(terminal) {}

  bool quiet = false;        // no status and read-over lines
  bool nameFailedFiles = false;  // a failure's report begins with its file's name (runs of several files)
  bool statusLines = true;   // "Converting ..." before each file
  bool keepGoing = false;    // the answer after a failure
  uint64_t maxOutput = kDefaultMaxKrdBytes;  // named when a file passes it
  bool readOverToStderr = false;  // the KRD file goes to standard output
  const std::string* sourceStart = nullptr;  // the first bytes of standard input as the source

  void ShowStatus(StatusKind kind, const std::string& text) override;
  bool TakeProgressTick() override { return terminal_.TakeProgressTick(); }
  void UpdateProgress(int32_t filesStarted, int32_t dxfLineCount, int64_t bytesRead,
                      int64_t bytesTotal) override;
  void FileFinished(const ConvertItem& item, const ConvertOutcome& outcome) override;
  bool ContinueAfterFailure(const ConvertItem&, const ConvertOutcome&) override { return keepGoing; }
  void FewerWorkers(int started, int asked) override;
  void RunEnded() override { terminal_.EraseProgress(); }

 private:
  Terminal& terminal_;
};

// File messages on standard error, with the path as the user gave it.
class TerminalFileMessages : public FileMessageUi {
 public:
  explicit TerminalFileMessages(Terminal& terminal) : terminal_(terminal) {}
  int ShowFileMessage(const std::string& path, int kind) override;

 private:
  Terminal& terminal_;
};

// Where the settings of a command come from: the file named with
// --settings, else the shared settings file.
struct SettingsSource {
  std::string path;       // empty: no location is known
  bool explicitly = false;  // named with --settings, and must exist
  bool named = false;       // named with --settings
  SettingsPlace place = SettingsPlace::kUnknown;  // of the shared file
};
SettingsSource ResolveSettingsSource(const std::string& settingsOption);

enum class CommandSettings { kLoaded, kDefaults, kUnusable };

// The settings a command runs with. A missing shared file gives the
// defaults silently; a missing file named with --settings, a file that
// cannot be read or is no regular file, and a faulty file, are reported on
// stderr (with what is wrong and how to replace it) and give kUnusable.
CommandSettings LoadCommandSettings(const SettingsSource& source, Terminal& terminal,
                                    ConversionSettings& settings);

}  // namespace dxfkrd::cli
