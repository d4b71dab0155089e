// Shared pieces of the command-line front end.
#include "cli/cli_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "conversion/conversion_status.h"
#include "conversion/dxf_reader.h"
#include "krd/cp1252.h"
#include "settings/settings_file.h"

namespace dxfkrd::cli {

namespace {

constexpr int64_t kProgressIntervalNs = 200'000'000;  // at most five redraws a second

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s %s--help' for more information.\n", kProgramName,
               message.c_str(), kProgramName, command.empty() ? "" : (command + " ").c_str());
  return kExitUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

int ParseArguments(const std::string& command, const std::vector<std::string>& args,
                   std::initializer_list<CommandOption> options, std::vector<std::string>& operands) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const CommandOption* option = nullptr;
    std::string value;
    bool hasValue = false;
    for (const CommandOption& candidate : options) {
      std::string name = candidate.name;
      if (arg == name) {
        option = &candidate;
      } else if (candidate.value != nullptr && arg.rfind(name + "=", 0) == 0) {
        option = &candidate;
        value = arg.substr(name.size() + 1);
        hasValue = true;
      }
      if (option != nullptr) break;
    }
    if (option == nullptr) return UsageError(command, "unknown option '" + arg + "'");
    if (option->flag != nullptr) {
      *option->flag = true;
      continue;
    }
    if (!hasValue && i + 1 < args.size()) {
      value = args[++i];
      hasValue = true;
    }
    if (!hasValue || value.empty()) {
      return UsageError(command, "option '" + std::string(option->name) + "' needs " + option->valueName);
    }
    *option->value = value;
  }
  return kExitOk;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string ProgressCounterText(int32_t files, int32_t lines) {
  if (lines <= 0) return {};
  char number[32];
  if (lines <= 999) {
    std::snprintf(number, sizeof number, "%d", lines);
  } else if (lines <= 999999) {
    std::snprintf(number, sizeof number, "%d,%03d", lines / 1000, lines % 1000);
  } else {
    std::snprintf(number, sizeof number, "%d,%03d,%03d", lines / 1000000, (lines / 1000) % 1000,
                  lines % 1000);
  }
  if (files <= 0) return number;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%d / ", files);
  return std::string(prefix) + number;
}

std::string FailureExplanation(const ConversionState& cs, const std::string* sourceStart) {
  static constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";
  static constexpr std::size_t kSentinelLength = sizeof kBinarySentinel - 1;
  std::string text = StatusDescription(cs.conversionStatus) + "\n";
  if (cs.conversionStatus != kStatusMalformedGroup) return text;
  std::string start;
  if (sourceStart != nullptr) {
    start = sourceStart->substr(0, kSentinelLength);
  } else {
    char bytes[kSentinelLength] = {};
    std::FILE* file = std::fopen(cs.sourcePath.c_str(), "rb");
    if (file == nullptr) return text;
    start.assign(bytes, std::fread(bytes, 1, sizeof bytes, file));
    std::fclose(file);
  }
  if (start == kBinarySentinel) {
    std::string name = sourceStart != nullptr ? "standard input" : cs.sourcePath;
    text += name + " is a binary DXF file; only ASCII DXF files can be converted\n";
  }
  return text;
}

std::string ReadOverText(const ReadOverCounts& counts) {
  std::vector<const ReadOverCounts::Entry*> entries;
  for (std::size_t i = 0; i < counts.kinds; ++i) entries.push_back(&counts.entries[i]);
  if (entries.empty() && counts.otherCount == 0) return {};
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return a->count > b->count; });
  std::string text = "read over:";
  const char* separator = " ";
  for (const auto* entry : entries) {
    text += separator + std::to_string(entry->count) + " " + Cp1252ToUtf8(entry->name.data());
    separator = ", ";
  }
  if (counts.otherCount > 0) {
    text += separator + std::to_string(counts.otherCount) + " of other kinds";
  }
  return text;
}

Terminal::Terminal() : progressEnabled_(::isatty(STDERR_FILENO) == 1) {}

void Terminal::Out(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void Terminal::Err(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

bool Terminal::TakeProgressTick() {
  if (!progressEnabled_) return false;
  int64_t now = NowNs();
  int64_t due = nextTickNs_.load(std::memory_order_relaxed);
  if (now < due) return false;
  return nextTickNs_.compare_exchange_strong(due, now + kProgressIntervalNs, std::memory_order_relaxed);
}

void Terminal::DrawProgress(int32_t files, int32_t lines) {
  if (!progressEnabled_) return;
  std::string text = ProgressCounterText(files, lines);
  std::lock_guard<std::mutex> lock(mutex_);
  if (text.empty()) {
    // Nothing to show yet (no line read): the tick is given back, so that
    // the first lines read show at once.
    EraseLocked();
    nextTickNs_.store(0, std::memory_order_relaxed);
    return;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void Terminal::EraseProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
}

void Terminal::EraseLocked() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void ConversionTerminalUi::UpdateProgress(int32_t dxfLineCount) {
  int32_t files = filesStarted_ == nullptr ? 0 : filesStarted_->load(std::memory_order_relaxed);
  terminal_.DrawProgress(files, dxfLineCount);
}

int ConversionTerminalUi::ShowAlert(const std::string& text, int button1, int button2, int button3,
                                    int defaultButtonPosition) {
  alerts.push_back(text);
  return ButtonAtPosition(button1, button2, button3, defaultButtonPosition);
}

int TerminalFileMessages::ShowFileMessage(const std::string& path, int kind) {
  std::string text = FileMessageText(kind, path);
  if (text.empty()) return kind;
  terminal_.Err(text + "\n");
  return FileMessageButtonsOf(kind).button1;
}

SettingsSource ResolveSettingsSource(const std::string& settingsOption) {
  if (!settingsOption.empty()) return {settingsOption, true};
  return {SettingsFilePath(), false};
}

CommandSettings LoadCommandSettings(const SettingsSource& source, Terminal& terminal,
                                    ConversionSettings& settings) {
  settings = DefaultSettings();
  if (source.path.empty()) return CommandSettings::kDefaults;
  switch (LoadSettingsFile(source.path, settings)) {
    case SettingsLoad::kLoaded: return CommandSettings::kLoaded;
    case SettingsLoad::kCannotOpen:
      if (!source.explicitly) return CommandSettings::kDefaults;
      terminal.Err(std::string(kProgramName) + ": the settings file " + source.path +
                   " cannot be opened\n");
      return CommandSettings::kUnusable;
    case SettingsLoad::kFaulty: {
      TerminalFileMessages messages(terminal);
      messages.ShowFileMessage(source.path, kFileIsFaulty);
      return CommandSettings::kUnusable;
    }
  }
  return CommandSettings::kUnusable;
}

}  // namespace dxfkrd::cli
