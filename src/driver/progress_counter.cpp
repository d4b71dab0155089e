// The progress counter's text.
#include "driver/progress_counter.h"

#include <cstdio>

namespace dxfkrd {

// Splits the line count into groups of three digits, zero-padding the lower ones so that 1002003
// gives "1,002,003"; the file count goes in front last, so without lines it is not shown either.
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

}  // namespace dxfkrd
