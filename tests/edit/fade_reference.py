#!/usr/bin/env python3
"""Independent reference for the fade and crossfade ramps of the editing commands.

Gains are formed in IEEE double exactly as the ramps are written (Python floats are doubles);
each product sample x gain is formed exactly, rounded to a 64-bit significand with ties to
even (the x87 extended product), then reduced to an integer to the nearest (ties to even) or
toward zero. Prints the tables committed in test_edit_ops.cpp.
"""
from fractions import Fraction
import math


def x87(q: Fraction) -> Fraction:
    if q == 0:
        return q
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = math.floor(math.log2(a.numerator) - math.log2(a.denominator))
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    scale = Fraction(2) ** (63 - e)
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


def trunc(q: Fraction) -> int:
    return int(math.floor(q)) if q >= 0 else -int(math.floor(-q))


def scale(v: int, gain: float, nearest: bool) -> int:
    p = x87(Fraction(v) * Fraction(gain))
    return nearest_even(p) if nearest else trunc(p)


def fade_gain(reduct: float, n: int, r: int, fade_in: bool) -> float:
    d = reduct / 100.0
    g = d * (1.0 / (float(n) + 1.0))
    h = 1.0 - d
    gr = g * float(r)
    return h + gr if fade_in else 1.0 - gr


def fade(values, reduct, fade_in, pcm, nearest):
    n = len(values)
    first = 1 if pcm else 0
    return [scale(v, fade_gain(reduct, n, k + first, fade_in), nearest) for k, v in enumerate(values)]


def crossfade(a_vals, b_vals, lo, hi, eight_bit):
    n = len(a_vals)
    step = 1.0 / (float(n) + 1.0)
    out_a, out_b = [], []
    for k in range(1, n + 1):
        l = float(k) * step
        m = 1.0 - l
        a, b = a_vals[k - 1], b_vals[k - 1]
        oa = scale(a, m, True)
        ob = scale(b, m, not eight_bit)
        ia = scale(a, l, not eight_bit)
        ib = scale(b, l, not eight_bit)
        out_a.append(max(lo, min(hi, oa + ib)))
        out_b.append(max(lo, min(hi, ob + ia)))
    return out_a, out_b


if __name__ == "__main__":
    print("gains R=100 N=3 pcm out", [fade_gain(100, 3, k, False) for k in (1, 2, 3)])
    print("gains R=100 N=3 ext out", [fade_gain(100, 3, k, False) for k in (0, 1, 2)])
    print("gains R=50 N=3 pcm in", [fade_gain(50, 3, k, True) for k in (1, 2, 3)])
    seven = [32767, -32768, 12345, -9999, 3, -3, 20001]
    for r in (100.0, 50.0, 50.5):
        for fin in (False, True):
            print("S16 R=%s in=%s nearest" % (r, fin), fade(seven, r, fin, True, True))
            print("S16 R=%s in=%s trunc" % (r, fin), fade(seven, r, fin, True, False))
    mc24 = [8388607, -8388608, 4194305, -1234567, 7, -7, 5000001]
    print("MC24 R=50.5 out", fade(mc24, 50.5, False, False, True))
    s8 = [127, -128, 77, -77, 3, -3, 100]
    print("S8 R=50.5 in", fade(s8, 50.5, True, True, True))
    print("xfade16 1 frame", crossfade([3], [5], -32768, 32767, False))
    print("xfade16 full", crossfade([32767], [32767], -32768, 32767, False))
    print("xfade16 seven", crossfade(seven, list(reversed(seven)), -32768, 32767, False))
    print("xfade8 1 frame", crossfade([3], [5], -128, 127, True))
    print("xfade8 seven", crossfade(s8, list(reversed(s8)), -128, 127, True))
    print("xfade24 seven", crossfade(mc24, list(reversed(mc24)), -8388608, 8388607, False))
