#!/usr/bin/env python3
"""Independent reference for the equalizer runs: prints EqReferenceVectors.h.

Written from the designed run, block by block with the designed 18-element arrays, in
mpmath at a 64-bit significand: every product and sum rounds to nearest, ties to even,
as the x87 extended arithmetic does. Coefficients are the held decimal values converted
to the nearest 64-bit-significand value. Slow, and only run by hand:

    python3 tests/eqbank/eq_reference.py > tests/eqbank/EqReferenceVectors.h
"""
import os
import struct
import sys

import mpmath
from mpmath import mpf

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "eqgen"))
import gen_eq_coeffs as gen  # noqa: E402

mpmath.mp.prec = 64


def held_records(unit, fs):
    """The held records of one set as 64-bit-significand values."""
    mpmath.mp.dps = 50
    d, m = gen.prototype()
    edges = dict(gen.UNITS)[unit]
    texts = []
    for b in range(1, len(edges)):
        exact = gen.band_record(d, m, edges[b - 1], edges[b], fs)
        texts.append([gen.held_text(unit, fs, b, f, v) for f, v in zip(gen.FIELDS, exact)])
    mpmath.mp.prec = 64
    return [dict(zip(gen.FIELDS, (mpf(t) for t in rec))) for rec in texts]


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def low32(n):
    n &= 0xFFFFFFFF
    return n - (1 << 32) if n & 0x80000000 else n


def rnd(v):
    """Nearest integer, ties to even, as a 64-bit integer whose low 32 bits are kept."""
    return low32(int(mpmath.nint(v)))


class Bank:
    """The filter state of one worker class, with the designed arrays."""

    def __init__(self, bands):
        self.bands = bands
        z = lambda n: [0] * n  # noqa: E731
        self.in_smpls = [z(18) for _ in range(8)]
        self.in_carry = [z(2) for _ in range(8)]
        self.lp_out = [[[mpf(0)] * 18 for _ in range(bands)] for _ in range(8)]
        self.lp_int = [[z(18) for _ in range(bands)] for _ in range(8)]
        self.lp_int_carry = [[z(2) for _ in range(bands)] for _ in range(8)]
        self.hp_out = [[[mpf(0)] * 18 for _ in range(bands)] for _ in range(8)]
        self.band_out = [[z(16) for _ in range(bands)] for _ in range(8)]
        self.ch_out = [z(16) for _ in range(8)]

    def block(self, chans, recs, gains, ch_gain, first_block):
        for c in chans:
            x = self.in_smpls[c]
            if first_block:
                for k in range(self.bands):
                    self.lp_out[c][k][0] = self.lp_out[c][k][1] = mpf(0)
            for t in range(2, 18):
                for k in range(self.bands):
                    C, y = recs[k], self.lp_out[c][k]
                    lp = x[t] * C["LPb0"]
                    lp = lp + x[t - 1] * C["LPb1"]
                    lp = lp + x[t - 2] * C["LPb0"]
                    lp = lp + C["LPa1"] * y[t - 1]
                    lp = lp + C["LPa2"] * y[t - 2]
                    y[t] = lp
                    self.lp_int[c][k][t] = rnd(lp)
            for k in range(self.bands):
                y = self.lp_out[c][k]
                y[0], y[1] = y[16], y[17]
                if first_block:
                    self.hp_out[c][k][0] = self.hp_out[c][k][1] = mpf(0)
                    self.lp_int[c][k][0] = self.lp_int[c][k][1] = 0
                else:
                    self.lp_int[c][k][0:2] = self.lp_int_carry[c][k]
            for t in range(2, 18):
                for k in range(self.bands):
                    C, L, z = recs[k], self.lp_int[c][k], self.hp_out[c][k]
                    hp = L[t] * C["HPb0"]
                    hp = hp + L[t - 1] * C["HPb1"]
                    hp = hp + L[t - 2] * C["HPb0"]
                    hp = hp + C["HPa1"] * z[t - 1]
                    hp = hp + C["HPa2"] * z[t - 2]
                    z[t] = hp
                    self.band_out[c][k][t - 2] = rnd(hp * mpf(gains[k]))
            for k in range(self.bands):
                z = self.hp_out[c][k]
                z[0], z[1] = z[16], z[17]
                self.lp_int_carry[c][k] = self.lp_int[c][k][16:18]
            for n in range(16):
                s = 0
                for k in range(self.bands):
                    s = low32(s + self.band_out[c][k][n])
                self.ch_out[c][n] = rnd(mpf(s) * mpf(ch_gain[c]))


def run(bank, recs, p, frames_in):
    """One run; frames_in is a list of frames, each a list of per-channel samples.
    Returns the output frames (lists of samples) and the clip counts."""
    lo, hi = (-32768, 32767) if p["bits"] == 16 else (-8388608, 8388607)
    chans = [c for c in range(8) if p["do"][c]]
    clips = list(p["clips"])
    if p["first"]:
        for c in chans:
            bank.in_carry[c] = [0, 0]
    out = []
    pos = 0
    full, part = p["full"], p["part"]

    def block(nreal, first_block, count):
        nonlocal pos
        for c in chans:
            bank.in_smpls[c][0:2] = bank.in_carry[c]
        for n in range(16):
            for c in chans:
                bank.in_smpls[c][2 + n] = frames_in[pos + n][c] if n < nreal else 0
        if nreal == 16:
            for c in chans:
                bank.in_carry[c] = bank.in_smpls[c][16:18]
        bank.block(chans, recs, p["gains"], p["chgain"], first_block)
        for c in chans:
            for n in range(16):
                v = bank.ch_out[c][n]
                if v > hi or v < lo:
                    bank.ch_out[c][n] = hi if v > hi else lo
                    if n < count:
                        clips[c] = (clips[c] + 1) & 0xFFFFFFFF
        for n in range(nreal):
            fr = list(frames_in[pos + n])
            for c in chans:
                fr[c] = bank.ch_out[c][n]
            out.append(fr)
        pos += nreal

    for b in range(1, full + 1):
        block(16, b == 1 and p["first"], 16)
    if part >= 1:
        block(part, full == 0 and p["first"], part)
    return out, clips


class Lcg:
    def __init__(self, seed):
        self.s = seed

    def sample(self, bits):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        v = self.s >> (32 - bits)
        return v - (1 << bits) if v & (1 << (bits - 1)) else v


def frames(seed, count, nch, bits, scale=1.0):
    g = Lcg(seed)
    return [[int(g.sample(bits) * scale) for _ in range(nch)] for _ in range(count)]


def params(**kw):
    p = dict(first=True, do=[False] * 8, bits=16, full=0, part=0, gains=[1.0] * 15,
             chgain=[1.0] * 8, clips=[0] * 8)
    p.update(kw)
    p["gains"] = [single(g) for g in p["gains"]]
    p["chgain"] = [single(g) for g in p["chgain"]]
    return p


def c_float(g):
    t = "%.9g" % g
    if "." not in t and "e" not in t:
        t += ".0"
    return t + "f"


def c_array(name, values, per_line=12):
    lines = ["inline const std::vector<Integer> %s = {" % name]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return lines


def c_ext(v):
    """An exact hex literal of a 64-bit-significand value."""
    if v == 0:
        return "0.0L"
    sign, man, exp, _ = v._mpf_
    return "%s0x%Xp%+dL" % ("-" if sign else "", man, exp)


def c_state(prefix, bank, chans):
    """The carried state of the listed channels after a run, exactly."""
    n = len(chans)
    lines = []
    for name, arr in (("LPOut", bank.lp_out), ("HPOut", bank.hp_out)):
        lines.append("inline const Extended k%sState%s[%d][%d][2] = {" % (prefix, name, n, bank.bands))
        for c in chans:
            lines.append("    {")
            for k in range(bank.bands):
                lines.append("        {%s, %s}," % (c_ext(arr[c][k][0]), c_ext(arr[c][k][1])))
            lines.append("    },")
        lines.append("};")
    lines.append("inline const Integer k%sStateLPInt[%d][%d][2] = {" % (prefix, n, bank.bands))
    for c in chans:
        lines.append("    {" + ", ".join("{%d, %d}" % tuple(bank.lp_int_carry[c][k])
                                       for k in range(bank.bands)) + "},")
    lines.append("};")
    lines.append("inline const Integer k%sStateInCarry[%d][2] = {%s};" % (
        prefix, n, ", ".join("{%d, %d}" % tuple(bank.in_carry[c]) for c in chans)))
    return lines


def flat(frames_list):
    return [v for fr in frames_list for v in fr]


def main():
    out = ["// Generated by tests/eqbank/eq_reference.py (an independent mpmath model of the",
           "// runs at a 64-bit significand); do not edit.",
           "#pragma once",
           "#include <vector>",
           "",
           "#include \"SysTypes.h\"",
           "",
           "namespace eqref {", ""]

    # The three check records, each field as the exact 64-bit-significand value nearest
    # to its decimal text.
    out += ["// The check records (15 bands 44,100 Hz band 1 and 15; 7 bands 48,000 Hz band 4)",
            "// as exact extended values."]
    out += ["inline const Extended kCheckRecords[3][8] = {"]
    for unit, fs, band in (("EqCoefs15", 44100, 1), ("EqCoefs15", 44100, 15), ("EqCoefs7", 48000, 4)):
        rec = held_records(unit, fs)[band - 1]
        out += ["    {" + ", ".join(c_ext(rec[f]) for f in gen.FIELDS[:4]) + ",",
                "     " + ", ".join(c_ext(rec[f]) for f in gen.FIELDS[4:]) + "},"]
    out += ["};", ""]

    # A: 15 bands, 48,000 Hz, 16-bit stereo, hot enough to clip; a run of 3 blocks and 5
    # frames from a cleared start, then a run of 2 blocks that continues the state the
    # partial block left.
    recs = held_records("EqCoefs15", 48000)
    bank = Bank(15)
    gains = [0.25 + 0.125 * k for k in range(15)]
    inp = frames(7, 53 + 32, 2, 16)
    pa = params(do=[True, True] + [False] * 6, full=3, part=5, gains=gains,
                chgain=[1.5, 0.75] + [1.0] * 6, clips=[10, 4294967294] + [0] * 6)
    o1, clips1 = run(bank, recs, pa, inp[:53])
    pb = dict(pa, first=False, full=2, part=0, clips=clips1)
    o2, clips2 = run(bank, recs, pb, inp[53:])
    out += ["// A: 15 bands at 48,000 Hz, 16-bit stereo; runs of 53 and 32 frames."]
    out += ["inline const float kAGains[15] = {%s};" % ", ".join(c_float(g) for g in pa["gains"])]
    out += c_array("kAInput", flat(inp))
    out += c_array("kAOutput", flat(o1 + o2))
    out += ["inline const Cardinal kAClipsRun1[2] = {%du, %du};" % (clips1[0], clips1[1])]
    out += ["inline const Cardinal kAClipsRun2[2] = {%du, %du};" % (clips2[0], clips2[1])]
    out += c_state("A", bank, [0, 1]) + [""]

    # B: 7 bands, 96,000 Hz, 24-bit, three channels with the second one off.
    recs = held_records("EqCoefs7", 96000)
    bank = Bank(7)
    inp = frames(11, 64 + 7, 3, 24, 0.5)
    pb = params(bits=24, do=[True, False, True] + [False] * 5, full=4, part=7,
                gains=[1.0, 0.5, 2.0, 1.0, 0.0, 1.25, 0.75], chgain=[8.0, 1.0, 0.5] + [1.0] * 5)
    o, clips = run(bank, recs, pb, inp)
    out += ["// B: 7 bands at 96,000 Hz, 24-bit, three channels, channel 2 off; 71 frames."]
    out += ["inline const float kBGains[7] = {%s};" % ", ".join(c_float(g) for g in pb["gains"])]
    out += c_array("kBInput", flat(inp))
    out += c_array("kBOutput", flat(o))
    out += ["inline const Cardinal kBClips[3] = {%du, %du, %du};" % tuple(clips[:3])]
    out += ["// After a partial block: channels 1 and 3."]
    out += c_state("B", bank, [0, 2]) + [""]

    # C: 5 bands, 44,100 Hz, 16-bit mono, a band gain so large that the rounded band
    # outputs need their low 32 bits, and a small channel gain after the wrapped sum.
    recs = held_records("EqCoefs3", 44100)
    bank = Bank(5)
    inp = frames(3, 32, 1, 16)
    pc = params(do=[True] + [False] * 7, full=2, part=0, gains=[1.0, 300000.0, 1.0, 1.0, 1.0],
                chgain=[0.0001] + [1.0] * 7)
    o, clips = run(bank, recs, pc, inp)
    out += ["// C: 5 bands at 44,100 Hz, 16-bit mono, a band gain of 300,000 and a channel",
            "// gain of 0.0001; 32 frames."]
    out += c_array("kCInput", flat(inp))
    out += c_array("kCOutput", flat(o))
    out += ["inline const Cardinal kCClips = %du;" % clips[0], ""]
    out += ["}  // namespace eqref", ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
