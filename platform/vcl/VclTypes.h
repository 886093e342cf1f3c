// Small value types the class library's controls share: enum sets, shift state, mouse
// buttons, cursors, alignment, modal results and the message record of a window.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "SysTypes.h"
#include "WinTypes.h"

// A set of enum values (the class library's "set of"), enough for Contains/<</>>/==.
template <typename E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  // Each listed value sets its own bit, so a value listed twice counts once: {ssShift, ssShift} ==
  // {ssShift}.
  constexpr TEnumSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  // Adds in place and returns the set, so additions chain: s << ssShift << ssCtrl gives the mask
  // 5.
  constexpr TEnumSet& operator<<(E e) {
    FBits |= Bit(e);
    return *this;
  }
  // Removes in place; removing a value that is absent leaves the set as it was.
  constexpr TEnumSet& operator>>(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  // Union, difference and intersection each build a new set from the two masks: {ssShift, ssAlt} -
  // {ssAlt} is {ssShift}, and * keeps only the values in both.
  constexpr TEnumSet operator+(TEnumSet o) const { return FromBits(FBits | o.FBits); }
  constexpr TEnumSet operator-(TEnumSet o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TEnumSet operator*(TEnumSet o) const { return FromBits(FBits & o.FBits); }
  constexpr bool operator==(const TEnumSet& o) const { return FBits == o.FBits; }
  constexpr std::uint64_t Bits() const { return FBits; }
  // Rebuilds a set from a mask taken from Bits, so FromBits(s.Bits()) == s.
  static constexpr TEnumSet FromBits(std::uint64_t b) {
    TEnumSet s;
    s.FBits = b;
    return s;
  }

 private:
  // Value e owns bit 1 << e, so ssCtrl (2) is mask 4; enum values must stay below 64 to fit the
  // 64-bit mask.
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t{1} << static_cast<unsigned>(e); }
  std::uint64_t FBits = 0;
};

// The order of these values fixes their bits: reordering or inserting one changes every later mask
// that Bits returns.
enum TShiftStateEnum { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TEnumSet<TShiftStateEnum>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TCursor = int;
// Cursors are plain ints: crDefault is 0 and the named shapes are negative, with -5, -16 and -17
// left without a name here.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TModalResult = int;
// Modal results are plain ints counting up from mrNone (0) to mrYesToAll (10).
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// Virtual key codes keep their Windows values (VK_ESCAPE comes with the platform types).
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// F1 to F12 run without a gap from 0x70, so Fn is VK_F1 + n - 1: F5 is 0x74.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
