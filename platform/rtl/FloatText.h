// The decimal digits of a floating-point value as the class library's number formats use them.
#pragma once
#include "SysTypes.h"

struct TFloatDecimal {
  bool Negative = false;
  Integer Exponent = 0;  // value = 0.Digits x 10^Exponent
  String Digits;         // significant digits, no trailing zeros; empty for zero
  String Special;        // "NAN" or "INF" for values without digits
};

// At most Precision (1..18) significant digits and at most Decimals after the point
// (9999: no limit), rounded half away from zero.
TFloatDecimal FloatToDecimal(Extended Value, Integer Precision, Integer Decimals);
