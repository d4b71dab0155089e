// Operations on path texts shared by the settings file, the message boxes,
// the file selection and the convert commands. Both "/" and "\" separate
// directories; a root is "X:\" or "/".
#pragma once

#include <string>

namespace dxfkrd {

// The path with its extension replaced by a dot and `extension`, or removed
// when `extension` is empty. A dot in a directory name is not an extension.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

}  // namespace dxfkrd
