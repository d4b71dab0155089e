// FormatLength and ParseLength: the texts of the parameter dialog's number
// fields, under every locale.
#include "settings/length_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// Checks both directions of the number texts: FormatLength turns a value into a decimal or
// fraction text, and ParseLength reads what a user may type. They share InvalidNumber, which
// formats as an empty text and is the result for a text that holds no usable number. The last test
// repeats a few calls while the C library itself uses a decimal comma, since neither direction may
// depend on that global state.
TEST(FormatLength, DecimalForm) {
  struct Case {
    double value;
    int precision;
    const char* text;
  };
  // Trailing zeros are cut down to one decimal, so 1.0 at precision 8 gives 1,0, but the exponent
  // form keeps them. Precision 0 drops the comma too, and 12.5 then gives 12, not 13.
  const Case cases[] = {
      {210.0, 5, "210,0"},       {297.0, 5, "297,0"},   {8.267879, 5, "8,26788"}, {0.0, 5, "0,0"},
      {4.0 / 3.0, 2, "1,33"},    {1.0, 8, "1,0"},       {-105.0, 5, "-105,0"},    {2000000.0, 5, "2,00000e+06"},
      {-1234567.0, 2, "-1,23e+06"}, {999999.5, 5, "999999,5"}, {0.000001, 5, "0,0"}, {12.5, 0, "12"},
      {InvalidNumber, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLength(c.value, 30, kDecimalForm, c.precision), c.text) << c.value;
  }
  // The field width limits the decimals: 8 characters leave 8 - 3 - 2.
  EXPECT_EQ(FormatLength(123.456789, 3, kDecimalForm, 5), "123,457");
  EXPECT_EQ(FormatLength(1.0, 30, 2, 5), "");  // unknown mode
}

TEST(FormatLength, FractionForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Precision 4 rounds to sixteenths: 2.97 is 47.52 sixteenths, becomes 48 and prints as 3.
  const Case cases[] = {
      {8.5, "8 1/2"}, {0.75, "3/4"}, {-0.75, "-3/4"}, {2.97, "3"}, {0.01, "0"}, {-3.0625, "-3 1/16"},
      {-3.0, "-3"},   {1e8, ""},     {5.0, "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLength(c.value, 30, kFractionForm, 4), c.text) << c.value;
  EXPECT_EQ(FormatLength(2.6, 30, kFractionForm, 0), "3");
  // Seven digits before the point leave no room for a fraction in 8 columns.
  EXPECT_EQ(FormatLength(1234567.5, 8, kFractionForm, 4), "1234568");
  // Three digits in 8 columns: at most three bits.
  EXPECT_EQ(FormatLength(100.03, 8, kFractionForm, 4), "100");
  EXPECT_EQ(FormatLength(100.125, 8, kFractionForm, 4), "100 1/8");
}

TEST(ParseLength, ThreePatternsInTheirOrder) {
  struct Case {
    const char* text;
    double value;
  };
  // A zero denominator rules out the fraction, so 1/0 is read as the decimal number 1. A space
  // before the slash likewise leaves 8 from 8 1 /2, while one after it is accepted.
  const Case cases[] = {
      {"210", 210},   {"210,5", 210.5}, {"210.5", 210.5}, {"8 1/2", 8.5},  {"-3 1/2", -3.5}, {"3 -1/2", 3.5},
      {"3/4", 0.75},  {"1/0", 1},       {"12abc", 12},    {"  +7", 7},     {"8  1/2", 8.5},  {"1e3", 1000},
      {"1e", 1},      {"2,5e-1", 0.25}, {"0x10", 0},      {"1e100", 1e100}, {"3/ 4", 0.75}, {"8 1 /2", 8},
      {"", InvalidNumber},   {"   ", InvalidNumber},  {"abc", InvalidNumber},  {"1e200", InvalidNumber},
      {"-1e200", InvalidNumber}, {"inf", InvalidNumber}, {"nan", InvalidNumber}, {"1e400", InvalidNumber},
      {"1e400/1e400", InvalidNumber}, {"1e-400", 0.0}, {"-", InvalidNumber}, {".", InvalidNumber},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLength(c.text), c.value) << '"' << c.text << '"';
}

TEST(LengthFormat, SameTextsUnderACommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the returned string, hence the copy.
  std::string saved = previous != nullptr ? previous : "C";
  // Without an installed German locale, one is compiled into a private
  // locale directory.
  test::TempDir locales;
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    std::string command = "localedef -c -i de_DE -f UTF-8 " + locales.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) is needed";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  }
  // With a decimal point here, the checks below would prove nothing about commas.
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  EXPECT_EQ(FormatLength(8.267879, 30, kDecimalForm, 5), "8,26788");
  EXPECT_EQ(ParseLength("210.5"), 210.5);
  EXPECT_EQ(ParseLength("210,5"), 210.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
  ::unsetenv("LOCPATH");
}

}  // namespace
}  // namespace dxfkrd
