#!/usr/bin/env python3
"""Independent reference for the merge overlap's fades and mix.

q = 1 / (U + 1) in IEEE double; the gain k q (fade-in) or 1 - k q (fade-out) is formed with a
64-bit significand (x87 extended) and held as a double; each sample x gain is formed exactly,
rounded to a 64-bit significand with ties to even, then to the nearest integer, ties to even.
The mix is the clamped integer sum. Prints the rows committed in test_fileops_merge.cpp.
"""
from fractions import Fraction
import math
import struct


def round_bits(q: Fraction, bits: int) -> Fraction:
    if q == 0:
        return q
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = a * scale
    fl = math.floor(m)
    rem = m - fl
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and fl % 2 == 1):
        fl += 1
    return sign * Fraction(fl) / scale


def nearest_even(q: Fraction) -> int:
    fl = math.floor(q)
    rem = q - fl
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and fl % 2 == 1):
        fl += 1
    return int(fl)


def gain(u: int, k: int, fade_in: bool) -> Fraction:
    q = Fraction(1.0 / (u + 1.0))
    kq = round_bits(k * q, 64)
    g = kq if fade_in else round_bits(1 - kq, 64)
    return round_bits(g, 53)


def scale(v: int, g: Fraction) -> int:
    return nearest_even(round_bits(Fraction(v) * g, 64))


def clamp(v: int, lo: int, hi: int) -> int:
    return max(lo, min(hi, v))


U = 44
A = [(-1) ** k * (30000 - 677 * k) for k in range(U)]  # the open file's last frames (mono 16)
B = [(-1) ** (k + 1) * (1000 + 523 * k) + 17 for k in range(U)]  # the merged file's first
for fo, fi in [(False, False), (True, False), (False, True), (True, True)]:
    out = []
    for k in range(1, U + 1):
        a = scale(A[k - 1], gain(U, k, False)) if fo else A[k - 1]
        b = scale(B[k - 1], gain(U, k, True)) if fi else B[k - 1]
        out.append(clamp(a + b, -32768, 32767))
    print(f"// fadeOut={fo} fadeIn={fi}")
    print("{" + ", ".join(str(x) for x in out) + "},")
