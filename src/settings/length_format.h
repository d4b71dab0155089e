// Lengths and factors as the parameter dialog shows and reads them: a short
// text with a comma as decimal separator, and the user's text back into a
// real, also as a whole number with a fraction (8 1/2) or a bare fraction
// (3/4). Neither operation knows units, and neither depends on the C
// locale: the same text comes out, and is read, under every locale.
#pragma once

#include <string>
#include <string_view>

namespace dxfkrd {

// The value that ParseLength returns for text without a usable number, and
// that FormatLength turns into empty text. Compared for exact equality.
inline constexpr double InvalidNumber = 1e300;

inline constexpr char kDecimalSeparator = ',';

// Modes of FormatLength.
inline constexpr int kDecimalForm = 0;
inline constexpr int kFractionForm = 1;

// Largest binary fraction precision (the denominator stays a 16-bit value).
inline constexpr int kMaxFractionBits = 14;

// The value as text. width is the minimum field width (raised to 8); the
// field's padding is removed again, so it only limits the decimals. In the
// decimal form precision is the number of decimals: fixed notation below
// 1e6 with trailing zeros removed down to one, e-notation from 1e6 on. In
// the fraction form precision is the number of binary fraction bits (at
// most kMaxFractionBits; 0 or less gives whole numbers), and values from
// 1e8 on give empty text. InvalidNumber and an unknown mode give empty text.
std::string FormatLength(double value, int width, int mode, int precision);

// The user's text as a real: a number, a whole number and a fraction
// ("8 1/2", "-3 1/2"; the fraction's own sign is ignored), or a fraction
// ("3/4"). The comma is read as decimal point, leading white space is
// skipped and characters behind the number are ignored. Empty text, text
// without a number and results beyond +-1e100 give InvalidNumber. At most
// the first 255 characters are read.
double ParseLength(std::string_view text);

}  // namespace dxfkrd
