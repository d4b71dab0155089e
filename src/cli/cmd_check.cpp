// `dxfkrd check`: every problem of a drawing at once, with its line, before
// anyone converts it. The check itself is the core's (drawing_check.h);
// this file turns its findings into lines for people or one JSON document
// for programs.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "cli/cli_streams.h"
#include "conversion/drawing_check.h"
#include "reader/conversion_status.h"

namespace dxfkrd::cli {

namespace {

// Runs the drawing check over the files named on the command line and words its findings twice, as
// text lines and as JSON objects, though only the chosen format is printed. One conversion state
// and one set of settings serve the whole run, while the findings are gathered anew for each file.
// Errors come before warnings, and the first error decides the verdict. Text goes out file by
// file; the JSON array grows in memory and is printed in one piece after the last file. Usage and
// settings problems end the run before any file is checked.
enum class Format { kText, kJson };

// The number with the singular or plural noun: "1 warning", "3 warnings".
std::string Counted(int32_t count, const char* singular, const char* plural) {
  // Only exactly 1 takes the singular, so a count of 0 reads "0 warnings".
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// What a problem says, without its place. Names from the drawing are
// escaped for the terminal when it is for the terminal.
std::string ProblemMessage(const CheckProblem& problem, const std::string& sourcePath,
                           const std::string* sourceStart, uint64_t maxOutput, bool first, bool forTerminal) {
  // JSON escapes the drawing's texts itself.
  auto Shown = [forTerminal](const std::string& cp1252) {
    // Names are converted from code page 1252 in both forms; only the terminal form also has its
    // control characters escaped. Escaping here for JSON as well would escape the text twice,
    // since JsonString does it again.
    return forTerminal ? EscapeControlCharacters(Cp1252ToUtf8(cp1252)) : Cp1252ToUtf8(cp1252);
  };
  if (problem.severity == CheckSeverity::kError) {
    std::string text = StatusDescription(problem.status);
    if (!problem.detail.empty()) text += ": " + (forTerminal ? EscapeControlCharacters(problem.detail) : problem.detail);
    // Only the first error of a file gets the look at its beginning; for the others it would
    // repeat the same words.
    if (first) {
      // The look at the file's beginning that explains a status 6.
      std::string explanation = FailureExplanation(problem.status, sourcePath, sourceStart);
      // The first line of the explanation gives the status's meaning, which text already holds, so
      // only what follows the first line break is added. An explanation of one line adds nothing.
      std::size_t end = explanation.find('\n');
      if (end != std::string::npos && end + 1 < explanation.size()) {
        std::string more = explanation.substr(end + 1);
        if (!more.empty() && more.back() == '\n') more.pop_back();
        text += "; " + more;
      }
    }
    if (problem.status == kStatusOutputLimit) text += " (the limit is " + ByteSizeText(maxOutput) + ")";
    if (!problem.object.empty()) {
      text += " (in the " + Shown(problem.object);
      // An object line of 0 or less means that the place is not known, and the words "at line" are
      // left out.
      if (problem.objectLine > 0) text += " at line " + std::to_string(problem.objectLine);
      text += ")";
    }
    return text;
  }
  const std::string name = Shown(problem.object);
  // A warning without an object stands for the names that are not listed one by one, so its
  // message speaks of "other kinds" or "further" blocks, layers and line types.
  const bool named = !problem.object.empty();
  const int32_t n = problem.count;
  switch (problem.warning) {
    case CheckWarning::kReadOver:
      return named ? std::to_string(n) + " " + name + " read over, not converted"
                   : std::to_string(n) + " entities of other kinds read over, not converted";
    case CheckWarning::kTextOutsideCp1252:
      // The parentheses keep the shared ending outside the choice. Without them the ending would
      // join only the unnamed form, and a named kind would lose it.
      return (named ? std::to_string(n) + " " + name : Counted(n, "entity", "entities") + " of other kinds") +
             " with characters that code page 1252 has no place for (written as ? or left out)";
    case CheckWarning::kPaperSpace:
      return Counted(n, "paper-space entity", "paper-space entities") + " left out";
    case CheckWarning::kBlockUndefined:
      // With a count of 1 and the name DOOR this gives "block DOOR inserted 1 time but never
      // defined"; without a name and a count of 4, "4 insertions of further blocks that are never
      // defined".
      return named ? "block " + name + " inserted " + Counted(n, "time", "times") + " but never defined"
                   : Counted(n, "insertion", "insertions") + " of further blocks that are never defined";
    case CheckWarning::kBlockUnused:
      return named ? "block " + name + " defined but never inserted"
                   : Counted(n, "further block", "further blocks") + " defined but never inserted";
    case CheckWarning::kLayerUndefined:
      return named ? "layer " + name + " referenced " + Counted(n, "time", "times") +
                         " but not in the LAYER table (layer number 0)"
                   : Counted(n, "reference", "references") + " to further layers not in the LAYER table";
    case CheckWarning::kLineTypeUndefined:
      return named ? "line type " + name + " referenced " + Counted(n, "time", "times") +
                         " but not in the LTYPE table (line type 0)"
                   : Counted(n, "reference", "references") + " to further line types not in the LTYPE table";
    case CheckWarning::kNumberOutOfRange:
      return Counted(n, "dash length", "dash lengths") +
             " beyond what a line-type record holds (327.67 mm), stored as 0.25 mm";
    case CheckWarning::kEmptyDrawing:
      return "the drawing is empty: its ENTITIES section gives no element";
    // There is no default case: kNone, or a kind that has no case here, ends in the empty message
    // below. A new kind of warning needs its own case.
    case CheckWarning::kNone:
      break;
  }
  return {};
}

// "converts", "converts with 3 warnings", "would stop at line 120 with
// status 1013 (and 2 further errors)".
std::string VerdictText(const DrawingCheck& check) {
  // Counts the entries of the list, not the findings behind them: one entry for 7 entities read
  // over is one warning.
  const int32_t warnings = static_cast<int32_t>(check.warnings.size());
  if (check.Converts()) {
    return warnings == 0 ? "converts" : "converts with " + Counted(warnings, "warning", "warnings");
  }
  // Read without a test for an empty list, so a check that does not convert must hold at least one
  // listed error; RunCheck relies on the same rule.
  const CheckProblem& first = check.errors.front();
  std::string text = "would stop at line " + std::to_string(first.line) + " with status " +
                     std::to_string(first.status);
  const int32_t further = check.ErrorCount() - 1;
  if (further > 0) text += " (and " + Counted(further, "further error", "further errors") + ")";
  if (warnings > 0) text += ", " + Counted(warnings, "warning", "warnings");
  return text;
}

// The verdict's stable name in the JSON document.
const char* VerdictName(const DrawingCheck& check) {
  // Errors outrank warnings: a drawing with both is "stops".
  if (!check.Converts()) return "stops";
  return check.warnings.empty() ? "converts" : "converts-with-warnings";
}

// A JSON string of UTF-8 text: quotes, backslashes and every control
// character (C0, DEL and C1) escaped; bytes that are not UTF-8 become
// U+FFFD, so that the document is valid whatever a path holds.
std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  auto escaped = [&](unsigned value) {
    // Room for the backslash, the u, four hex digits and the ending zero, 7 bytes in all. The
    // values passed in are at most 0xFFFD, so four digits are enough.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
    out += buffer;
  };
  while (p < end) {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      escaped(c);
      ++p;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    // The lead byte tells how many bytes follow. A stray continuation byte or a lead byte of 0xF8
    // and above gives -1, which makes the sequence invalid below.
    int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    unsigned value = more == 1 ? c & 0x1Fu : more == 2 ? c & 0x0Fu : c & 0x07u;
    // The length is tested before the following bytes are read, so a sequence cut off by the end
    // of the text is never read past it. For C3 A9, more is 1 and value becomes 3 * 64 + 0x29 =
    // 0xE9.
    bool valid = more > 0 && end - p > more;
    for (int k = 1; valid && k <= more; ++k) {
      valid = (p[k] & 0xC0) == 0x80;
      value = value << 6 | (p[k] & 0x3Fu);
    }
    static constexpr unsigned kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses values written with more bytes than they need, surrogates, and values above
    // 0x10FFFF. C0 80 decodes to 0, below the 0x80 that two bytes must reach. The test of valid
    // comes first because more may be -1, which must not index the table.
    valid = valid && value >= kSmallest[more] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    if (!valid) {
      escaped(0xFFFD);
      // Steps over one byte only, so that a good character right after a broken lead byte is still
      // read. C0 80 therefore gives two replacement characters.
      ++p;
      continue;
    }
    if (value < 0xA0) {
      escaped(value);  // C1 controls
    } else {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(more + 1));
    }
    p += more + 1;
  }
  return out + "\"";
}

// A problem as an object of the JSON document, with its message as
// ProblemMessage words it for JSON (no terminal escapes: JSON has its own).
std::string JsonProblem(const CheckProblem& problem, const std::string& message) {
  const bool error = problem.severity == CheckSeverity::kError;
  std::string text = "{\"severity\": ";
  text += error ? "\"error\"" : "\"warning\"";
  text += ", \"kind\": " + JsonString(CheckWarningName(problem.warning));
  text += ", \"status\": " + std::to_string(problem.status);
  text += ", \"line\": " + std::to_string(problem.line);
  // JsonString expects UTF-8. A name left in code page 1252 would have its accented letters
  // replaced by U+FFFD.
  text += ", \"object\": " + (problem.object.empty() ? std::string("null") : JsonString(Cp1252ToUtf8(problem.object)));
  // Warnings have null here even when objectLine is set, and so do errors whose object line is not
  // known.
  text += ", \"object_line\": " + (error && problem.objectLine > 0 ? std::to_string(problem.objectLine) : std::string("null"));
  text += ", \"count\": " + std::to_string(problem.count);
  text += ", \"message\": " + JsonString(message) + "}";
  return text;
}

}  // namespace

int RunCheck(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string maxOutputText;
  std::string formatText = "text";
  bool modern = false;
  std::vector<std::string> operands;
  // A row with a pointer in second place is a flag; nullptr there and a string in third place make
  // an option that takes a value. The strings keep their initial values when the option is not
  // given, hence "text" as the default format.
  if (int status = ParseArguments("check", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--max-output", nullptr, &maxOutputText, "a size"},
                                   {"--format", nullptr, &formatText, "text or json"},
                                   {"--modern", &modern}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (operands.empty()) return UsageError("check", "missing FILE");
  Format format = Format::kText;
  if (formatText == "json") {
    format = Format::kJson;
  } else if (formatText != "text") {
    return UsageError("check", "'--format' takes text or json");
  }
  uint64_t maxOutput = kDefaultMaxKrdBytes;
  if (!maxOutputText.empty() && !ParseByteSize(maxOutputText, maxOutput)) {
    return UsageError("check", "'--max-output' needs a size in bytes, with K, M, G or T for KiB, MiB, GiB or TiB (0: no limit)");
  }
  // Standard input can be read once only, and inputFiles keeps the beginning of a single input, so
  // a second "-" is refused before anything is read.
  int inputs = 0;
  for (const std::string& operand : operands) inputs += operand == kStandardStreamName ? 1 : 0;
  if (inputs > 1) return UsageError("check", "standard input (-) can be checked only once");

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  auto cs = std::make_unique<ConversionState>();
  // Lets the check see a stop that is asked while it runs; the loop below looks at the same flag
  // after each file.
  cs->stopSignal = &StopFlag();
  cs->modern.enabled = modern;
  cs->maxKrdBytes = maxOutput;
  StandardInputFiles inputFiles;
  int exitCode = kExitOk;
  std::string json = "[";
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const std::string& path = operands[i];
    const bool fromInput = path == kStandardStreamName;
    cs->files = fromInput ? static_cast<FileLayer*>(&inputFiles) : &SystemFiles();
    cs->sourcePath = path;
    DrawingCheck check;
    std::string openProblem;
    std::string kind;
    // A path that is no regular file is not handed to the check. It gets one error made here, with
    // the status of a file that cannot be opened and what the path is as the reason.
    if (!fromInput && IsNonRegularFile(path, kind)) {
      openProblem = kind;
      check.errors.push_back(CheckProblem{});
      check.errors.back().status = kStatusCannotOpenDxf;
    } else {
      CheckDrawingFile(*cs, settings, check);
      // Saved at once, because later calls may change errno before the reason is worded.
      const int savedErrno = errno;
      if (!check.Converts() && check.errors.front().status == kStatusCannotOpenDxf) {
        openProblem = FileProblemText(path, savedErrno);
      }
    }
    // A stopped check may be incomplete, so its findings are dropped. In JSON nothing is printed
    // at all, rather than an array without its end.
    if (StopFlag().load()) return kExitFailed;
    // Later files are still checked, and a good one does not reset the code. Warnings alone leave
    // it at kExitOk.
    if (!check.Converts()) exitCode = kExitFailed;

    const std::string shownPath = EscapeControlCharacters(path);
    // Standard input cannot be read twice: its first bytes were kept.
    const std::string* start = fromInput ? &inputFiles.start() : nullptr;
    std::string text;
    std::string problems;
    // Words the problem twice because the terminal form and the JSON form escape differently. The
    // reason for a failed opening joins the first error only. A text line reads "a.dxf:120: error
    // 1013: ...", and without a line number "a.dxf: error 1013: ...".
    auto add = [&](const CheckProblem& problem, bool first) {
      std::string message = ProblemMessage(problem, path, start, maxOutput, first, true);
      if (first && !openProblem.empty()) message += ": " + openProblem;
      // Appended piece by piece: GCC 12 warns, wrongly, of an overlap in
      // "literal" + a temporary string when optimising.
      text += shownPath;
      if (problem.line > 0) text += ':' + std::to_string(problem.line);
      text += ": ";
      if (problem.severity == CheckSeverity::kError) {
        text += "error ";
        text += std::to_string(problem.status);
      } else {
        text += "warning";
      }
      text += ": " + message + "\n";
      std::string jsonMessage = ProblemMessage(problem, path, start, maxOutput, first, false);
      if (first && !openProblem.empty()) jsonMessage += ": " + openProblem;
      problems += std::string(problems.empty() ? "" : ",") + "\n      " + JsonProblem(problem, jsonMessage);
    };
    for (std::size_t e = 0; e < check.errors.size(); ++e) add(check.errors[e], e == 0);
    // Errors beyond the listed ones are only counted, so the reader can see that the list is not
    // complete. In JSON they show up in the "errors" number alone.
    if (check.errorsNotListed > 0) {
      text += shownPath + ": " + Counted(check.errorsNotListed, "further error", "further errors") +
              " not listed\n";
    }
    for (const CheckProblem& warning : check.warnings) add(warning, false);
    const std::string verdict = VerdictText(check);
    text += shownPath + ": " + verdict + "\n";

    if (format == Format::kText) {
      terminal.Out(text);
      continue;
    }
    // Null for a drawing that converts; "status" and "line" are then written as 0.
    const CheckProblem* first = check.Converts() ? nullptr : &check.errors.front();
    // The comma goes before each entry but the first, as it does between problems, so none is left
    // hanging at the end. A file without problems closes its list on the same line, as "problems":
    // []}.
    json += std::string(i == 0 ? "" : ",") + "\n  {\"name\": " + JsonString(path) +
            ", \"verdict\": " + JsonString(VerdictName(check)) + ", \"summary\": " + JsonString(verdict) +
            ", \"status\": " + std::to_string(first != nullptr ? first->status : 0) +
            ", \"line\": " + std::to_string(first != nullptr ? first->line : 0) +
            ", \"errors\": " + std::to_string(check.ErrorCount()) +
            ", \"warnings\": " + std::to_string(check.warnings.size()) + ",\n    \"problems\": [" + problems +
            (problems.empty() ? "]}" : "\n    ]}");
  }
  if (format == Format::kJson) terminal.Out(json + "\n]\n");
  return exitCode;
}

}  // namespace dxfkrd::cli
