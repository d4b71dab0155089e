// Fuzz target: ParseLength on any text, and FormatLength on any real with
// any field width, mode and precision. The first 14 bytes give the real
// (8 bytes), the width, mode and precision (2 bytes each, as the 16-bit
// values a caller passes); all bytes, those included, are the text. Checks:
// - ParseLength gives InvalidNumber or a finite number within +-1e100;
// - FormatLength gives a short text of digits, sign, comma, exponent,
//   blank and slash (or "inf"/"nan" for those values), without a point;
// - a text that FormatLength made for a parseable value reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/length_format.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& text) {
  std::fprintf(stderr, "fuzz_length: %s: \"%s\"\n", what, text.c_str());
  std::abort();
}

int16_t Int16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  std::string text(reinterpret_cast<const char*>(data), size);
  double parsed = ParseLength(text);
  if (parsed != InvalidNumber && !(std::isfinite(parsed) && std::fabs(parsed) <= 1e100)) {
    Broken("ParseLength gave a number outside +-1e100", text);
  }
  if (size < 14) return 0;

  double value;
  std::memcpy(&value, data, sizeof value);
  int width = Int16At(data + 8);
  int mode = Int16At(data + 10) & 3;  // 0 and 1, and two unknown modes
  int precision = Int16At(data + 12);
  std::string formatted = FormatLength(value, width, mode, precision);
  if (formatted.size() > static_cast<std::size_t>(std::max(width, 8)) + 330) {
    Broken("FormatLength gave an overlong text", formatted);
  }
  if (!std::isfinite(value)) return 0;
  if (formatted.find_first_not_of("0123456789,-+e /") != std::string::npos) {
    Broken("FormatLength gave an unexpected character", formatted);
  }
  if ((mode == 0 || mode == 1) && value != InvalidNumber && !formatted.empty() && std::fabs(value) <= 1e99) {
    if (ParseLength(formatted) == InvalidNumber) Broken("a formatted value does not read back", formatted);
  }
  return 0;
}
