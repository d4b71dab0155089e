// Path operations.
#include "shell/path_operations.h"

namespace dxfkrd {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
}  // namespace

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  std::size_t stem = path.size();
  // The character at index 0 is never examined: ".profile" has no extension.
  for (std::size_t i = path.size(); i-- > 1;) {
    if (path[i] == '.') {
      stem = i;
      break;
    }
    if (IsSeparator(path[i])) break;
  }
  std::string result = path.substr(0, stem);
  if (!extension.empty()) result += "." + extension;
  return result;
}

}  // namespace dxfkrd
