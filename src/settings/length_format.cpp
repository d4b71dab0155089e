// Formatting and parsing of lengths, without the C library's locale-bound
// printf and scanf: std::to_chars writes the digits exactly as "%.*f" and
// "%.*e" do in the C locale, and a small scanner reads numbers by the usual
// scanning rules (sign, digits, point, exponent).
#include "settings/length_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace dxfkrd {

namespace {

constexpr int kMinimumWidth = 8;
constexpr int kMaxDecimals = 300;  // keeps every text within the buffer
constexpr std::size_t kMaxParsedLength = 255;
constexpr double kParseLimit = 1e100;

// Digits before the point of a magnitude, counted up to maxDigits.
int DigitsBeforePoint(double magnitude, int maxDigits) {
  int digits = 1;
  double limit = 10.0;
  while (digits < maxDigits && !(magnitude < limit)) {
    ++digits;
    limit *= 10.0;
  }
  return digits;
}

std::string ToChars(double value, std::chars_format format, int decimals) {
  std::array<char, 512> buffer;
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format,
                                    std::clamp(decimals, 0, kMaxDecimals));
  if (error != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::string FormatDecimal(double value, int width, int precision) {
  double magnitude = std::fabs(value);
  std::string text;
  if (magnitude >= 1e6) {
    text = ToChars(value, std::chars_format::scientific, std::min(width - 8, precision));
  } else {
    int digits = DigitsBeforePoint(magnitude, 6);
    text = ToChars(value, std::chars_format::fixed, std::min(width - digits - 2, precision));
    if (text.find('.') != std::string::npos) {
      while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    }
  }
  std::replace(text.begin(), text.end(), '.', kDecimalSeparator);
  return text;
}

std::string FormatFraction(double value, int width, int precision) {
  double magnitude = std::fabs(value);
  // Written so that a value that is not a number counts as too large: it
  // has no whole part to convert.
  if (!(magnitude < 1e8)) return {};
  precision = std::min(precision, kMaxFractionBits);
  int digits = DigitsBeforePoint(magnitude, 8);
  int bits = precision;
  if (digits > width - 4) {
    bits = 0;
  } else if (digits > width - 6) {
    bits = std::min(precision, 3);
  } else if (digits > width - 8) {
    bits = std::min(precision, 6);
  }
  int32_t whole = 0;
  int32_t numerator = 0;
  int32_t denominator = 1;
  if (bits > 0) {
    denominator = int32_t{1} << bits;
    whole = static_cast<int32_t>(std::floor(magnitude));
    numerator = static_cast<int32_t>(std::floor((magnitude - whole) * denominator + 0.5));
    if (numerator == denominator) {
      whole += 1;
      numerator = 0;
    } else {
      while (denominator % 2 == 0 && numerator > 0 && numerator % 2 == 0) {
        denominator /= 2;
        numerator /= 2;
      }
    }
  } else {
    whole = static_cast<int32_t>(std::floor(magnitude + 0.5));
  }
  bool negative = value < 0.0;
  char text[64];
  if (whole == 0 && numerator == 0) {
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(whole));
  } else if (whole == 0) {
    std::snprintf(text, sizeof text, negative ? "-%d/%d" : "%d/%d", numerator, denominator);
  } else if (numerator != 0) {
    std::snprintf(text, sizeof text, negative ? "-%ld %d/%d" : "%ld %d/%d", static_cast<long>(whole),
                  numerator, denominator);
  } else {
    std::snprintf(text, sizeof text, negative ? "-%ld" : "%ld", static_cast<long>(whole));
  }
  return text;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one real as "%le" does, from p on; on success advances p behind it.
// Hexadecimal numbers, "inf" and "nan" are not numbers here.
bool ScanReal(const char*& p, double& value) {
  const char* q = p;
  while (IsSpace(*q)) ++q;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  const char* start = q;
  int integerDigits = 0;  // significant digits before the point
  int leadingZeros = 0;   // zeros right behind the point before any other digit
  bool anyDigit = false;
  while (IsDigit(*q)) {
    if (integerDigits > 0 || *q != '0') ++integerDigits;
    anyDigit = true;
    ++q;
  }
  if (*q == '.') {
    ++q;
    bool significant = integerDigits > 0;
    while (IsDigit(*q)) {
      if (!significant && *q == '0') ++leadingZeros;
      if (*q != '0') significant = true;
      anyDigit = true;
      ++q;
    }
  }
  if (!anyDigit) return false;
  long exponent = 0;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    bool exponentNegative = false;
    if (*e == '+' || *e == '-') exponentNegative = *e++ == '-';
    if (IsDigit(*e)) {
      while (IsDigit(*e)) {
        if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
        ++e;
      }
      if (exponentNegative) exponent = -exponent;
      q = e;
    }
  }
  double magnitude = 0.0;
  auto [end, error] = std::from_chars(start, q, magnitude, std::chars_format::general);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    long scale = integerDigits > 0 ? integerDigits - 1 + exponent : exponent - leadingZeros - 1;
    magnitude = scale >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  p = q;
  return true;
}

void SkipSpace(const char*& p) {
  while (IsSpace(*p)) ++p;
}

}  // namespace

std::string FormatLength(double value, int width, int mode, int precision) {
  width = std::max(width, kMinimumWidth);
  if (value == InvalidNumber) return {};
  if (mode == kDecimalForm) return FormatDecimal(value, width, precision);
  if (mode == kFractionForm) return FormatFraction(value, width, precision);
  return {};
}

double ParseLength(std::string_view text) {
  std::string copy(text.substr(0, std::min(text.size(), kMaxParsedLength)));
  copy = copy.substr(0, copy.find('\0'));
  if (copy.empty()) return InvalidNumber;
  std::replace(copy.begin(), copy.end(), kDecimalSeparator, '.');

  double result = 0.0;
  bool found = false;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  // "%le %le/%le": a whole number and a fraction.
  const char* p = copy.c_str();
  if (ScanReal(p, a)) {
    SkipSpace(p);
    if (ScanReal(p, b) && *p == '/') {
      ++p;
      if (ScanReal(p, c) && c != 0.0) {
        double fraction = std::fabs(b / c);
        result = a >= 0.0 ? a + fraction : a - fraction;
        found = true;
      }
    }
  }
  // "%le/%le": a fraction.
  if (!found) {
    p = copy.c_str();
    if (ScanReal(p, b) && *p == '/') {
      ++p;
      if (ScanReal(p, c) && c != 0.0) {
        result = b / c;
        found = true;
      }
    }
  }
  // "%le": a number.
  if (!found) {
    p = copy.c_str();
    if (!ScanReal(p, a)) return InvalidNumber;
    result = a;
  }
  // Also refuses NaN, which 1e400/1e400 would give.
  if (!(result >= -kParseLimit && result <= kParseLimit)) return InvalidNumber;
  return result;
}

}  // namespace dxfkrd
