// Format: our own parser of the class library's specifiers over a typed argument list.
// The format text is only ever read here, never handed to a C formatting function.
#include <cstdint>

#include "SysUtils.h"

namespace {

[[noreturn]] void FmtInvalid(const String& Fmt) {
  throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

[[noreturn]] void FmtMissing(const String& Fmt) {
  throw EConvertError("No argument for format '" + Fmt + "'");
}

// Width and precision count characters, so a UTF-8 sequence counts once.
std::size_t FmtCharCount(std::string_view s) {
  std::size_t n = 0;
  // Only bytes outside the 10xxxxxx continuation pattern start a character.
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts at the start of character number chars: "héllo" with 2 keeps "hé", and a shorter text is
// returned whole.
std::string_view FmtFirstChars(std::string_view s, std::size_t chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

// Zeros go between the sign and the digits: "-42" with prec 5 gives "-00042".
String FmtMinDigits(String digits, int prec) {
  bool neg = !digits.empty() && digits[0] == '-';
  if (neg) digits.erase(0, 1);
  if (prec > 0 && static_cast<int>(digits.size()) < prec)
    digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
  return neg ? "-" + digits : digits;
}

class FmtParser {
 public:
  FmtParser(const String& fmt, const TVarRec* args, std::size_t count) : Fmt(fmt), Args(args), Count(count) {}

  // A "%%" gives a literal percent sign, and a lone '%' at the end of Fmt throws.
  String Run() {
    String out;
    std::size_t i = 0;
    const std::size_t n = Fmt.size();
    while (i < n) {
      const auto pct = Fmt.find('%', i);
      if (pct == String::npos) {
        out.append(Fmt, i, String::npos);
        break;
      }
      out.append(Fmt, i, pct - i);
      i = pct + 1;
      if (i >= n) FmtInvalid(Fmt);
      if (Fmt[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out += Specifier(i);
    }
    return out;
  }

 private:
  // Throws once the arguments run out, so every specifier consumes exactly one argument and a "*"
  // consumes one more.
  const TVarRec& Next() {
    if (ArgIndex >= Count) FmtMissing(Fmt);
    return Args[ArgIndex++];
  }

  // A number of digits or "*" (taken from the next Integer argument); -1 when absent.
  int ReadNumber(std::size_t& i) {
    if (i < Fmt.size() && Fmt[i] == '*') {
      ++i;
      const TVarRec& a = Next();
      if (a.VType != TVarRec::vtInteger) FmtInvalid(Fmt);
      // A negative "*" argument becomes -1, the same as no number at all.
      return static_cast<int>(std::max<Int64>(-1, std::min<Int64>(a.VInteger, INT32_MAX)));
    }
    if (i >= Fmt.size() || Fmt[i] < '0' || Fmt[i] > '9') return -1;
    Int64 v = 0;
    while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
      // Clamping on every digit keeps a long run of digits from overflowing.
      v = std::min<Int64>(v * 10 + (Fmt[i] - '0'), INT32_MAX);
      ++i;
    }
    return static_cast<int>(v);
  }

  // Reads a specifier in the order [index:][-][width][.prec]type and returns its padded text.
  String Specifier(std::size_t& i) {
    int num = ReadNumber(i);
    if (num >= 0 && i < Fmt.size() && Fmt[i] == ':') {
      // An index moves the argument position for later specifiers as well: "%1:s %s" takes
      // arguments 1 and then 2.
      ArgIndex = static_cast<std::size_t>(num);
      ++i;
      num = -1;
    }
    bool left = false;
    // '-' is recognised only when no number was read yet, because a number read before it can only
    // be an index.
    if (num < 0 && i < Fmt.size() && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    const int width = num >= 0 ? num : ReadNumber(i);
    int prec = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      prec = ReadNumber(i);
      // A '.' with no digits after it gives precision 0.
      if (prec < 0) prec = 0;
    }
    if (i >= Fmt.size()) FmtInvalid(Fmt);
    // Setting bit 0x20 lower-cases an ASCII letter, so 'D' and 'd' are the same type.
    const char type = static_cast<char>(Fmt[i] | 0x20);
    ++i;
    String body = Convert(type, prec);
    const std::size_t chars = FmtCharCount(body);
    // Padding counts characters rather than bytes, so UTF-8 text lines up.
    if (width > 0 && chars < static_cast<std::size_t>(width)) {
      const String pad(static_cast<std::size_t>(width) - chars, ' ');
      body = left ? body + pad : pad + body;
    }
    return body;
  }

  String Convert(char type, int prec) {
    switch (type) {
      case 'd':
      case 'u':
      case 'x':
        return IntegerText(type, prec, Next());
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm':
        return FloatText(type, prec, Next());
      case 'p': {
        const TVarRec& a = Next();
        if (a.VType != TVarRec::vtPointer) FmtInvalid(Fmt);
        // A pointer shows as 16 hex digits.
        return IntToHex(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(a.VPointer)), 16);
      }
      case 's': {
        const TVarRec& a = Next();
        std::string_view s;
        char ch = 0;
        if (a.VType == TVarRec::vtString) {
          s = a.VString;
        } else if (a.VType == TVarRec::vtChar) {
          ch = static_cast<char>(a.VInteger);
          s = std::string_view(&ch, 1);
        } else {
          FmtInvalid(Fmt);
        }
        // A precision cuts a string to that many characters.
        if (prec >= 0) s = FmtFirstChars(s, static_cast<std::size_t>(prec));
        return String(s);
      }
      default:
        FmtInvalid(Fmt);
    }
  }

  String IntegerText(char type, int prec, const TVarRec& a) {
    if (a.VType != TVarRec::vtInteger) FmtInvalid(Fmt);
    String t;
    if (type == 'd') {
      t = a.VUnsigned ? UIntToStr(static_cast<UInt64>(a.VInteger)) : IntToStr(a.VInteger);
    } else if (type == 'u') {
      // Without VIs64 the value is taken as 32-bit unsigned, so -1 shows as 4294967295.
      t = a.VIs64 ? UIntToStr(static_cast<UInt64>(a.VInteger)) : UIntToStr(static_cast<Cardinal>(a.VInteger));
    } else {
      // Hex follows the same 32-bit rule as 'u', so a 32-bit -1 gives FFFFFFFF when IntToHex
      // writes uppercase digits.
      const Int64 v = a.VIs64 ? a.VInteger : static_cast<Int64>(static_cast<Cardinal>(a.VInteger));
      t = IntToHex(v, 0);
    }
    return FmtMinDigits(t, prec);
  }

  // Integers are taken as numbers too (the class library refuses them; counts such as
  // memory sizes are shown with %n).
  String FloatText(char type, int prec, const TVarRec& a) {
    Extended v = 0;
    if (a.VType == TVarRec::vtExtended) {
      v = a.VExtended;
    } else if (a.VType == TVarRec::vtInteger) {
      v = a.VUnsigned ? static_cast<Extended>(static_cast<UInt64>(a.VInteger))
                      : static_cast<Extended>(a.VInteger);
    } else {
      FmtInvalid(Fmt);
    }
    switch (type) {
      case 'e':
        // 'e' and 'g' read prec as significant digits, 15 by default, with at least three exponent
        // digits.
        return FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3);
      case 'f':
        // 'f', 'n' and 'm' read prec as decimals, 2 by default.
        return FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec);
      case 'g':
        return FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 3);
      case 'n':
        return FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec);
      default:
        // The default case is 'm', the currency form.
        return FloatToStrF(v, ffCurrency, 18, prec < 0 ? 2 : prec);
    }
  }

  // Fmt is held by reference, so the parser must not outlive the string passed to Format.
  const String& Fmt;
  const TVarRec* Args;
  std::size_t Count;
  std::size_t ArgIndex = 0;
};

}  // namespace

String Format(const String& Fmt, const TVarRec* Args, std::size_t Count) {
  return FmtParser(Fmt, Args, Count).Run();
}

String Format(const String& Fmt, std::initializer_list<TVarRec> Args) {
  return FmtParser(Fmt, Args.begin(), Args.size()).Run();
}
