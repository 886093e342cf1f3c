/*
 * Checks the class-library string conversions in SysUtils.h against fixed expected text: Format
 * with its index, width, precision and star specifiers, then FloatToStrF, FloatToStr, StrToFloat
 * and FormatFloat. Most cases sit in tables of lambdas run in one loop, and each failure is tagged
 * with the case's name or inputs. Refused input must throw EConvertError, and the tests compare
 * its whole message. The expected strings assume '.' decimals, ',' thousands groups and a '$'
 * currency sign.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "SysUtils.h"

namespace {

// Only B is used, to show that an enum argument formats with %d as its underlying value, 1.
enum class TestKind { A, B };

// Make defers each Format call so it runs inside the test body, where its result is compared with
// Expected.
struct FormatCase {
  const char* Name;
  std::function<String()> Make;
  const char* Expected;
};

const FormatCase kFormatCases[] = {
    {"plain d", [] { return Format("%d", {42}); }, "42"},
    {"negative d", [] { return Format("%d", {-42}); }, "-42"},
    {"d precision pads digits", [] { return Format("%.2d", {5}); }, "05"},
    {"d precision after the sign", [] { return Format("%.3d", {-5}); }, "-005"},
    {"d precision shorter than value", [] { return Format("%.2d", {1234}); }, "1234"},
    {"duration with index specifiers",
     [] {
       // The index comes before the colon and the precision after it: 3, 7 and 25 padded to two
       // digits give 03:07.25.
       return Format("%0:.2d:%1:.2d.%2:.2d", {3, 7, 25});
     },
     "03:07.25"},
    {"time with tenths",
     [] {
       // Without a precision the third index prints 4 unpadded.
       return Format("%0:.2d:%1:.2d.%2:d", {3, 7, 4});
     },
     "03:07.4"},
    {"index reorders",
     [] {
       return Format("%1:s %0:s", {"a", "b"});
     },
     "b a"},
    {"after an index the next follows it",
     [] {
       // A plain specifier after %1: takes index 2, so it reads c and a is never printed.
       return Format("%1:s %s", {"a", "b", "c"});
     },
     "b c"},
    {"index reuses an argument", [] { return Format("%0:d-%0:d", {7}); }, "7-7"},
    {"hex", [] { return Format("%x", {255}); }, "FF"},
    {"hex of a negative Integer is 32 bits", [] { return Format("%x", {-1}); }, "FFFFFFFF"},
    {"hex of a negative Int64 is 64 bits", [] { return Format("%x", {Int64{-1}}); }, "FFFFFFFFFFFFFFFF"},
    {"hex of a result code",
     [] { return Format("DirectSound call failed: %x", {static_cast<Integer>(0x88780078)}); },
     "DirectSound call failed: 88780078"},
    {"hex precision", [] { return Format("%.4x", {255}); }, "00FF"},
    {"upper-case type letters",
     [] {
       // Upper-case type letters act like lower-case ones; hex digits come out upper-case either
       // way, 171 as AB.
       return Format("%X %D", {171, 3});
     },
     "AB 3"},
    {"u of a negative Integer", [] { return Format("%u", {-1}); }, "4294967295"},
    {"d of a Cardinal above MaxInt", [] { return Format("%d", {Cardinal{4294967295u}}); }, "4294967295"},
    {"d of a UInt64", [] { return Format("%d", {UInt64{18446744073709551615ull}}); }, "18446744073709551615"},
    {"d of Int64", [] { return Format("%d", {Int64{-9000000000}}); }, "-9000000000"},
    {"d of a Byte", [] { return Format("%d", {Byte{200}}); }, "200"},
    {"n without decimals of an integer", [] { return Format("%.0n", {1234567}); }, "1,234,567"},
    {"n without decimals of a float", [] { return Format("%.0n", {1234567.0}); }, "1,234,567"},
    {"n of a Cardinal", [] { return Format("%.0n bytes", {Cardinal{4294967295u}}); }, "4,294,967,295 bytes"},
    {"n default two decimals", [] { return Format("%n", {1234567.891}); }, "1,234,567.89"},
    {"n rounds into a new group", [] { return Format("%.0n", {999.5}); }, "1,000"},
    {"n negative", [] { return Format("%n", {-1234.5}); }, "-1,234.50"},
    {"n small", [] { return Format("%.0n", {12}); }, "12"},
    {"s", [] { return Format("<%s>", {"abc"}); }, "<abc>"},
    {"s of a String", [] { return Format("%s!", {String("x y")}); }, "x y!"},
    {"s width right-justifies", [] { return Format("%5s|", {"ab"}); }, "   ab|"},
    {"s width left-justifies", [] { return Format("%-5s|", {"ab"}); }, "ab   |"},
    {"s width never cuts", [] { return Format("%2s", {"abcd"}); }, "abcd"},
    {"s precision cuts", [] { return Format("%.2s", {"abcd"}); }, "ab"},
    {"s width counts characters", [] { return Format("%4s", {"\xC3\xA9"}); }, "   \xC3\xA9"},
    {"a percent sign in an argument stays text", [] { return Format("%s", {"100%d %s %%"}); }, "100%d %s %%"},
    {"s of a char", [] { return Format("%s", {'x'}); }, "x"},
    {"star width",
     [] {
       // The star takes the width from the argument list first, 5, then formats 42 in that width.
       return Format("%*d", {5, 42});
     },
     "   42"},
    {"star width left",
     [] {
       return Format("%-*d|", {4, 7});
     },
     "7   |"},
    {"star precision",
     [] {
       // Precision 1 is read from the list; 2.25 rounds away from zero to 2.3, not to the even
       // 2.2.
       return Format("%.*f", {1, 2.25});
     },
     "2.3"},
    {"width of a number",
     [] {
       return Format("%5d|%-5d|", {12, 34});
     },
     "   12|34   |"},
    {"f default two decimals", [] { return Format("%f", {1.5}); }, "1.50"},
    {"f three decimals", [] { return Format("%.3f", {3.14159}); }, "3.142"},
    {"f rounds half away from zero",
     [] {
       // Exact halves round away from zero; 2.675 below is stored a little under the half, so it
       // rounds down to 2.67.
       return Format("%.0f|%.0f", {2.5, -2.5});
     },
     "3|-3"},
    {"f of a value just below a half", [] { return Format("%.2f", {2.675}); }, "2.67"},
    {"f rounding to zero loses the sign", [] { return Format("%.2f", {-0.001}); }, "0.00"},
    {"f field of five with one decimal", [] { return Format("%5.1f Hz", {0.5}); }, "  0.5 Hz"},
    {"f of a float", [] { return Format("%.1f", {2.25f}); }, "2.3"},
    {"f of an integer", [] { return Format("%.1f", {3}); }, "3.0"},
    {"f of a huge value falls back to scientific", [] { return Format("%.2f", {1e20}); }, "1E20"},
    {"e default", [] { return Format("%e", {1234.5}); }, "1.23450000000000E+003"},
    {"e precision counts all digits", [] { return Format("%.3e", {1234.5}); }, "1.23E+003"},
    {"e negative small", [] { return Format("%.2e", {-0.000123}); }, "-1.2E-004"},
    {"e zero", [] { return Format("%.3e", {0.0}); }, "0.00E+000"},
    {"g fixed", [] { return Format("%g", {1234.5}); }, "1234.5"},
    {"g drops trailing zeros", [] { return Format("%g", {0.5}); }, "0.5"},
    {"m", [] { return Format("%m", {1234.5}); }, "$1,234.50"},
    {"percent", [] { return Format("100%%", {}); }, "100%"},
    {"no specifiers", [] { return Format("plain text"); }, "plain text"},
    {"variadic form", [] { return Format("%s=%d", String("a"), 5); }, "a=5"},
    {"enum value", [] { return Format("%d", {TestKind::B}); }, "1"},
};

// The case name streamed after each check tells which table row failed.
TEST(Format, GivesTheClassLibraryResults) {
  for (const auto& c : kFormatCases) EXPECT_EQ(c.Make(), c.Expected) << c.Name;
}

struct BadFormat {
  const char* Fmt;
  std::function<String()> Make;
  const char* Message;
};

// A type mismatch, an unknown letter or a cut-off specifier gives one message quoting the whole
// format string; too few arguments, or an index past them, give the other.
TEST(Format, MismatchesThrowEConvertError) {
  const BadFormat cases[] = {
      {"%d", [] { return Format("%d", {"x"}); }, "Format '%d' invalid or incompatible with argument"},
      {"%d", [] { return Format("%d", {1.5}); }, "Format '%d' invalid or incompatible with argument"},
      {"%d", [] { return Format("%d", {true}); }, "Format '%d' invalid or incompatible with argument"},
      {"%x", [] { return Format("%x", {2.0}); }, "Format '%x' invalid or incompatible with argument"},
      {"%s", [] { return Format("%s", {5}); }, "Format '%s' invalid or incompatible with argument"},
      {"%f", [] { return Format("%f", {"1.5"}); }, "Format '%f' invalid or incompatible with argument"},
      {"%k", [] { return Format("%k", {1}); }, "Format '%k' invalid or incompatible with argument"},
      {"ends with %", [] { return Format("50%", {}); }, "Format '50%' invalid or incompatible with argument"},
      {"ends inside a specifier", [] { return Format("%5", {1}); },
       "Format '%5' invalid or incompatible with argument"},
      {"star needs an integer",
       [] {
         // The star consumes the first argument, a string, where an integer width is needed.
         return Format("%*d", {"a", 1});
       },
       "Format '%*d' invalid or incompatible with argument"},
      {"missing", [] { return Format("%d %d", {1}); }, "No argument for format '%d %d'"},
      {"index past the end", [] { return Format("%3:d", {1}); }, "No argument for format '%3:d'"},
  };
  for (const auto& c : cases) {
    // Only EConvertError is caught: any other exception fails the test, and a call that throws
    // nothing is reported with its format.
    try {
      c.Make();
      ADD_FAILURE() << c.Fmt << " did not throw";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Fmt;
    }
  }
}

// %p prints the address as 16 hex digits, the same text as IntToHex of its integer value with 16
// digits.
TEST(Format, PointerIsHex) {
  int x = 0;
  const String s = Format("%p", {static_cast<const void*>(&x)});
  EXPECT_EQ(s.size(), 16u);
  EXPECT_EQ(s, IntToHex(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(&x)), 16));
}

struct FloatCase {
  Extended Value;
  TFloatFormat Fmt;
  int Precision;
  int Digits;
  const char* Expected;
};

TEST(FloatToStrF, Table) {
  // ffNumber adds ',' groups with Digits decimals. In ffExponent, Digits is the least count of
  // exponent digits, hence +00, +3 and -004. ffGeneral keeps fixed form for 1234.5 and 0.0001 but
  // turns to 1.23E3 and 1E-5, and 99.96 at three digits rounds to 100. ffCurrency puts a negative
  // in parentheses.
  const FloatCase cases[] = {
      // Fixed shows Precision significant digits, then zeros up to Digits decimals.
      {1.23456, ffFixed, 3, 3, "1.230"},
      {15.6789, ffFixed, 3, 3, "15.700"},
      {3.14159, ffFixed, 2, 4, "3.1000"},
      {0.0123456, ffFixed, 3, 3, "0.012"},
      {0.5, ffFixed, 15, 0, "1"},
      {-1.005, ffFixed, 15, 1, "-1.0"},
      {0, ffFixed, 15, 2, "0.00"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {-1234567, ffNumber, 15, 0, "-1,234,567"},
      {123, ffNumber, 15, 1, "123.0"},
      {1.5, ffExponent, 4, 2, "1.500E+00"},
      {-1234.5, ffExponent, 3, 0, "-1.23E+3"},
      {0.00012345, ffExponent, 2, 3, "1.2E-004"},
      {1234.5, ffGeneral, 15, 0, "1234.5"},
      {1234.5, ffGeneral, 3, 0, "1.23E3"},
      {0.0001, ffGeneral, 15, 0, "0.0001"},
      {0.00001, ffGeneral, 15, 0, "1E-5"},
      {99.96, ffGeneral, 3, 0, "100"},
      {-12.5, ffCurrency, 15, 2, "($12.50)"},
  };
  // Extended is cast to double for the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, c.Fmt, c.Precision, c.Digits), c.Expected)
        << static_cast<double>(c.Value) << " format " << c.Fmt << " " << c.Precision << "," << c.Digits;
}

// 123456789012345 has 15 digits and stays fixed, while 1e15 needs 16 and turns scientific; 2/3
// shows its fifteenth digit rounded up to 7.
TEST(FloatToStr, FifteenSignificantDigits) {
  const std::pair<Extended, const char*> cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e-10, "1.5E-10"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0, "0"},
      {44100, "44100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.first), c.second);
}

TEST(FloatToStr, NonFiniteValues) {
  // Non-finite values give the texts NAN and -INF rather than throwing.
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(StrToFloat, ParsesAndRefuses) {
  // Spaces around the number, a bare leading or trailing point and a plus sign are all accepted.
  const std::pair<const char*, Extended> good[] = {
      {"1.5", 1.5L},      {" 2.25 ", 2.25L}, {"-3", -3.0L}, {"1e3", 1000.0L},
      {"1.5E-2", 0.015L}, {".5", 0.5L},      {"+4.", 4.0L},
  };
  for (const auto& g : good) EXPECT_EQ(StrToFloat(g.first), g.second) << g.first;
  // Comma decimals, a second point, an empty exponent, a doubled sign, a hex prefix, an inner
  // space and the empty string are each refused with the value quoted in the message.
  for (const char* bad : {"abc", "", "1,5", "1.5.2", "1e", "--1", "0x10", "1 2"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), String("'") + bad + "' is not a valid floating point value");
    }
  }
  // The Def form returns the given default where StrToFloat would throw.
  EXPECT_EQ(StrToFloatDef("x", 7.5L), 7.5L);
}

TEST(FormatFloat, Patterns) {
  EXPECT_EQ(FormatFloat("0.00", 3.14159), "3.14");
  EXPECT_EQ(FormatFloat("#,##0", 1234567.4), "1,234,567");
  EXPECT_EQ(FormatFloat("#,##0.0", -1234.56), "-1,234.6");
  EXPECT_EQ(FormatFloat("000", 7), "007");
  EXPECT_EQ(FormatFloat("0.###", 2.5), "2.5");
  // # places are optional, so zero with no 0 place prints nothing at all.
  EXPECT_EQ(FormatFloat("#.##", 0), "");
  // -3.25 rounds away from zero to -3.3, and the text after the digits is copied as it stands.
  EXPECT_EQ(FormatFloat("0.0 dB", -3.25), "-3.3 dB");
  EXPECT_EQ(FormatFloat("0.00E+00", 12345), "1.23E+04");
  // After ';' comes the pattern for negatives, which adds no minus sign of its own: -5 gives (5).
  EXPECT_EQ(FormatFloat("0;(0)", -5), "(5)");
  // Double-quoted text is copied without its quotes.
  EXPECT_EQ(FormatFloat("\"x\"0", 5), "x5");
}

}  // namespace
