#!/usr/bin/env python3
"""Independent double-precision model of the three FFT twiddle recurrences.

Prints the expected outputs that test_restore_fft.cpp commits, as C++ hex-float literals.
Python floats are IEEE doubles and every operation below rounds once, as the C++ code does
without contraction.
"""
import math

TWO_PI = 2.0 * math.pi


def rev(i, bits):
    r = 0
    for _ in range(bits):
        r = (r << 1) | (i & 1)
        i >>= 1
    return r


def copy(re, im):
    n = len(re)
    bits = n.bit_length() - 1
    ro, io = [0.0] * n, [0.0] * n
    for i in range(n):
        j = rev(i, bits)
        ro[j], io[j] = re[i], im[i]
    return ro, io


def fly(re, im, j, k, wr, wi):
    tr = wr * re[k] - wi * im[k]
    ti = wr * im[k] + wi * re[k]
    re[k] = re[j] - tr
    im[k] = im[j] - ti
    re[j] = re[j] + tr
    im[j] = im[j] + ti


def form_a(re, im):
    n = len(re)
    re, im = copy(re, im)
    half, block = 1, 2
    while block <= n:
        d = TWO_PI / block
        sm2, sm1 = math.sin(-2.0 * d), math.sin(-d)
        cm2, cm1 = math.cos(-2.0 * d), math.cos(-d)
        w = 2.0 * cm1
        for s in range(0, n, block):
            ar2, ar1, ai2, ai1 = cm2, cm1, sm2, sm1
            for m in range(half):
                wr = w * ar1 - ar2
                ar2, ar1 = ar1, wr
                wi = w * ai1 - ai2
                ai2, ai1 = ai1, wi
                fly(re, im, s + m, s + m + half, wr, wi)
        half, block = block, block * 2
    return re, im


def form_b(re, im, inverse):
    n = len(re)
    re, im = copy(re, im)
    half, block = 1, 2
    while block <= n:
        theta = (TWO_PI if inverse else -TWO_PI) / block
        s = math.sin(theta / 2.0)
        alpha = 2.0 * s * s
        beta = math.sin(theta)
        for st in range(0, n, block):
            wr, wi = 1.0, 0.0
            for m in range(half):
                fly(re, im, st + m, st + m + half, wr, wi)
                t = alpha * wr + beta * wi
                wi = wi - (alpha * wi - beta * wr)
                wr = wr - t
        half, block = block, block * 2
    if inverse:
        re = [v / n for v in re]
        im = [v / n for v in im]
    return re, im


def show(name, vals):
    print(f"const double {name}[] = {{" + ", ".join(v.hex() for v in vals) + "};")


if __name__ == "__main__":
    n = 16
    x = [float((i * 7919) % 613 - 300) for i in range(n)]
    z = [0.0] * n
    ar, ai = form_a(x, z)
    show("kFormARe", ar)
    show("kFormAIm", ai)
    br, bi = form_b(x, z, False)
    show("kFormBRe", br)
    show("kFormBIm", bi)
    ir, ii = form_b(br, bi, True)
    show("kFormBInvRe", ir)
    show("kFormBInvIm", ii)
