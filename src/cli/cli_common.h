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

#include "conversion/conversion_state.h"
#include "conversion/conversion_ui.h"
#include "settings/conversion_settings.h"
#include "settings/file_messages.h"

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

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// The counter of DXF lines read, as the main window shows it: "12,345",
// with "3 / " in front when files > 0; empty when lines <= 0.
std::string ProgressCounterText(int32_t files, int32_t lines);

// What a failed conversion's status means, in words, one line each: the
// status's meaning, and for a binary DXF file a hint that only the ASCII
// form is read. The source's first bytes are read from cs.sourcePath, or
// taken from sourceStart when given (standard input cannot be read twice).
std::string FailureExplanation(const ConversionState& cs, const std::string* sourceStart = nullptr);

// "read over: 12 MTEXT, 3 LWPOLYLINE" (most frequent first), or empty when
// nothing was read over.
std::string ReadOverText(const ReadOverCounts& counts);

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
  void DrawProgress(int32_t files, int32_t lines);
  void EraseProgress();

 private:
  void EraseLocked();

  std::mutex mutex_;
  bool progressEnabled_ = false;
  bool progressShown_ = false;
  std::atomic<int64_t> nextTickNs_{0};
};

// The user interface of one conversion: progress goes to the terminal,
// error boxes are collected (in a batch they are printed in file order).
class ConversionTerminalUi : public ConversionUi {
 public:
  ConversionTerminalUi(Terminal& terminal, const std::atomic<int32_t>* filesStarted)
      : terminal_(terminal), filesStarted_(filesStarted) {}

  bool TakeProgressTick() override { return terminal_.TakeProgressTick(); }
  void UpdateProgress(int32_t dxfLineCount) override;
  int ShowAlert(const std::string& text, int button1, int button2, int button3,
                int defaultButtonPosition) override;

  std::vector<std::string> alerts;

 private:
  Terminal& terminal_;
  const std::atomic<int32_t>* filesStarted_;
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
  bool explicitly = false;  // named with --settings
};
SettingsSource ResolveSettingsSource(const std::string& settingsOption);

enum class CommandSettings { kLoaded, kDefaults, kUnusable };

// The settings a command runs with. A missing shared file gives the
// defaults silently; a missing file named with --settings, and a faulty
// file, are reported on stderr and give kUnusable.
CommandSettings LoadCommandSettings(const SettingsSource& source, Terminal& terminal,
                                    ConversionSettings& settings);

}  // namespace dxfkrd::cli
