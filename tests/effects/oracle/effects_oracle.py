#!/usr/bin/env python3
"""Independent reference for the delay effects and set volume: every product rounded as the
x87 does (64-bit significand, ties to even), levels as singles, positions as doubles.
Writes ../EffectVectors.h, the expected values the kernel tests compare with.

    python3 effects_oracle.py > ../EffectVectors.h
"""
import mpmath
from mpmath import mpf, mp

mp.prec = 64


def rnd(x, bits):
    with mp.workprec(bits):
        return +x


def single(x):
    return rnd(x, 24)


def double(x):
    return rnd(x, 53)


def trunc(x):
    return int(mpmath.floor(x)) if x >= 0 else -int(mpmath.floor(-x))


def level(pos):
    return single(mpf(pos) / 100)


def clip(v, bits, counts, c):
    hi = (1 << (bits - 1)) - 1
    lo = -hi - 1
    if v > hi:
        counts[c] += 1
        return hi
    if v < lo:
        counts[c] += 1
        return lo
    return v


def fnv(values):
    h = 0xcbf29ce484222325
    for v in values:
        for b in (v & 0xffffffff).to_bytes(4, "little"):
            h ^= b
            h = (h * 0x100000001b3) & 0xffffffffffffffff
    return h


def echo(inp, ch, rate, delay_ms, echo_vol, fnl_vol, bits):
    frames = len(inp) // ch
    ring = {}
    d = (rate * delay_ms) // 1000
    rp = ((rate - d + 1) % rate) + 1
    wp = 0
    ev, fv = level(echo_vol), level(fnl_vol)
    out, counts = [], [0] * 8
    for f in range(frames):
        for c in range(ch):
            e = trunc(ring.get((rp, c), 0) * ev)
            x = trunc((inp[f * ch + c] + e) * fv)
            x = clip(x, bits, counts, c)
            ring[(wp, c)] = x
            out.append(x)
        wp = 0 if wp + 1 == rate + 1 else wp + 1
        rp = 0 if rp + 1 == rate + 1 else rp + 1
    return out, counts


def reverb(inp, ch, rate, delays, vols, pre, fnl, bits):
    frames = len(inp) // ch
    ring = {}
    d = (rate * delays[0]) // 1000
    rp = ((rate - d + 1) % rate) + 1
    wp = 0
    tv = [level(v) for v in vols]
    pv, fv = level(pre), level(fnl)
    out, counts = [], [0] * 8
    for f in range(frames):
        for c in range(ch):
            t = [trunc(ring.get((rp, c), 0) * tv[0])]
            for k in range(1, 6):
                p = rp + delays[k]
                if p > rate:
                    p -= rate
                t.append(trunc(ring.get((p, c), 0) * tv[k]))
            x = clip(trunc((inp[f * ch + c] + t[0]) * pv), bits, counts, c)
            ring[(wp, c)] = x
            y = clip(trunc((x + sum(t[1:])) * fv), bits, counts, c)
            out.append(y)
        wp = 0 if wp + 1 == rate + 1 else wp + 1
        rp = 0 if rp + 1 == rate + 1 else rp + 1
    return out, counts


TWO_PI = mpf("6.28318530718")


def chorus(inp, ch, rate, base, sweep, srate, tri, pre, svol, fb, inv_s, inv_f, bits, positions=None):
    frames = len(inp) // ch
    md = double(mpf((sweep * rate)) / 1000)
    dly = double(mpf((base * rate)) / 1000)
    mdl = double((base + mpf(sweep) / 2) * rate / 1000)
    spc = double(mpf(rate) / (mpf(srate) / 10))
    cycle = int(mpmath.floor(spc))
    half = int(mpmath.floor(spc / 2))
    pv, dv, fv = level(pre), level(svol), level(fb)
    ring_len = rate - 1
    ring = {}
    w, p = 0, 0
    out, counts = [], [0] * 8
    for f in range(frames):
        if tri:
            if p < half:
                pos = w - dly - md * 2 * p / spc
            else:
                pos = w - dly - (spc - p) * (md * 2) / spc
        else:
            pos = w - mpmath.sin(p / spc * TWO_PI) * md - mdl
        d = double(pos)
        if w - d > ring_len - 1:
            d = double(mpf(w - (ring_len - 1)))
        if d < 0:
            d = double(d + ring_len)
        if d >= ring_len:
            d = double(d - ring_len)
        if positions is not None:
            positions.append(d)
        i1 = int(mpmath.floor(d))
        i2 = 0 if i1 + 1 >= ring_len else i1 + 1
        fr = d - mpmath.floor(d)
        w1 = (mpmath.floor(d) + 1) - d
        for c in range(ch):
            o = inp[f * ch + c]
            x = trunc(o * pv)
            dl = trunc(w1 * ring.get((i1, c), 0)) + trunc(fr * ring.get((i2, c), 0))
            dl = trunc(dl * dv)
            if inv_s:
                dl = -dl
            x = clip(x + dl, bits, counts, c)
            dl = trunc(fv * dl)
            if inv_f:
                dl = -dl
            ring[(w, c)] = o + dl
            out.append(x)
        w = 0 if w + 1 >= ring_len else w + 1
        p = 0 if p + 1 >= cycle else p + 1
    return out, counts


def impulse(frames, at, value, ch=1):
    v = [0] * (frames * ch)
    for c in range(ch):
        v[at * ch + c] = value * (c + 1) // ch if ch > 1 else value
    return v


def wave_input(frames, ch, bits, seed):
    """A deterministic busy signal: a sawtooth plus a slow ramp, different per channel."""
    full = (1 << (bits - 1)) - 1
    v = []
    for f in range(frames):
        for c in range(ch):
            saw = ((f * (37 + 11 * c) + seed) % 2000) - 1000
            v.append((saw * (full // 1200)) + ((f * 7) % 301) - 150)
    return v


def sparse(out):
    return [(i, x) for i, x in enumerate(out) if x != 0]


def emit_sparse(name, out, counts):
    pts = sparse(out)
    print(f"inline const TSparseVector {name} = {{")
    print(f"    {len(out)}, {{{', '.join(str(c) for c in counts[:2])}}},")
    print("    {" + ", ".join(f"{{{i}, {x}}}" for i, x in pts) + "}};")


def emit_hash(name, out, counts, probes):
    print(f"inline const THashedVector {name} = {{")
    print(f"    {len(out)}, 0x{fnv(out):016x}ull, {{{', '.join(str(c) for c in counts[:2])}}},")
    print("    {" + ", ".join(f"{{{i}, {out[i]}}}" for i in probes if i < len(out)) + "}};")


def main():
    print("// Generated by tests/effects/oracle/effects_oracle.py: an independent model of the")
    print("// effects rounding each product as the x87 does. Do not edit; rerun the script.")
    print("#pragma once")
    print("// clang-format off")
    print('#include "OracleTypes.h"')
    print()
    # Echo impulses at the defaults (45 %, 72 %).
    for rate, ms, frames in ((44100, 80, 12000), (48000, 80, 12000), (44100, 1000, 2 * 44100 + 200),
                             (48000, 1000, 2 * 48000 + 200), (192000, 1000, 2 * 192000 + 200)):
        out, counts = echo(impulse(frames, 5, 20000), 1, rate, ms, 45, 72, 16)
        emit_sparse(f"kEcho{rate}_{ms}", out, counts)
    # Echo at 100/100 on a busy stereo signal: clips and no fade.
    inp = wave_input(9000, 2, 16, 3)
    out, counts = echo(inp, 2, 44100, 80, 100, 100, 16)
    emit_hash("kEchoFull", out, counts, range(0, 18000, 997))
    # Reverb: defaults on an impulse; tap 1 at 1 ms with tap 5 at 250 (past tap 1); loud.
    dflt_d, dflt_v = [80, 10, 124, 90, 250, 103], [40, 30, 30, 30, 30, 30]
    out, counts = reverb(impulse(8000, 3, 20000), 1, 44100, dflt_d, dflt_v, 70, 70, 16)
    emit_sparse("kReverbDefaults", out, counts)
    out, counts = reverb(impulse(44100 + 400, 3, 20000), 1, 44100, [1, 10, 124, 90, 250, 103],
                         [40, 0, 0, 0, 50, 0], 100, 100, 16)
    emit_sparse("kReverbTapPast", out, counts)
    inp = wave_input(9000, 2, 16, 5)
    inp = [x * 3 for x in inp]
    inp = [max(-32768, min(32767, x)) for x in inp]
    out, counts = reverb(inp, 2, 44100, dflt_d, [100, 50, 50, 50, 50, 50], 100, 100, 16)
    emit_hash("kReverbLoud", out, counts, range(0, 18000, 997))
    out, counts = reverb(impulse(2 * 192000 + 100, 3, 20000), 1, 192000, [1000, 10, 124, 90, 250, 103],
                         dflt_v, 70, 70, 16)
    emit_sparse("kReverb192k", out, counts)
    # Chorus: the defaults, sine, inversions, the out-of-ring settings, 192 kHz.
    inp = wave_input(12000, 1, 16, 1)
    for name, args in (("kChorusDefaults", (60, 10, 5, True, 65, 40, 0, False, False)),
                       ("kChorusSine", (60, 10, 5, False, 65, 40, 30, False, False)),
                       ("kChorusInvSweep", (20, 5, 30, True, 50, 60, 50, True, False)),
                       ("kChorusInvBoth", (20, 5, 30, True, 50, 60, 50, True, True)),
                       ("kChorusFlangeTiny", (1, 1, 500, True, 50, 100, 50, False, False))):
        out, counts = chorus(inp, 1, 44100, *args, 16)
        emit_hash(name, out, counts, range(0, 12000, 499))
    inp = wave_input(3 * 44100, 1, 16, 2)
    out, counts = chorus(inp, 1, 44100, 500, 500, 7, False, 50, 50, 50, False, False, 16)
    emit_hash("kChorusOutOfRing", out, counts, range(0, 3 * 44100, 4999))
    inp = wave_input(3 * 44100, 1, 16, 9)
    out, counts = chorus(inp, 1, 44100, 500, 500, 3, True, 50, 50, 50, False, False, 16)
    emit_hash("kChorusOutOfRingTri", out, counts, range(0, 3 * 44100, 4999))
    inp = wave_input(2 * 192000, 1, 16, 4)
    out, counts = chorus(inp, 1, 192000, 400, 300, 5, True, 65, 40, 20, False, False, 16)
    emit_hash("kChorus192k", out, counts, range(0, 2 * 192000, 9999))
    out, counts = echo(impulse(80000, 5, 20000), 1, 192000, 80, 45, 72, 16)
    emit_sparse("kEcho192k_80", out, counts)


if __name__ == "__main__":
    main()
