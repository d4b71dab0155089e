// Operations on path texts shared by the settings file, the message boxes,
// the file selection and the convert commands. Both "/" and "\" separate
// directories; a root is "X:\" or "/". In a DOS-form path (a drive letter
// and a colon in front) the search for the last separator stops at index 2,
// so the drive and its colon always stay in the directory part, and a drive
// without a backslash keeps the name's first character there too
// (c:plan.dxf gives c:p and lan.dxf, as SplitPath says); other paths split
// at their last separator.
//
// Case: file systems here are case-sensitive, so a path that is used to
// open a file keeps its case (kKeepCase); upper and lower case are for names
// shown to the user. The conversion covers ASCII and the Latin-1 letters of
// UTF-8 text; other bytes stay as they are.
#pragma once

#include <string>

namespace dxfkrd {

enum class PathCase { kLower = 0, kUpper = 1, kKeep = 2 };

struct PathParts {
  std::string directory;  // up to and including the last separator
  std::string name;       // what follows it
};

// Splits a path behind its last separator. In a DOS-form path the search
// stops at index 2: c:\dxf\plan.dxf gives c:\dxf\ and plan.dxf, c:\plan.dxf
// gives c:\ and plan.dxf, c:plan.dxf gives c:p and lan.dxf. Any other path
// without a separator is all name: /plan.dxf gives / and plan.dxf,
// plan.dxf gives "" and plan.dxf. An empty path gives two empty parts.
PathParts SplitPath(const std::string& path, PathCase caseMode);

// The part behind the last separator, or the whole path when there is none
// (in a DOS-form path, none at index 2 or later).
std::string FileNamePart(const std::string& path, PathCase caseMode);

// The path with its extension replaced by a dot and `extension`, or removed
// when `extension` is empty. A dot in a directory name is not an extension.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

// Upper or lower case of a text shown to the user.
std::string ToUpperForDisplay(const std::string& text);
std::string ToLowerForDisplay(const std::string& text);

// True when name ends with "." and extension, compared without regard to
// case (the mask "*.dxf" on a case-sensitive file system).
bool HasExtensionIgnoringCase(const std::string& name, const std::string& extension);

}  // namespace dxfkrd
