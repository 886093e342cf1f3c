#!/usr/bin/env python3
"""Independent reference for the stereolize conversion: prints StereoReferenceVectors.h.

A per-sample model of the conversion (no blocks, no arrays): every band is a low-pass
section whose rounded output feeds a high-pass section, in mpmath at a 64-bit
significand, each product and sum rounded to nearest, ties to even, as x87 extended
arithmetic does. The coefficients are the decimal values of the stereolize table, each
taken as the nearest 64-bit-significand value. The last block of a run is padded with
zeros to 16 samples; its padded samples are computed and their clips counted, but not
written. Run by hand:

    python3 tests/stereo/stereo_reference.py > tests/stereo/StereoReferenceVectors.h
"""
import struct

import mpmath
from mpmath import mpf

mpmath.mp.prec = 64

# LP b0, LP b1, LP a1, LP a2, HP b0, HP b1, HP a1, HP a2; band 1 first.
TABLE = """
0.00001000984951348 0.00002001969902696 1.99113148819485778 -0.99117152759291169 0.99798781799713439 -1.99597563599426878 1.9959714947036025 -0.99597977728493506
0.00002626968052541 0.00005253936105082 1.9856125593887695 -0.98571763811087115 0.99547815417469559 -1.99095630834939117 1.99093539567232137 -0.99097722102646098
0.00007065994294209 0.00014131988588418 1.97634764210470711 -0.97663028187647547 0.99267465371721562 -1.98534930743443124 1.98529442790513577 -0.98540418696372671
0.00017593549625654 0.00035187099251308 1.96254727168950491 -0.96325101367453108 0.98798611979183308 -1.97597223958366616 1.97582464025292107 -0.97611983891441125
0.00044256322996662 0.00088512645993324 1.94026856140411254 -0.94203881432397901 0.98104330907278648 -1.96208661814557297 1.96171916808687149 -0.96245406820427444
0.00112777203936337 0.00225554407872674 1.90380386438296236 -0.90831495254041584 0.96993617591832676 -1.93987235183665352 1.93894826407148417 -0.94079643960182288
0.00294293988523268 0.00588587977046536 1.84238279113707511 -0.85415455067800584 0.95201679165479044 -1.90403358330958087 1.90167970419899905 -0.9063874624201627
0.00689401473555812 0.01378802947111623 1.754108638285794 -0.78168469722802646 0.92252559819025056 -1.84505119638050111 1.83891287856425792 -0.8511895141967443
0.01503941602100922 0.03007883204201844 1.62760425040197053 -0.68776191448600741 0.88154910042586275 -1.76309820085172549 1.74873284155765818 -0.7774635601457928
0.03224207052813934 0.06448414105627867 1.43606484093278512 -0.56503312304534247 0.82543739372019648 -1.65087478744039295 1.61958026972929292 -0.68216930515149299
0.06500247112561273 0.13000494225122546 1.16601786975281093 -0.42602775425526185 0.7456145037149537 -1.4912290074299074 1.42428036878012104 -0.55817764607969376
0.12606562588762074 0.25213125177524148 0.78179557908880959 -0.28605808263929256 0.64207150767603178 -1.28414301535206357 1.14957083920248451 -0.41871519150164262
0.24564453896292269 0.49128907792584538 0.20158850558548404 -0.1841666614371748 0.51006305992030116 -1.02012611984060232 0.76023861074738391 -0.28001362893382074
0.47968956109033743 0.95937912218067486 -0.66361481345219416 -0.25514343090915556 0.33964558468492852 -0.67929116936985704 0.17610206138471667 -0.1824802773549974
0.89953836854082374 1.79907673708164748 -1.78874983104527513 -0.80940364311801983 0.14361955640618825 -0.2872391128123765 -0.68614160765973923 -0.26061983328449223
"""


def records():
    return [[mpf(t) for t in line.split()] for line in TABLE.strip().splitlines()]


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def rnd(v):
    """Nearest integer, ties to even; the low 32 bits of the 64-bit result, signed."""
    n = int(mpmath.nint(v)) & 0xFFFFFFFF
    return n - (1 << 32) if n & 0x80000000 else n


def convert(samples, gain):
    """Output samples (one per input), the clip count of one channel and where the
    clips fell (positions from 0; those at len(samples) and beyond are padding)."""
    recs = records()
    g = mpf(single(gain))
    n_real = len(samples)
    padded = samples + [0] * ((-n_real) % 16)
    x1 = x2 = 0
    y = [[mpf(0), mpf(0)] for _ in recs]  # y[n-1], y[n-2]
    li = [[0, 0] for _ in recs]
    z = [[mpf(0), mpf(0)] for _ in recs]
    out, clips, where = [], 0, []
    for x in padded:
        s = 0
        for k, (lb0, lb1, la1, la2, hb0, hb1, ha1, ha2) in enumerate(recs):
            lp = x * lb0
            lp = lp + x1 * lb1
            lp = lp + x2 * lb0
            lp = lp + la1 * y[k][0]
            lp = lp + la2 * y[k][1]
            y[k] = [lp, y[k][0]]
            L = rnd(lp)
            hp = L * hb0
            hp = hp + li[k][0] * hb1
            hp = hp + li[k][1] * hb0
            hp = hp + ha1 * z[k][0]
            hp = hp + ha2 * z[k][1]
            z[k] = [hp, z[k][0]]
            li[k] = [L, li[k][0]]
            s = (s + rnd(hp)) & 0xFFFFFFFF
        s = s - (1 << 32) if s & 0x80000000 else s
        v = rnd(mpf(s) * g)
        if v > 32767 or v < -32768:
            v = 32767 if v > 32767 else -32768
            clips += 1
            where.append(len(out))
        out.append(v)
        x2, x1 = x1, x
    return out[:n_real], clips, where


class Lcg:
    def __init__(self, seed):
        self.s = seed

    def next16(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        v = self.s >> 16
        return v - 65536 if v & 0x8000 else v


def c_float(g):
    t = "%.9g" % g
    return t + ("f" if "." in t else ".0f")


def c_ints(values, per_line=12):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("     " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return lines


def c_ext(v):
    if v == 0:
        return "0.0L"
    sign, man, exp, _ = v._mpf_
    return "%s0x%Xp%+dL" % ("-" if sign else "", man, exp)


# Loud input: a square wave at full scale with a run of random samples, then (for the
# padded-block case) a jump that leaves the filters ringing past the last real sample.
def square(count, seed):
    g = Lcg(seed)
    out = []
    for i in range(count):
        out.append(32767 if (i // 3) % 2 == 0 else -32768)
        if i % 5 == 4:
            out[-1] = g.next16()
    return out


# The last case's gain is beyond the dialog's range: it makes the filters' ringing clip
# in the padding of the last block.
CASES = [(0, 1.0), (1, 1.0), (15, 0.794), (16, 1.0), (17, 1.0), (33, 0.501), (33, 1.0), (17, 8.0)]


def main():
    print("// Generated by tests/stereo/stereo_reference.py (a per-sample mpmath model of the")
    print("// stereolize conversion at a 64-bit significand); do not edit.")
    print("#pragma once")
    print("#include <vector>")
    print()
    print("#include \"SysTypes.h\"")
    print()
    print("namespace stref {")
    print()
    print("// The stereolize table's decimals, each as the nearest extended value.")
    print("inline const Extended kTable[15][8] = {")
    for rec in records():
        print("    {" + ", ".join(c_ext(v) for v in rec) + "},")
    print("};")
    print()
    imp, clips, _ = convert([10000] + [0] * 15, 1.0)
    print("// The impulse 10,000 and 15 zeros at gain 1.0 (clips: %d)." % clips)
    print("inline const std::vector<SmallInt> kImpulseOut = {")
    print("\n".join(c_ints(imp, 16)))
    print("};")
    print()
    print("struct TCase {")
    print("  float Gain;")
    print("  std::vector<SmallInt> In, Out;")
    print("  Cardinal Clips;  // per channel, the padded samples of the last block included")
    print("};")
    print()
    print("inline const std::vector<TCase> kCases = {")
    for idx, (n, gain) in enumerate(CASES):
        x = square(n, 1000 + idx)
        y, clips, where = convert(x, gain)
        print("    // %d samples; clips at %s" % (n, where))
        print("    {%s," % c_float(single(gain)))
        print("     {")
        print("\n".join(c_ints(x)))
        print("     },")
        print("     {")
        print("\n".join(c_ints(y)))
        print("     },")
        print("     %d}," % clips)
    print("};")
    print()
    print("}  // namespace stref")


if __name__ == "__main__":
    main()
