// Shared pieces of the command-line front end.
#include "cli/cli_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "cli/cli_process.h"
#include "cli/cli_streams.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "settings/settings_file.h"

namespace dxfkrd::cli {

namespace {

constexpr int64_t kProgressIntervalNs = 200'000'000;  // at most five redraws a second
constexpr std::size_t kTextSniffSize = kKeptInputStart;  // bytes looked at to tell text from binary
constexpr int kPercent = 100;

// The steady clock does not jump when the system's time of day is set, so the progress interval
// keeps its length.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The exit code is returned so that a caller can pass it straight on. An empty command leaves its
// word out of the hint, which then points to the program's general help.
int UsageError(const std::string& command, const std::string& message) {
  // The message may quote an argument: no control character of it reaches
  // the terminal.
  std::fprintf(stderr, "%s: %s\nTry '%s %s--help' for more information.\n", kProgramName,
               EscapeControlCharacters(message).c_str(), kProgramName, command.empty() ? "" : (command + " ").c_str());
  return kExitUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Words behind "--" are operands, so a file that is really named --help can still be given.
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

// Results go through the pointers in each option: flag for a switch, value for an option with a
// text. Options are stored as they are met, so those before a faulty one are already set when the
// usage exit code comes back. Operands are appended in their order, and options may stand between
// them.
int ParseArguments(const std::string& command, const std::vector<std::string>& args,
                   std::initializer_list<CommandOption> options, std::vector<std::string>& operands) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word are shorter than two characters and therefore count as
    // operands.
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
        // An option matches by its exact name or, if it takes a value, by its name with "=" behind
        // it. The "=" is part of the comparison, so --jobsx=3 does not match --jobs. A switch
        // written with "=" matches nothing and is reported as unknown.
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
    // The next word is taken as the value even if it begins with a dash. "--name=" has already set
    // hasValue, so it does not swallow the next word but ends in the usage error for an empty
    // value.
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

std::string ProgressLineText(int32_t files, int32_t lines, int64_t bytesRead, int64_t bytesTotal) {
  std::string text = ProgressCounterText(files, lines);
  if (text.empty()) return text;
  text += lines == 1 ? " line" : " lines";
  // An unknown total of 0 leaves the percentage out, which also avoids a division by zero. The
  // bytes read are capped at the total, so the figure stops at 100; 50 of 200 bytes give 50 * 100
  // / 200 = 25.
  if (bytesTotal > 0) {
    int64_t percent = std::min<int64_t>(bytesRead, bytesTotal) * kPercent / bytesTotal;
    text += ", " + std::to_string(percent) + " %";
  }
  return text;
}

// Adds to the status text a likely cause found in the first bytes of the input. A non-null
// sourceStart holds the start of standard input, so no file is opened in that case; otherwise the
// file is opened again, and if that fails the plain status text has to do.
std::string FailureExplanation(uint16_t status, const std::string& sourcePath, const std::string* sourceStart) {
  static constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";
  static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  std::string text = StatusDescription(status) + "\n";
  // Only a malformed group can come from input of the wrong kind, so other statuses do without the
  // look at the bytes.
  if (status != kStatusMalformedGroup) return text;
  unsigned char start[kTextSniffSize] = {};
  std::size_t got = 0;
  if (sourceStart != nullptr) {
    got = std::min(sourceStart->size(), sizeof start);
    std::memcpy(start, sourceStart->data(), got);
  } else {
    std::FILE* file = std::fopen(sourcePath.c_str(), "rb");
    if (file == nullptr) return text;
    got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
  }
  const std::string shown = sourceStart != nullptr ? "standard input" : EscapeControlCharacters(sourcePath);
  // The test of got keeps a short input from being compared against the zeros that fill the rest
  // of the buffer.
  auto startsWith = [&](const void* bytes, std::size_t n) { return got >= n && std::memcmp(start, bytes, n) == 0; };
  // The sentinel is tested before the search for control characters, since a binary DXF file would
  // also fail that one and get the less exact message. The subtracted 1 leaves out the terminating
  // zero of the literal.
  if (startsWith(kBinarySentinel, sizeof kBinarySentinel - 1)) {
    return text + shown + " is a binary DXF file; only ASCII DXF files can be converted\n";
  }
  if (startsWith(kByteOrderMark, sizeof kByteOrderMark)) {
    return text + shown + " begins with a UTF-8 byte-order mark, which the DXF reader does not take;"
                          " save it without one\n";
  }
  for (std::size_t i = 0; i < got; ++i) {
    unsigned char c = start[i];
    // Bytes from 0x80 up pass, so text in an 8-bit code page still counts as text. 0x1A is let
    // through because it is the end-of-file mark of DOS text files.
    if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1A)) {
      return text + shown + " is not a text file; only ASCII DXF files can be converted\n";
    }
  }
  return text;
}

// Reads a number with an optional unit in powers of 1024: 64k, 64KB and 64KiB all give 64 << 10 =
// 65536. A sign, a leading space, a fraction or an unknown unit makes it fail, and bytes is
// written only on success.
bool ParseByteSize(const std::string& text, uint64_t& bytes) {
  static constexpr const char* kUnits[] = {"", "k", "m", "g", "t"};
  static constexpr unsigned kBitsPerUnit = 10;
  const char* end = text.data() + text.size();
  uint64_t number = 0;
  auto [ptr, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || ptr == text.data()) return false;
  std::string unit;
  for (const char* p = ptr; p != end; ++p) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (unit.size() > 1 && (unit.substr(1) == "ib" || unit.substr(1) == "b")) unit.resize(1);
  if (unit == "b") unit.clear();
  for (unsigned i = 0; i < std::size(kUnits); ++i) {
    if (unit != kUnits[i]) continue;
    unsigned shift = i * kBitsPerUnit;
    // Shifting would drop high bits of a number above this bound. For t the bound is 16777215, so
    // 16777216t, which is exactly 2 to the 64th, is refused.
    if (shift > 0 && number > (UINT64_MAX >> shift)) return false;
    bytes = number << shift;
    return true;
  }
  return false;
}

std::string ByteSizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  static constexpr uint64_t kUnit = 1024;
  // The text is exact, not rounded: 1536 is no multiple of 1024 and stays "1536 bytes", while
  // 1572864 becomes "1536 KiB" because 1536 cannot be divided further.
  if (bytes == 0 || bytes % kUnit != 0) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  uint64_t value = bytes / kUnit;
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && value % kUnit == 0) {
    value /= kUnit;
    ++unit;
  }
  return std::to_string(value) + " " + kUnits[unit];
}

std::string ShellQuoted(const std::string& word) {
  static constexpr char kPlain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=./:,@%";
  // An empty word must be quoted, or it would vanish from the command line.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ProblemLine(const std::string& path, const std::string& reason) {
  return std::string(kProgramName) + ": " + EscapeControlCharacters(path) + ": " + reason + "\n";
}

// Progress goes to standard error, so that stream decides; redirecting standard output does not
// switch it off.
Terminal::Terminal() : progressEnabled_(::isatty(STDERR_FILENO) == 1) {}

void Terminal::Out(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  // Flushing each text brings a full disk or a closed pipe to light here, while errno still holds
  // the reason.
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) NoteOutputFailure(errno);
}

void Terminal::Err(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
  // Standard output is flushed first so that both streams keep their order when they lead to the
  // same place.
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

bool Terminal::TakeProgressTick() {
  if (!progressEnabled_) return false;
  int64_t now = NowNs();
  int64_t due = nextTickNs_.load(std::memory_order_relaxed);
  if (now < due) return false;
  // Threads that read the same due time compete here, and one of them wins the redraw without
  // taking the mutex. Relaxed order is enough because no other data depends on this value.
  return nextTickNs_.compare_exchange_strong(due, now + kProgressIntervalNs, std::memory_order_relaxed);
}

void Terminal::DrawProgress(const std::string& text) {
  if (!progressEnabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (text.empty()) {
    // Nothing to show yet (no line read): the tick is given back, so that
    // the first lines read show at once.
    EraseLocked();
    nextTickNs_.store(0, std::memory_order_relaxed);
    return;
  }
  std::fflush(stdout);
  // The carriage return goes back to the start of the line and the escape sequence clears what a
  // longer earlier text left behind. No newline is printed, so EraseLocked can remove the text
  // later.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void Terminal::EraseProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
}

// The caller must hold mutex_. Out and Err call this instead of EraseProgress, which would lock
// the same non-recursive mutex again.
void Terminal::EraseLocked() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void TerminalConvertUi::ShowStatus(StatusKind kind, const std::string& text) {
  if (kind != StatusKind::kConverting || !statusLines || quiet) return;
  terminal_.Out(EscapeControlCharacters(text) + "\n");
}

void TerminalConvertUi::UpdateProgress(int32_t filesStarted, int32_t dxfLineCount, int64_t bytesRead,
                                       int64_t bytesTotal) {
  terminal_.DrawProgress(ProgressLineText(filesStarted, dxfLineCount, bytesRead, bytesTotal));
}

void TerminalConvertUi::FileFinished(const ConvertItem& item, const ConvertOutcome& outcome) {
  if (!outcome.failed) {
    std::string readOver = ReadOverText(outcome.readOver);
    if (quiet || readOver.empty()) return;
    if (readOverToStderr) {
      terminal_.Err(readOver + "\n");
    } else {
      terminal_.Out(readOver + "\n");
    }
    return;
  }
  // All parts of a failure are collected and handed to Err once, so that output from another
  // thread cannot come between them.
  std::string errors;
  if (nameFailedFiles) errors = std::string(kProgramName) + ": " + EscapeControlCharacters(item.source) + ":\n";
  // A refused item has its refusal as the whole explanation; the status and the alerts are not
  // consulted.
  if (!outcome.refusal.empty()) {
    terminal_.Err(errors + kProgramName + ": " + EscapeControlCharacters(outcome.refusal) + "\n");
    return;
  }
  for (const std::string& alert : outcome.alerts) errors += alert + "\n";
  // The source goes in unescaped because it is used to open the file; FailureExplanation escapes
  // it for display itself.
  errors += FailureExplanation(outcome.status, item.source, sourceStart);
  if (!outcome.detail.empty()) errors += EscapeControlCharacters(outcome.detail) + "\n";
  if (outcome.status == kStatusOutputLimit) {
    errors += std::string(kProgramName) + ": the limit is " + ByteSizeText(maxOutput) +
              "; --max-output SIZE sets another (0 for none)\n";
  }
  if (!outcome.problemPath.empty()) errors += ProblemLine(outcome.problemPath, outcome.problemReason);
  if (!outcome.laterRelease.empty()) {
    errors += std::string(kProgramName) + ": the drawing is of DXF release " +
              EscapeControlCharacters(outcome.laterRelease) + " (Release 13 or later); --modern converts it\n";
  }
  terminal_.Err(errors);
}

void TerminalConvertUi::FewerWorkers(int started, int asked) {
  terminal_.Err(std::string(kProgramName) + ": only " + std::to_string(started) + " of " + std::to_string(asked) +
                " workers could be started\n");
}

int TerminalFileMessages::ShowFileMessage(const std::string& path, int kind) {
  std::string text = FileMessageText(kind, EscapeControlCharacters(path));
  if (text.empty()) return kind;
  terminal_.Err(text + "\n");
  // The command line does not wait for an answer, so the first button's code is returned,
  // whichever button is the default.
  return FileMessageButtonsOf(kind).button1;
}

SettingsSource ResolveSettingsSource(const std::string& settingsOption) {
  // A file given by option is marked as such, which makes its absence an error in
  // LoadCommandSettings; a missing file at the located place just means the defaults.
  if (!settingsOption.empty()) return {settingsOption, true, true};
  SettingsLocation location = LocateSettingsFile();
  return {location.path, false, false, location.place};
}

CommandSettings LoadCommandSettings(const SettingsSource& source, Terminal& terminal,
                                    ConversionSettings& settings) {
  // The defaults are set before anything can fail, so a kDefaults result leaves settings ready for
  // use.
  settings = DefaultSettings();
  if (source.path.empty()) return CommandSettings::kDefaults;
  std::string kind;
  // This must come before the load, since opening a FIFO could block.
  if (IsNonRegularFile(source.path, kind)) {
    terminal.Err(std::string(kProgramName) + ": the settings file " + EscapeControlCharacters(source.path) +
                 " cannot be read: " + kind + "\n");
    return CommandSettings::kUnusable;
  }
  SettingsFault fault;
  switch (LoadSettingsFile(source.path, settings, SystemFiles(), &fault)) {
    case SettingsLoad::kLoaded: return CommandSettings::kLoaded;
    case SettingsLoad::kCannotOpen: {
      // errno is saved at once, before the calls that build the message can change it.
      int savedErrno = errno;
      // ENOTDIR means that a part of the path is not a directory, so the file cannot exist either.
      bool missing = savedErrno == ENOENT || savedErrno == ENOTDIR;
      if (missing && !source.explicitly) return CommandSettings::kDefaults;
      terminal.Err(std::string(kProgramName) + ": the settings file " + EscapeControlCharacters(source.path) +
                   (missing ? " does not exist" : " cannot be opened") + ": " +
                   FileProblemText(source.path, savedErrno) + "\n");
      return CommandSettings::kUnusable;
    }
    case SettingsLoad::kFaulty: {
      TerminalFileMessages messages(terminal);
      messages.ShowFileMessage(source.path, kFileIsFaulty);
      // The option is repeated in the suggested command only for a named file, so that the reset
      // reaches the file that was faulty.
      std::string reset = std::string(kProgramName) + " settings" +
                          (source.named ? " --settings " + ShellQuoted(source.path) : std::string()) + " reset";
      // The command last on its line, with the name quoted for the shell,
      // so that it can be copied as it stands.
      terminal.Err(std::string(kProgramName) + ": " + EscapeControlCharacters(fault.what) +
                   "; to replace it with the defaults: " + EscapeControlCharacters(reset) + "\n");
      return CommandSettings::kUnusable;
    }
  }
  // Reached only if the load returns a value outside the cases above; it is treated as a failure.
  return CommandSettings::kUnusable;
}

}  // namespace dxfkrd::cli
