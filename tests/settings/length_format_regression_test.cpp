// Inputs that the length fuzz target (fuzz/fuzz_length.cpp) found failing,
// in tests/data/regressions/length/, each run through the same calls and
// checks: ParseLength on the whole input, FormatLength on the real, width,
// mode and precision of its first 14 bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/length_format.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

int16_t Int16At(const std::string& bytes, std::size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

TEST(LengthFormatRegression, FuzzFindings) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::TestDataPath("regressions/length"))) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = test::ReadFile(entry.path().string());
    ++inputs;
    double parsed = ParseLength(bytes);
    EXPECT_TRUE(parsed == InvalidNumber || (std::isfinite(parsed) && std::fabs(parsed) <= 1e100)) << name;
    if (bytes.size() < 14) continue;
    double value;
    std::memcpy(&value, bytes.data(), sizeof value);
    int width = Int16At(bytes, 8);
    int mode = Int16At(bytes, 10) & 3;
    int precision = Int16At(bytes, 12);
    std::string formatted = FormatLength(value, width, mode, precision);
    // A value that is not a number has no fraction form.
    if (std::isnan(value) && mode == 1) {
      EXPECT_EQ(formatted, "") << name;
    }
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace dxfkrd
