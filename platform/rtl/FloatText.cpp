// Floating point to text and back, with the class library's rules: the value is first
// taken to 18 significant digits, then rounded half away from zero to what the format
// shows. Locale-free (std::to_chars / std::from_chars).
#include "FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "SysUtils.h"

TFloatDecimal FloatToDecimal(Extended Value, Integer Precision, Integer Decimals) {
  TFloatDecimal d;
  if (std::isnan(Value)) {
    d.Special = "NAN";
    return d;
  }
  if (std::isinf(Value)) {
    d.Negative = Value < 0;
    d.Special = "INF";
    return d;
  }
  // Precision is clamped to 1..18, the digits that the 17-decimal scientific text below can
  // supply.
  if (Precision > 18) Precision = 18;
  if (Precision < 1) Precision = 1;
  // Zero returns with empty Digits and no sign, so -0.0 shows as plain zero.
  if (Value == 0) return d;
  d.Negative = std::signbit(Value);
  char buf[64];
  // Scientific with 17 decimals gives 18 significant digits: 1234.5 becomes
  // "1.23450000000000000e+03", so digits is "123450000000000000" and exp10 is 3.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 17);
  const char* e = buf;
  while (e < res.ptr && *e != 'e') ++e;
  String digits;
  for (const char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp10 = 0;
  // The '+' of the exponent is skipped because from_chars accepts no leading plus sign.
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exp10);
  // With exp10 3 from 1234.5, exponent is 4: 0.12345 x 10^4.
  int exponent = exp10 + 1;  // value = 0.d1d2d3... x 10^exponent

  // Keep at most Precision digits and at most Decimals after the decimal point.
  long keep = Precision;
  // exponent + Decimals is how many digits lie before the cut: 0.0062 with 2 decimals has exponent
  // -2, so keep is 0 and only the rounding below can leave a digit.
  if (Decimals < 9999) keep = std::min<long>(keep, static_cast<long>(exponent) + Decimals);
  // A cut even further left, such as 0.00062 with 2 decimals (keep -1), cannot round up to a shown
  // digit, so the value is zero.
  if (keep < 0) {
    d.Negative = false;
    return d;
  }
  // The digit just past the cut decides rounding, half away from zero since the digits are of the
  // magnitude.
  const bool up =
      static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(std::min<std::size_t>(digits.size(), static_cast<std::size_t>(keep)));
  // The carry runs left over nines; when all are nines a new leading 1 raises the exponent: 9.96
  // to 2 digits gives "99", then "00", then "100" with exponent 2, which is 10.
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // For 0.0062 with keep 0, digits is empty, so the '1' alone gives 0.01.
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    d.Negative = false;  // a value rounded to zero shows no sign
    return d;
  }
  d.Digits = digits;
  d.Exponent = exponent;
  return d;
}

// Exponent text with at least MinDigits digits: Exp -5 with MinDigits 3 gives "E-005", Exp 7 with
// ForceSign gives "E+7" when MinDigits is 1 or less.
static String FtExponentText(int Exp, int MinDigits, bool ForceSign) {
  String r = "E";
  if (Exp < 0)
    r += '-';
  else if (ForceSign)
    r += '+';
  String n = IntToStr(Exp < 0 ? -Exp : Exp);
  if (static_cast<int>(n.size()) < MinDigits)
    n.insert(0, static_cast<std::size_t>(MinDigits) - n.size(), '0');
  return r + n;
}

static String FtSpecial(const TFloatDecimal& d) { return (d.Negative ? "-" : "") + d.Special; }

// Integer part with optional thousands separators, then Digits decimals (zero padded).
static String FtFixedBody(const TFloatDecimal& d, int Digits, bool Thousands) {
  // Zero has empty Digits, so its exponent is taken as 0 and the integer part is "0".
  const int e = d.Digits.empty() ? 0 : d.Exponent;
  String ip;
  if (e <= 0) {
    ip = "0";
  } else {
    // Positions past the stored digits are zeros: digits "1234" with exponent 6 give "123400".
    for (int i = 0; i < e; ++i)
      ip += i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(i)] : '0';
  }
  if (Thousands) {
    // Separators go in every three digits from the right, e.g. "1234567" becomes "1,234,567".
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3)
      ip.insert(static_cast<std::size_t>(i), 1, ThousandSeparator);
  }
  if (Digits <= 0) return ip;
  String fp;
  for (int i = 0; i < Digits; ++i) {
    // k counts from the first digit, so a negative k lies before it: 0.05 has digits "5" and
    // exponent -1, and 2 decimals give "05".
    const int k = e + i;  // index into the digit string
    fp += (k >= 0 && k < static_cast<int>(d.Digits.size())) ? d.Digits[static_cast<std::size_t>(k)] : '0';
  }
  return ip + DecimalSeparator + fp;
}

static String FtGeneral(const TFloatDecimal& d, int Precision, int ExpDigits) {
  if (d.Digits.empty()) return "0";
  String r = d.Negative ? "-" : "";
  const int e = d.Exponent;
  const int n = static_cast<int>(d.Digits.size());
  if (e > Precision || e < -3) {
    r += d.Digits[0];
    if (n > 1) r += DecimalSeparator + d.Digits.substr(1);
    // Mantissa has one digit before the point and the exponent has no forced '+': 0.00001 gives
    // "1E-5" when ExpDigits is 0 or 1.
    return r + FtExponentText(e - 1, ExpDigits, false);
  }
  // Leading zeros after the point: digits "12" with exponent -2 give "0.0012".
  if (e <= 0) return r + "0" + DecimalSeparator + String(static_cast<std::size_t>(-e), '0') + d.Digits;
  // All digits in the integer part, padded with zeros: digits "12" with exponent 4 give "1200".
  if (n <= e) return r + d.Digits + String(static_cast<std::size_t>(e - n), '0');
  return r + d.Digits.substr(0, static_cast<std::size_t>(e)) + DecimalSeparator +
         d.Digits.substr(static_cast<std::size_t>(e));
}

String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
  if (Precision > 18) Precision = 18;
  if (Precision < 1) Precision = 1;
  switch (Format) {
    case ffGeneral:
    case ffExponent: {
      // 9999 sets no limit on decimals; only Precision counts here.
      const TFloatDecimal d = FloatToDecimal(Value, Precision, 9999);
      if (!d.Special.empty()) return FtSpecial(d);
      // For the general and exponent formats, Digits is the least number of exponent digits, kept
      // to 0..4.
      const int expDigits = std::clamp(Digits, 0, 4);
      if (Format == ffGeneral) return FtGeneral(d, Precision, expDigits);
      String mant = d.Digits;
      // The exponent format always shows Precision mantissa digits, padded with zeros: 1234.5 at
      // Precision 4 and Digits 2 gives "1.235E+03".
      mant.resize(static_cast<std::size_t>(Precision), '0');
      String r = d.Negative ? "-" : "";
      r += mant[0];
      if (Precision > 1) r += DecimalSeparator + mant.substr(1);
      // Zero has no digits and is shown with exponent 0.
      return r + FtExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, expDigits, true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // For the fixed formats Digits is the number of decimals, 0..18.
      Digits = std::clamp(Digits, 0, 18);
      const TFloatDecimal d = FloatToDecimal(Value, Precision, Digits);
      if (!d.Special.empty()) return FtSpecial(d);
      // An integer part wider than Precision cannot be shown in fixed form, so the value falls
      // back to general notation.
      if (!d.Digits.empty() && d.Exponent > Precision) return FtGeneral(d, Precision, 0);
      const String body = FtFixedBody(d, Digits, Format != ffFixed);
      // Currency marks a negative value with parentheses rather than a minus sign.
      if (Format == ffCurrency) return d.Negative ? "($" + body + ")" : "$" + body;
      return d.Negative ? "-" + body : body;
    }
  }
  // Reached only for a Format value outside the cases handled above.
  return String();
}

String FloatToStr(Extended Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

// Blanks around, a sign, digits with at most one ".", an optional exponent.
bool TryStrToFloat(const String& S, Extended& Value) {
  const String t = Trim(S);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t start = i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == DecimalSeparator && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are refused.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j >= t.size()) return false;
    for (; j < t.size(); ++j)
      if (t[j] < '0' || t[j] > '9') return false;
    i = j;
  }
  // Any trailing character, such as "12a", makes the text invalid.
  if (i != t.size()) return false;
  long double v = 0;
  // Parsing starts after the sign, because from_chars takes no '+'; a '-' is applied afterwards
  // from t[0].
  const char* first = t.data() + start;
  auto res = std::from_chars(first, t.data() + t.size(), v, std::chars_format::general);
  // A value outside the range of long double comes back as an error code and is refused.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  Value = t[0] == '-' ? -v : v;
  return true;
}

Extended StrToFloat(const String& S) {
  Extended v = 0;
  if (!TryStrToFloat(S, v)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return v;
}

Extended StrToFloatDef(const String& S, Extended Default) {
  Extended v = 0;
  return TryStrToFloat(S, v) ? v : Default;
}

// ---- FormatFloat ----
// Sections "positive;negative;zero"; placeholders 0 and #, one ".", "," for thousands,
// E+ E- e+ e- with the exponent's zeros, quoted text; other characters stand as they are.
// Text before the first placeholder leads, all other text follows the number.
namespace {

struct FfPattern {
  String Prefix, Suffix;
  int IntZeros = 0;  // placeholders from the first "0" to the point
  int DecZeros = 0;  // decimals always shown
  int DecMax = 0;    // decimals shown at most
  bool Thousands = false;
  bool Scientific = false;
  bool ExpPlus = false;
  int ExpDigits = 0;
};

// Splits on ';' outside quotes and keeps the quote marks, so FfParse still sees them: "0;(0)"
// gives "0" and "(0)".
std::vector<String> FfSections(const String& F) {
  std::vector<String> parts(1);
  char quote = 0;
  for (char c : F) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

FfPattern FfParse(const String& S) {
  FfPattern p;
  bool seenDigit = false, point = false, firstZero = false;
  std::size_t i = 0;
  while (i < S.size()) {
    const char c = S[i];
    // Text counts as prefix until the first placeholder and as suffix after it.
    String& text = seenDigit ? p.Suffix : p.Prefix;
    if (c == '"' || c == '\'') {
      const auto end = S.find(c, i + 1);
      // An unclosed quote takes the rest of the section as literal text.
      text += S.substr(i + 1, (end == String::npos ? S.size() : end) - i - 1);
      i = end == String::npos ? S.size() : end + 1;
    } else if ((c == '0' || c == '#') && !p.Scientific) {
      seenDigit = true;
      if (point) {
        ++p.DecMax;
        // DecZeros records the position of the last '0' after the point: ".0#0#" gives DecMax 4
        // and DecZeros 3.
        if (c == '0') p.DecZeros = p.DecMax;
      } else {
        if (c == '0') firstZero = true;
        // Counting starts at the first '0', so "#0#0" gives IntZeros 3.
        if (firstZero) ++p.IntZeros;
      }
      ++i;
    } else if (c == '.' && !point && !p.Scientific) {
      point = true;
      ++i;
    } else if (c == ',' && !point && !p.Scientific) {
      p.Thousands = true;
      ++i;
    } else if ((c == 'E' || c == 'e') && seenDigit && !p.Scientific && i + 1 < S.size() &&
               (S[i + 1] == '+' || S[i + 1] == '-')) {
      p.Scientific = true;
      p.ExpPlus = S[i + 1] == '+';
      i += 2;
      while (i < S.size() && S[i] == '0') {
        ++p.ExpDigits;
        ++i;
      }
    } else {
      text += c;
      ++i;
    }
  }
  return p;
}

String FfNumber(const FfPattern& p, Extended v, bool& zero) {
  if (p.Scientific) {
    // The mantissa has one digit before the point and DecMax after it, so the value is rounded to
    // 1 + DecMax significant digits.
    const TFloatDecimal d = FloatToDecimal(v, std::min(18, 1 + p.DecMax), 9999);
    zero = d.Digits.empty();
    String dec = d.Digits.size() > 1 ? d.Digits.substr(1) : String();
    dec.resize(static_cast<std::size_t>(p.DecMax), '0');
    while (static_cast<int>(dec.size()) > p.DecZeros && dec.back() == '0') dec.pop_back();
    // Zero shows a "0" mantissa and an exponent of 0.
    String r(1, zero ? '0' : d.Digits[0]);
    if (!dec.empty()) r += DecimalSeparator + dec;
    return r + FtExponentText(zero ? 0 : d.Exponent - 1, p.ExpDigits, p.ExpPlus);
  }
  // The fixed path rounds to DecMax decimals within 18 significant digits.
  const TFloatDecimal d = FloatToDecimal(v, 18, p.DecMax);
  zero = d.Digits.empty();
  String body = FtFixedBody(d, p.DecMax, false);
  String ip = body.substr(0, body.find(DecimalSeparator));
  String dec = p.DecMax > 0 ? body.substr(ip.size() + 1) : String();
  while (static_cast<int>(dec.size()) > p.DecZeros && dec.back() == '0') dec.pop_back();
  // An integer part of "0" is dropped so "#.##" shows 0.5 as ".5"; IntZeros brings back as many
  // leading zeros as the pattern asks.
  if (ip == "0") ip.clear();
  if (static_cast<int>(ip.size()) < p.IntZeros)
    ip.insert(0, static_cast<std::size_t>(p.IntZeros) - ip.size(), '0');
  if (p.Thousands)
    for (int k = static_cast<int>(ip.size()) - 3; k > 0; k -= 3)
      ip.insert(static_cast<std::size_t>(k), 1, ThousandSeparator);
  return dec.empty() ? ip : ip + DecimalSeparator + dec;
}

}  // namespace

String FormatFloat(const String& Format, Extended Value) {
  // NaN and infinities ignore the format and take FloatToStr's text.
  if (std::isnan(Value) || std::isinf(Value)) return FloatToStr(Value);
  const std::vector<String> sec = FfSections(Format);
  const bool neg = Value < 0;
  // The zero section applies only when a third section exists and is not empty; otherwise zero is
  // formatted by the first section.
  if (Value == 0 && sec.size() > 2 && !sec[2].empty()) {
    const FfPattern p = FfParse(sec[2]);
    bool z = false;
    return p.Prefix + FfNumber(p, 0, z) + p.Suffix;
  }
  // A negative section writes its own sign marks, so no minus is added for it.
  const bool ownNegative = neg && sec.size() > 1 && !sec[1].empty();
  const FfPattern p = FfParse(ownNegative ? sec[1] : sec[0]);
  bool zero = false;
  const String num = FfNumber(p, std::fabs(Value), zero);
  // No minus appears when the value rounds to zero: -0.001 with "0.00" gives "0.00".
  const bool sign = neg && !ownNegative && !zero;
  return (sign ? "-" : "") + p.Prefix + num + p.Suffix;
}
