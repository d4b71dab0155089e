// Path operations.
#include "base/path_operations.h"

namespace dxfkrd {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsExtensionStop(char c) { return IsSeparator(c) || c == ':'; }

// Just an ASCII letter before the colon counts as a drive, so 1:plan.dxf is split like any other
// path.
bool IsDosForm(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  char drive = path[0];
  return (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
}

std::string ApplyCase(const std::string& text, PathCase caseMode) {
  switch (caseMode) {
    case PathCase::kLower: return ToLowerForDisplay(text);
    case PathCase::kUpper: return ToUpperForDisplay(text);
    case PathCase::kKeep: break;
  }
  return text;
}

// UTF-8 of the Latin-1 letters: C3 80..9E upper case, C3 A0..BE lower case;
// C3 97 (multiplication sign) and C3 B7 (division sign) are not letters.
std::string ConvertCase(const std::string& text, bool upper) {
  // Letters are changed in place and each one keeps its byte count, so the result is as long as
  // the input.
  std::string result = text;
  for (std::size_t i = 0; i < result.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(result[i]);
    if (upper && c >= 'a' && c <= 'z') {
      result[i] = static_cast<char>(c - 32);
    } else if (!upper && c >= 'A' && c <= 'Z') {
      result[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < result.size()) {
      unsigned char d = static_cast<unsigned char>(result[i + 1]);
      // For example é, C3 A9, becomes É, C3 89. The ranges leave out 9F (ß) and BF (ÿ), whose
      // other case is not in the C3 block.
      if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) result[i + 1] = static_cast<char>(d - 0x20);
      if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) result[i + 1] = static_cast<char>(d + 0x20);
      // The second byte belongs to the pair just handled and must not be looked at as a character
      // of its own.
      ++i;
    }
  }
  return result;
}

}  // namespace

PathParts SplitPath(const std::string& path, PathCase caseMode) {
  PathParts parts;
  if (path.empty()) return parts;
  if (IsDosForm(path)) {
    // The search starts one past the end, so the loop tests for that position before it reads
    // path[i].
    std::size_t i = path.size();
    while (i > 2 && (i == path.size() || !IsSeparator(path[i]))) --i;
    parts.directory = path.substr(0, i + 1);
    // For the bare drive "c:" i stays 2, and substr(3) on a text of two characters would throw;
    // the name stays empty instead.
    if (i + 1 < path.size()) parts.name = path.substr(i + 1);
  } else {
    std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) {
      parts.name = path;
    } else {
      parts.directory = path.substr(0, separator + 1);
      parts.name = path.substr(separator + 1);
    }
  }
  parts.directory = ApplyCase(parts.directory, caseMode);
  parts.name = ApplyCase(parts.name, caseMode);
  return parts;
}

std::string FileNamePart(const std::string& path, PathCase caseMode) {
  if (path.empty()) return {};
  std::size_t start = 0;
  if (IsDosForm(path)) {
    // Unlike SplitPath this search runs down to index 1, which means that no separator was found:
    // c:plan.dxf comes back whole here, while c:\plan.dxf stops at 2 and gives plan.dxf.
    std::size_t i = path.size();
    while (i > 1 && (i == path.size() || !IsSeparator(path[i]))) --i;
    start = i == 1 ? 0 : i + 1;
  } else {
    std::size_t separator = path.find_last_of("/\\");
    start = separator == std::string::npos ? 0 : separator + 1;
  }
  return ApplyCase(path.substr(start), caseMode);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  // Without a dot the stem is the whole path, so a new extension is simply appended: dir.d/plan
  // with krd gives dir.d/plan.krd. Of several dots the last counts: plan.v2.dxf gives plan.v2.krd.
  std::size_t stem = path.size();
  // The character at index 0 is never examined: ".profile" has no extension.
  for (std::size_t i = path.size(); i-- > 1;) {
    if (path[i] == '.') {
      stem = i;
      break;
    }
    if (IsExtensionStop(path[i])) break;
  }
  std::string result = path.substr(0, stem);
  if (!extension.empty()) result += "." + extension;
  return result;
}

std::string ToUpperForDisplay(const std::string& text) { return ConvertCase(text, true); }
std::string ToLowerForDisplay(const std::string& text) { return ConvertCase(text, false); }

bool HasExtensionIgnoringCase(const std::string& name, const std::string& extension) {
  // The length test comes first because the unsigned subtraction below would wrap for a shorter
  // name. For plan.dxf and dxf the dot is expected at 8 - 3 - 1 = 4.
  if (name.size() < extension.size() + 1) return false;
  std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char a = name[dot + 1 + i];
    char b = extension[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace dxfkrd
