#!/usr/bin/env python3
"""Numeric comparison of Veldra's built-in functions with exact values and,
where it is installed, with GNU Octave.

A tool run by hand, not part of the tests:

    python3 bench/numeric_compare.py [--seed N] [--veldra PATH] [--octave PATH]
                                     [--no-octave] [--all] [--group G] [--out FILE]

It builds a seeded table of calls (about 2,350: the elementary functions at
special, signed-zero, random real and random complex arguments; the two-argument
functions; matrix functions of random and special matrices; decompositions,
powers, logarithms and exponentials of matrices at the ends of the double range;
polynomial roots; NaN cells in max/min and sign, singular systems, scaled
solvex and det, fzero, nlsolve and str2num; quadratures, oscillating ones
among them; the extremes group: the complex elementary functions, sign, the
reciprocal and the quotient at subnormal, huge and infinite parts, cond of
singular and scaled matrices in every norm, pinv of zero, lu of subnormal
matrices, fming's tolerance and fmins2 in Rosenbrock's valley; the residue group: mod
and rem over a grid of tiny divisors, quotients beyond 2^53 and subnormal
operands; the range-points group: points of a..h..b, fvec and the for loop
against start + (k-1) step, the last at most the stop; the infinite-cell group:
real products, det and vector norms with INF and NaN cells; the near-one
group: the real part of log and log10 near |z| = 1; the special group: Jordan
blocks, nilpotent matrices, zero eigenvalues, the scales 1e-300 and 1e300 and
INF and NaN cells under every power form, matrix function, solver,
decomposition and the polynomial roots), runs them in batch programs through `build/out/veldra --run`,
runs the same calls through `octave-cli` when it is found, and computes exact
values in 40-digit arithmetic with mpmath (python3-mpmath).

Each Veldra result is compared with the exact value where there is one, else
with Octave's. A result counts as a disagreement when its error is above the
tolerance of the call: 16 cond eps relative to the exact value for the
elementary functions (cond = |z f'(z) / f(z)|, worked out in 40 digits),
64 n cond(A) eps (or 64 n max(1, ||A||) eps for expm) normwise for the matrix
functions, the root condition numbers for polynomial roots, and the requested
tolerance for the quadratures. A disagreement that one of the documented
conventions of the language explains is listed under its convention; every
other one is listed as a fault. The list of faults must come out empty.

Conventions of the language (kept; Octave answers otherwise):
  branch-real    A real argument outside the real domain of an inverse function
                 is the complex argument x + 0i on the side of the cut the
                 imaginary +0 names: asin(1.5) = pi/2 + 0.9624i,
                 acos(1.5) = -0.9624i (so asin + acos = pi/2), acosh, log,
                 sqrt, log10 likewise; asec, acsc and asech take 1/x the same
                 way; atanh and acoth are odd (atanh(2) = 0.5493 - 1.5708i).
                 Octave conjugates asin/acos/asec/acsc/atanh/acoth there.
  signed-zero    At a pole, a real zero's sign names the side of the limit:
                 asech(-0) = INF + pi i, acsc(-0) = -pi/2 + INFi,
                 asec(0) = -INFi, acoth(0) = -pi/2 i.
  complex-zero   Complex division by an exact complex zero gives INF + INFi
                 (1/(0+0i)); the reciprocal functions of a complex zero follow.
  ascending      Polynomials are ascending coefficient vectors (mapped, not a
                 difference; roots are compared as sets).
  exact-mod      mod and rem are the exact residue of the doubles given (C's
                 fmod, then mod takes the sign of y): mod(0.3, 0.1) =
                 0.09999999999999998, mod(1e22, 7) = 4; Octave snaps to 0.
  singular-error inv, solve, solvex and the matrix division report a singular
                 matrix as an error, and nlsolve a singular Jacobian; Octave
                 warns and answers.
  quad-tol       quad meets its requested absolute tolerance (default 1e-5) by
                 Simpson's rule with halving; Octave's adaptive rule is exact to
                 eps. The exact value decides within the tolerance.
  schur          Matrix powers, square roots and logarithms through the Schur
                 form: last-bit differences, within the tolerance.

The special group is judged on its own: a result off its exact value (closed
forms: f of a Jordan block from the derivatives of f, a symmetric matrix
through its eigenvalues, limits for INF cells) by more than the conditioning
explains is a fault when it came silently; a call that warned, was refused,
or gave INF or NaN where no value exists is listed under said-so. A value
withheld (refused) where one exists is a fault, and so are all-finite cells
from INF or NaN cells that have no limit. The tolerances: 64 n eps times
max(1, ||A||) for the entire functions, cond(A) for the others, 1/sqrt(eps)
where a function not smooth at 0 meets a zero eigenvalue, (eps ||A||)^(1/k)
for the eigenvalues of a Jordan block of size k, eps^(1/m) for a root of
multiplicity m, and a factor of 10 for rcond, which is an estimate.

Kept rule that is no disagreement: NAN*1i is NAN + NANi (a real times a
complex scales both parts, and NAN * 0 is NAN, in the peer too), so
abs(INF + NAN*1i) is NAN; a number with an infinite and a NaN part is read from
text (str2num("INF+NANi"), the peer's complex(Inf, NaN)) and its modulus is INF.
Exact values of the extremes group are worked out in 800 digits (1 - z^2
keeps a part of 1e-324 only there), and every tolerance is at least one
subnormal unit.

Exit status: 0 when no fault is listed, 1 otherwise, 2 on a usage error.
"""
import argparse
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

try:
    import mpmath as mp
except ImportError:  # pragma: no cover
    mp = None

EPS = 2.220446049250313e-16
SUBNORMAL_UNIT = 5e-324  # below the normal range a result is judged to the subnormal unit
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---- the table of calls ----------------------------------------------------

UNARY = ["sin", "cos", "tan", "cot", "sec", "csc", "sinh", "cosh", "tanh", "coth", "sech", "csch",
         "asin", "acos", "atan", "acot", "asec", "acsc", "asinh", "acosh", "atanh", "acoth", "asech",
         "acsch", "exp", "log", "log10", "sqrt", "abs"]

# Real arguments that every unary function meets.
SPECIAL_REALS = [0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 2.0, -3.0, 1e-10, -1e-10, 0.999999,
                 1.000001, 10.0, -25.0, 100.0, 1e5]
# Complex arguments far out, where the naive forms overflow.
SPECIAL_COMPLEX = [(1000, 0.001), (-1000, 2), (0.001, 1000), (2, -1000), (30, 1), (-30, -1), (1, 30),
                   (25, 1), (0.5, 0.25), (-2, 3), (1000, 0), (0, 1000)]


class Call:
    """One call: Veldra's expression, Octave's expression, the exact value
    (a list of complex cells, row-major, or None), the tolerance rule."""

    def __init__(self, group, veldra, octave, exact=None, tol=None, conventions=(), expect_error=False,
                 shape=None):
        self.group = group
        self.veldra = veldra
        self.octave = octave
        self.exact = exact          # callable giving a list of mpc, or None
        self.tol = tol              # callable(exact cells) -> absolute tolerance on the norm error
        self.conventions = conventions
        self.expect_error = expect_error
        self.shape = shape
        self.v = None               # Veldra's cells, or ("error", text)
        self.o = None               # Octave's cells, or ("error", text)
        self.x = None               # exact cells, or ("error", text)
        self.meta = None            # (function, argument) of an elementary call
        self.dps = None             # digits of the exact value when 40 are not enough


def num(x):
    """A double as program text that reads back to the same double."""
    if x == 0:
        return "-0" if math.copysign(1.0, x) < 0 else "0"
    if math.isinf(x):
        return "INF" if x > 0 else "-INF"
    return repr(float(x))


def vcomplex(re_, im_):
    # NAN*1i is NAN + NANi (NAN * 0 is NAN), in the peer as well: a NaN part
    # is read from text so that both sides get the number complex(re, im) names.
    if math.isnan(re_) or math.isnan(im_):
        part = lambda x: "NAN" if math.isnan(x) else num(x)
        im_text = part(im_)
        return 'str2num("%s%s%si")' % (part(re_), "" if im_text.startswith("-") else "+", im_text)
    return "(%s + %s*1i)" % (num(re_), num(im_))


def ocomplex(re_, im_):
    return ("complex(%s, %s)" % (num(re_), num(im_))).replace("INF", "Inf")


def onum(x):
    return num(x).replace("INF", "Inf")


def vmat(rows):
    return "[" + "; ".join(", ".join(num(c) for c in r) for r in rows) + "]"


def omat(rows):
    return "[" + "; ".join(", ".join(onum(c) for c in r) for r in rows) + "]"


# ---- exact values -------------------------------------------------------------

def mpf_side(x, side):
    """x + i 0^side: the point just above (side > 0) or below the real axis."""
    return mp.mpc(x, side * mp.mpf(10) ** -60)


def clean(z):
    """Drop the imaginary dust left by a limit from one side."""
    z = mp.mpc(z)
    if abs(z.imag) < mp.mpf(10) ** -50 * max(1, abs(z.real)):
        z = mp.mpc(z.real, 0)
    if abs(z.real) < mp.mpf(10) ** -50 * max(1, abs(z.imag)):
        z = mp.mpc(0, z.imag)
    return z


MPF = {
    "sin": lambda z: mp.sin(z), "cos": lambda z: mp.cos(z), "tan": lambda z: mp.tan(z),
    "cot": lambda z: mp.cot(z), "sec": lambda z: mp.sec(z), "csc": lambda z: mp.csc(z),
    "sinh": lambda z: mp.sinh(z), "cosh": lambda z: mp.cosh(z), "tanh": lambda z: mp.tanh(z),
    "coth": lambda z: mp.coth(z), "sech": lambda z: mp.sech(z), "csch": lambda z: mp.csch(z),
    "asin": lambda z: mp.asin(z), "acos": lambda z: mp.acos(z), "atan": lambda z: mp.atan(z),
    "acot": lambda z: mp.atan(1 / z), "asec": lambda z: mp.acos(1 / z), "acsc": lambda z: mp.asin(1 / z),
    "asinh": lambda z: mp.asinh(z), "acosh": lambda z: mp.acosh(z), "atanh": lambda z: mp.atanh(z),
    "acoth": lambda z: mp.atanh(1 / z), "asech": lambda z: mp.acosh(1 / z), "acsch": lambda z: mp.asinh(1 / z),
    "exp": lambda z: mp.exp(z), "log": lambda z: mp.log(z), "log10": lambda z: mp.log10(z),
    "sqrt": lambda z: mp.sqrt(z), "abs": lambda z: abs(z),
}

# Real domains: outside them the real argument becomes complex (branch-real).
REAL_DOMAIN = {
    "asin": lambda x: abs(x) <= 1, "acos": lambda x: abs(x) <= 1, "acosh": lambda x: x >= 1,
    "atanh": lambda x: abs(x) <= 1, "acoth": lambda x: abs(x) >= 1, "asec": lambda x: abs(x) >= 1,
    "acsc": lambda x: abs(x) >= 1, "asech": lambda x: 0 <= x <= 1, "log": lambda x: x >= 0,
    "log10": lambda x: x >= 0, "sqrt": lambda x: x >= 0,
}

# Limits at real zeros (signed-zero), and the reciprocal functions at a complex zero.
POLE_LIMITS = {
    ("asech", 1): ("inf", 0), ("asech", -1): ("inf", "pi"),
    ("asec", 1): (0, "-inf"), ("asec", -1): ("pi", "-inf"),
    ("acsc", 1): ("pi/2", "inf"), ("acsc", -1): ("-pi/2", "inf"),
    ("acoth", 1): (0, "-pi/2"), ("acoth", -1): (0, "pi/2"),
    ("acot", 1): ("pi/2", 0), ("acot", -1): ("-pi/2", 0),
    ("acsch", 1): ("inf", 0), ("acsch", -1): ("-inf", 0),
    ("cot", 1): ("inf", 0), ("cot", -1): ("-inf", 0), ("csc", 1): ("inf", 0), ("csc", -1): ("-inf", 0),
    ("coth", 1): ("inf", 0), ("coth", -1): ("-inf", 0), ("csch", 1): ("inf", 0), ("csch", -1): ("-inf", 0),
    ("log", 1): ("-inf", 0), ("log", -1): ("-inf", 0), ("log10", 1): ("-inf", 0), ("log10", -1): ("-inf", 0),
}


def const(v):
    if isinstance(v, str):
        sign = -1 if v.startswith("-") else 1
        w = v.lstrip("-")
        val = {"inf": mp.inf, "pi": mp.pi, "pi/2": mp.pi / 2}[w]
        return sign * val
    return mp.mpf(v)


def exact_unary(name, z, real_arg, zero_sign=1):
    """The value the language defines: the principal value off the cuts, the
    documented sides on them (branch-real, signed-zero)."""
    if real_arg:
        x = z.real
        # mpmath has no -0: the sign of a zero argument comes apart.
        if x == 0 and (name, zero_sign) in POLE_LIMITS:
            re_, im_ = POLE_LIMITS[(name, zero_sign)]
            return mp.mpc(const(re_), const(im_))
        dom = REAL_DOMAIN.get(name)
        if dom is not None and not dom(x):
            if name in ("atanh", "acoth"):
                # odd: atanh(x) for x > 1 from below, for x < -1 from above
                arg = x if name == "atanh" else 1 / mp.mpf(x)
                return clean(mp.atanh(mpf_side(arg, -1 if arg > 0 else 1)))
            if name in ("asec", "acsc", "asech"):
                inner = {"asec": mp.acos, "acsc": mp.asin, "asech": mp.acosh}[name]
                return clean(inner(mpf_side(1 / mp.mpf(x), 1)))
            return clean(MPF[name](mpf_side(mp.mpf(x), 1)))
        return mp.mpc(MPF[name](mp.mpf(x)))
    if z.imag == 0 and z.real != 0:
        # x + 0i: the same sides as a real x outside the domain
        return mp.mpc(exact_unary(name, mp.mpc(z.real, 0), True))
    if z.real == 0 and abs(z.imag) > 1 and name in ("asinh", "atan"):
        y = z.imag
        if name == "asinh":  # -i asin(iz), iz = -y + 0i
            return clean(-1j * mp.asin(mpf_side(-y, 1)))
        return clean(mp.atan(mp.mpc(mp.sign(y) * mp.mpf(10) ** -60, y)))  # odd on the cut
    return mp.mpc(MPF[name](z))


def unary_cond(name, z, fz):
    """|z f'(z) / f(z)| by a central difference in 40 digits."""
    if fz == 0 or not mp.isfinite(fz) or z == 0:
        return 1.0
    h = mp.mpf(10) ** -18
    try:
        d = (MPF[name](z * (1 + h)) - MPF[name](z * (1 - h))) / (2 * h)
    except (ZeroDivisionError, ValueError):
        return 1.0
    return float(abs(d / fz))


def exact_matrix(fn, rows):
    a = mp.matrix([[mp.mpf(c) for c in r] for r in rows])
    return fn(a)


def mat_cells(m):
    if isinstance(m, (mp.matrix,)):
        return [mp.mpc(m[i, j]) for i in range(m.rows) for j in range(m.cols)]
    return [mp.mpc(m)]


def norm1(m):
    return max(sum(abs(m[i, j]) for i in range(m.rows)) for j in range(m.cols))


def cond1(a):
    try:
        return float(norm1(a) * norm1(a ** -1))
    except ZeroDivisionError:
        return math.inf


# ---- building the table -------------------------------------------------------

def build_calls(rng):
    calls = []
    # Elementary functions: special reals, random reals over many magnitudes, random complex.
    for name in UNARY:
        reals = list(SPECIAL_REALS)
        for _ in range(12):
            mag = 10 ** rng.uniform(-6, 3)
            reals.append(rng.choice([-1, 1]) * mag)
        for x in reals:
            c = Call("elementary", "%s(%s)" % (name, num(x)), "%s(%s)" % (name, onum(x)),
                     exact=(lambda n=name, x=x: [exact_unary(n, mp.mpc(x), True, int(math.copysign(1, x)))]),
                     tol=("unary", name, mp.mpc(x), True))
            c.meta = (name, complex(x, 0))
            calls.append(c)
        cplx = list(SPECIAL_COMPLEX)
        for _ in range(10):
            cplx.append((rng.uniform(-3, 3), rng.uniform(-3, 3)))
        for re_, im_ in cplx:
            c = Call("elementary", "%s(%s)" % (name, vcomplex(re_, im_)),
                     "%s(%s)" % (name, ocomplex(re_, im_)),
                     exact=(lambda n=name, z=(re_, im_): [exact_unary(n, mp.mpc(*z), False)]),
                     tol=("unary", name, mp.mpc(re_, im_), False))
            c.meta = (name, complex(re_, im_))
            calls.append(c)
    # The inverse pairs add up to pi/2 on either side of the domain.
    for x in [1.5, -1.5, 2.0, -2.0, 0.5, -0.5, 1e10, -1e-10]:
        for a, b in (("asin", "acos"), ("asec", "acsc")):
            calls.append(Call("pairs", "%s(%s) + %s(%s)" % (a, num(x), b, num(x)),
                              "%s(%s) + %s(%s)" % (a, onum(x), b, onum(x)),
                              exact=lambda: [mp.mpc(mp.pi / 2)], tol=("rel", 8 * EPS)))
    # Complex zero (complex-zero): documented, compared with the language's own rule.
    for name in ("asec", "acsc", "asech", "acoth", "acsch", "acot"):
        calls.append(Call("complex-zero", "%s(0 + 0i)" % name, "%s(complex(0, 0))" % name,
                          exact=None, conventions=("complex-zero",)))
    # Gamma functions, the argument of a complex number, powers.
    for x in [0.5, 1.5, 5.0, 10.0, 20.5, 100.0, 170.5, -0.5, -2.5, -7.25, 1e-8]:
        calls.append(Call("elementary", "gamma(%s)" % num(x), "gamma(%s)" % onum(x),
                          exact=(lambda x=x: [mp.mpc(mp.gamma(mp.mpf(x)))]),
                          tol=("rel", 64 * EPS * max(1.0, abs(x * float(mp.digamma(x)))))))
        if x > 0:
            calls.append(Call("elementary", "gammaln(%s)" % num(x), "gammaln(%s)" % onum(x),
                              exact=(lambda x=x: [mp.mpc(mp.loggamma(mp.mpf(x)))]),
                              tol=("rel", 64 * EPS * max(1.0, abs(x * float(mp.digamma(x)) /
                                                                  float(mp.loggamma(x) or 1))))))
    for _ in range(10):
        re_, im_ = rng.uniform(-5, 5), rng.uniform(-5, 5)
        calls.append(Call("elementary", "arg(%s)" % vcomplex(re_, im_), "arg(%s)" % ocomplex(re_, im_),
                          exact=(lambda z=(re_, im_): [mp.mpc(mp.arg(mp.mpc(*z)))]), tol=("rel", 4 * EPS)))
    powers = [(-1.0, 1e20), (-8.0, 1.0 / 3), (2.0, 0.5), (-2.0, 3.0), (0.5, -1074.0)]
    for _ in range(12):
        powers.append((rng.uniform(-10, 10), rng.uniform(-4, 4)))
    for b, e in powers:
        def ex(b=b, e=e):
            if float(e).is_integer():
                return [mp.mpc(mp.mpf(b) ** int(e))]
            return [mp.exp(mp.mpf(e) * mp.log(mp.mpc(b)))]
        calls.append(Call("power", "(%s)^%s" % (num(b), num(e)), "(%s)^%s" % (onum(b), onum(e)), exact=ex,
                          tol=("rel", 16 * EPS * max(1.0, abs(e * math.log(abs(b)))) + 16 * EPS)))
    # Two-argument functions.
    for _ in range(40):
        x = rng.uniform(-50, 50)
        y = rng.choice([rng.uniform(0.1, 7), -rng.uniform(0.1, 7)])
        for name in ("mod", "rem"):
            calls.append(Call("two-argument", "%s(%s, %s)" % (name, num(x), num(y)),
                              "%s(%s, %s)" % (name, onum(x), onum(y)),
                              exact=(lambda n=name, x=x, y=y: [mp.mpc(mod_rem(n, x, y))]),
                              tol=("abs", 0.0), conventions=("exact-mod",)))
    for x, y in ((0.3, 0.1), (1.0, 0.1), (5.0, 0.0), (-7.0, 3.0), (7.0, -3.0), (-0.3, 0.1)):
        for name in ("mod", "rem"):
            if name == "rem" and y == 0:
                continue
            calls.append(Call("two-argument", "%s(%s, %s)" % (name, num(x), num(y)),
                              "%s(%s, %s)" % (name, onum(x), onum(y)),
                              exact=(lambda n=name, x=x, y=y: [mp.mpc(mod_rem(n, x, y))]),
                              tol=("abs", 0.0), conventions=("exact-mod",)))
    for _ in range(20):
        y, x = rng.uniform(-5, 5), rng.uniform(-5, 5)
        calls.append(Call("two-argument", "angle(%s, %s)" % (num(x), num(y)), "atan2(%s, %s)" % (onum(y), onum(x)),
                          exact=(lambda x=x, y=y: [mp.mpc(mp.atan2(mp.mpf(y), mp.mpf(x)))]), tol=("rel", 4 * EPS)))
        r, t = rng.uniform(0, 5), rng.uniform(-4, 4)
        calls.append(Call("two-argument", "polar(%s, %s)" % (num(r), num(t)),
                          "%s * complex(cos(%s), sin(%s))" % (onum(r), onum(t), onum(t)),
                          exact=(lambda r=r, t=t: [mp.mpf(r) * mp.expj(mp.mpf(t))]), tol=("rel", 8 * EPS)))
        b, e = rng.uniform(0.1, 10), rng.uniform(-5, 5)
        calls.append(Call("two-argument", "rpow(%s, %s)" % (num(b), num(e)), "realpow(%s, %s)" % (onum(b), onum(e)),
                          exact=(lambda b=b, e=e: [mp.mpc(mp.power(mp.mpf(b), mp.mpf(e)))]),
                          tol=("rel", 4 * EPS * max(1, abs(e * math.log(b))))))
    # Matrix functions.
    def rand_matrix(n, lo=-1, hi=1):
        return [[rng.uniform(lo, hi) for _ in range(n)] for _ in range(n)]

    def spd(n):
        b = rand_matrix(n)
        return [[sum(b[i][k] * b[j][k] for k in range(n)) + (n if i == j else 0) for j in range(n)] for i in range(n)]

    mats = [rand_matrix(n) for n in (2, 3, 4, 5, 6) for _ in range(3)]
    mats += [[[1, 2], [3, 4]], [[4, 1, 0], [0, 4, 1], [0, 0, 4]], [[2, 0], [0, 3]]]
    for a in mats:
        n = len(a)
        b = [[rng.uniform(-1, 1)] for _ in range(n)]
        calls.append(matrix_call("inv(%s)", "inv(%s)", a, lambda m: m ** -1, "cond"))
        calls.append(matrix_call("det(%s)", "det(%s)", a, lambda m: mp.det(m), "cond-n"))
        calls.append(solve_call("solve", a, b))
        calls.append(solve_call("solvex", a, b))
        calls.append(matrix_call("expm(%s)", "expm(%s)", a, mp.expm, "norm"))
        calls.append(matrix_call("norm(%s, 1)", "norm(%s, 1)", a, norm1, "one"))
        calls.append(matrix_call("norm(%s, 2)", "norm(%s, 2)", a,
                                 lambda m: max(list(mp.svd_r(m, compute_uv=False))), "one"))
        calls.append(matrix_call("(%s)^2", "(%s)^2", a, lambda m: m * m, "cond"))
    for n in (2, 3, 4, 5):
        for _ in range(2):
            a = spd(n)
            calls.append(matrix_call("sqrtm(%s)", "sqrtm(%s)", a, mp.sqrtm, "cond", conventions=("schur",)))
            calls.append(matrix_call("logm(%s)", "logm(%s)", a, mp.logm, "cond", conventions=("schur",)))
            calls.append(matrix_call("(%s)^0.5", "(%s)^0.5", a, mp.sqrtm, "cond", conventions=("schur",)))
    for scale in (1e150, -1e150, 200.0, -1000.0, 1e-20):
        a = [[scale * 1, scale * 2], [scale * 3, scale * 4]]
        calls.append(matrix_call("expm(%s)", "expm(%s)", a, mp.expm, "norm"))
    singular = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
    for fn in ("solvex", ):
        c = solve_call(fn, singular, [[1], [1], [1]])
        c.conventions = ("singular-error",)
        c.expect_error = True
        calls.append(c)
    c = matrix_call("inv(%s)", "inv(%s)", [[1, 2], [2, 4]], lambda m: m ** -1, "cond")
    c.conventions = ("singular-error",)
    c.expect_error = True
    calls.append(c)
    # Polynomial roots, ascending in Veldra (the ascending convention is mapped).
    polys = [[2, -3, 1], [1, 0, 1], [-6, 11, -6, 1], [0, 0, 1, 1], [0, 2], [0, 0, 0, -8, 0, 2],
             [1, 1e10, 1], [1, -1e8, 1], [-1, 0, 1]]
    for _ in range(25):
        deg = rng.randint(2, 8)
        polys.append([round(rng.uniform(-5, 5), 3) for _ in range(deg)] + [rng.choice([1, 2, -3])])
    for p in polys:
        calls.append(poly_call(p))
    # Polynomial evaluation and products.
    for _ in range(10):
        p = [rng.randint(-9, 9) for _ in range(rng.randint(2, 6))]
        q = [rng.randint(-9, 9) for _ in range(rng.randint(2, 5))]
        x = rng.randint(-4, 4)
        calls.append(Call("polynomials", "conv(%s, %s)" % (vmat([p]), vmat([q])),
                          "fliplr(conv(fliplr(%s), fliplr(%s)))" % (omat([p]), omat([q])),
                          exact=(lambda p=p, q=q: [mp.mpc(sum(p[i] * q[k - i] for i in range(len(p))
                                                                if 0 <= k - i < len(q)))
                                                    for k in range(len(p) + len(q) - 1)]), tol=("abs", 0.0)))
        calls.append(Call("polynomials", "poly(%s, %s)" % (vmat([p]), num(x)),
                          "polyval(fliplr(%s), %s)" % (omat([p]), onum(x)),
                          exact=(lambda p=p, x=x: [mp.mpc(sum(c * x ** i for i, c in enumerate(p)))]),
                          tol=("abs", 0.0)))
    # log from 1e-300: the halving cannot reach the tolerance; reported as a failure.
    calls.append(Call("quadrature", "quad(@q_log, 1e-300, 1)", "quad(@(x) log(x), 1e-300, 1)",
                      exact=lambda: [mp.mpc(1e-300 * (1 - mp.log(mp.mpf(1e-300))) - 1)], tol=("quad", 1e-5),
                      conventions=("quad-tol",), expect_error=True))
    calls += range_calls()
    # Quadratures: the requested tolerance decides (quad-tol).
    for name, vbody, obody, lo, hi, ex in QUADS:
        for tol in (None, 1e-8):
            targs = "" if tol is None else ", %s" % num(tol)
            calls.append(Call("quadrature", "quad(@%s, %s, %s%s)" % (name, num(lo), num(hi), targs),
                              "quad(@(x) %s, %s, %s%s)" % (obody, onum(lo), onum(hi), targs),
                              exact=(lambda ex=ex: [mp.mpc(ex())]), tol=("quad", tol or 1e-5),
                              conventions=("quad-tol",)))
    calls += range_end_calls()
    calls += extreme_argument_calls()
    calls += fifth_calls()
    calls += special_calls()
    return calls


# Matrices at the ends of the double range: the decompositions run on the
# matrix scaled by a power of two, whole powers keep their exponent apart.
RANGE_FUNCTIONS = [
    "function w = svd_old_w(x)\n  [U, W, V] = svd_old(x);\n  w = sorta(W);\nend",
    "function r = svd_old_res(x)\n  [U, W, V] = svd_old(x);\n  r = norm(U * diag(W) * V' - x, 1) / norm(x, 1);\nend",
    "function d = schur_diag(x)\n  [U, T] = schur(x);\n  s = size(x);\n  d = zeros(1, s[1, 1]);\n"
    "  for (i = 1:s[1, 1])\n    d[1, i] = T[i, i];\n  end\n  d = sorta(d);\nend",
    "function r = schur_res(x)\n  [U, T] = schur(x);\n  r = norm(U * T * U' - x, 1) / norm(x, 1);\nend",
    "function r = eign_res(x)\n  [V, D] = eign(x);\n"
    "  r = norm(x * V - V * diag(D), 1) / (norm(x, 1) * norm(V, 1));\nend",
]


def range_end_calls():
    calls = []

    def scaled(rows, f):
        return [[c * f for c in r] for r in rows]

    def sorted_cells(cells):
        return sorted((mp.mpc(c) for c in cells), key=lambda z: (z.real, z.imag))

    def eig_exact(rows):
        return lambda rows=rows: sorted_cells(mp.eig(mp.matrix([[mp.mpf(c) for c in r] for r in rows]))[0])

    def sv_exact(rows, n):
        def ex(rows=rows, n=n):
            a = mp.matrix([[mp.mpf(c) for c in r] for r in rows])
            s = list(mp.svd_r(a, compute_uv=False))
            return sorted_cells(s + [0] * (n - len(s)))
        return ex

    def residual(group, vfn, ofn, rows):
        return Call(group, "%s(%s)" % (vfn, vmat(rows)), ofn % omat(rows), exact=lambda: [mp.mpc(0)],
                    tol=("abs", 1e-13))

    a2 = [[1, 2], [3, 4]]
    a3 = [[4, 1, 2], [0.5, 3, 1], [1, 2, 5]]
    a4 = [[4, 1, 2, 0], [0.5, 3, 1, 1], [1, 2, 5, 0], [0, 1, 0, 2]]
    wide = [[1, 2, 3, 4, 5, 6], [2, 1, 0, 1, 2, 3], [5, 3, 1, 4, 1, 5]]
    # eign
    for rows in (scaled(a2, 1e-200), scaled(a2, 1e155), scaled(a4, 1e160), scaled(a3, 1e-250),
                 scaled(a3, 1e200), [[1e-310, 0], [0, 1e-310]], [[1.5e308, 1e308], [0, 1.7e308]]):
        calls.append(Call("range", "sorta(eign(%s))" % vmat(rows), "sort(eig(%s)).'" % omat(rows),
                          exact=eig_exact(rows), tol=("rel", 1e-13)))
    for rows in (scaled(a3, 1e200), scaled(a2, 1e-300), [[1e-310, 0], [0, 1e-310]]):
        calls.append(residual("range", "eign_res", "0 * norm(%s)", rows))
    # svd_old
    for rows in (scaled(a2, 1e160), scaled(a2, 1e-160), [[1e-310 if i == j else 0 for j in range(4)]
                                                          for i in range(4)], scaled(wide, 1e307)):
        n = len(rows[0])
        calls.append(Call("range", "svd_old_w(%s)" % vmat(rows),
                          "sort([svd(%s); zeros(%d, 1)]).'" % (omat(rows), n - min(n, len(rows))),
                          exact=sv_exact(rows, n), tol=("rel", 1e-13)))
        calls.append(residual("range", "svd_old_res", "0 * norm(%s)", rows))
    # schur (both forms), sqrtm and logm through it
    for f in (1e-300, 1e307):
        rows = scaled(a3, f)
        calls.append(Call("range", "schur_diag(%s)" % vmat(rows), "sort(diag(schur(%s))).'" % omat(rows),
                          exact=eig_exact(rows), tol=("rel", 1e-13)))
        calls.append(residual("range", "schur_res", "0 * norm(%s)", rows))
        # mpmath's own iterations stop on absolute sizes: the exact values of
        # the scaled matrix come from the unscaled one (the cells of a3 times
        # f are the rounded products, which the tolerance covers).
        c = matrix_call("sqrtm(%s)", "sqrtm(%s)", rows, None, "cond", conventions=("schur",))
        c.exact = lambda f=f: mat_cells(exact_matrix(mp.sqrtm, a3) * mp.sqrt(mp.mpf(f)))
        calls.append(c)
        c = matrix_call("logm(%s)", "logm(%s)", rows, None, "cond", conventions=("schur",))
        c.exact = lambda f=f: mat_cells(exact_matrix(mp.logm, a3) + mp.log(mp.mpf(f)) * mp.eye(3))
        calls.append(c)
    # powers
    big = [[1e308, 1e308], [1e308, 1e308]]
    calls.append(Call("range", "(%s)^0.5" % vmat(big), "(%s)^0.5" % omat(big),
                      exact=lambda: [mp.sqrt(mp.mpf(1e308) / 2)] * 4, tol=("rel", 1e-14)))
    calls.append(Call("range", "logm(%s)" % vmat([[1e308, 0], [0, 1e300]]),
                      "logm(%s)" % omat([[1e308, 0], [0, 1e300]]),
                      exact=lambda: [mp.log(mp.mpf(1e308)), 0, 0, mp.log(mp.mpf(1e300))], tol=("rel", 1e-15)))
    for rows, e in ((a2, 2147483648), (a2, 600), ([[-1, 2], [3, -4]], 601), ([[1, -2], [3, 4]], 700),
                    (a2, -600), (a2, -400), ([[1e-200, 0], [0, 1e-200]], -2), ([[2e307, 1e307], [1e307, 2e307]], 1.5),
                    ([[2e300, 1e300], [1e300, 2e300]], 0.25)):
        def ex(rows=rows, e=e):
            a = mp.matrix([[mp.mpf(c) for c in r] for r in rows])
            if float(e).is_integer():
                return mat_cells((a ** -1) ** int(-e) if e < 0 else a ** int(e))
            # symmetric: through the eigenvalues
            w, v = mp.eighe(a)
            return mat_cells(v * mp.diag([x ** mp.mpf(e) for x in w]) * v.T)
        calls.append(Call("range", "(%s)^%s" % (vmat(rows), num(e)), "(%s)^%s" % (omat(rows), onum(e)),
                          exact=ex, tol=("rel", 1e-12)))
    # expm of finite matrices whose 1-norm overflows
    nil = [[0, 0, 0], [1e308, 0, 0], [1e308, 0, 0]]
    for rows, cells in ((big, [mp.inf] * 4), ([[1e308, 0], [0, 1e308]], [mp.inf, 0, 0, mp.inf]),
                        (nil, [1, 0, 0, 1e308, 1, 0, 1e308, 0, 1])):
        calls.append(Call("range", "expm(%s)" % vmat(rows), "expm(%s)" % omat(rows),
                          exact=(lambda cells=cells: [mp.mpc(c) for c in cells]), tol=("rel", 1e-14)))
    return calls


# Complex arguments at the ends of the range (subnormal parts, parts near
# DBL_MAX, infinite parts) for the functions that rest on the modulus, the
# quotient and coth's denominator; the condition number, pinv and lu of
# singular and subnormal matrices; the minimisers' tolerances.
TINY_COMPLEX = [(1e-300, 1e-300), (5e-324, 5e-324), (5e-324, -5e-324), (-2e-315, 7e-316), (3e-320, 4e-320),
                (1e-310, 1e-312), (-1e-309, -1e-309), (1e-160, -3e-170), (-2e-200, 1e-160)]
HUGE_COMPLEX = [(1e308, 1e308), (-1.5e308, 1e307), (1e300, -1e308), (1e300, 1e291), (-3e200, -4e195)]
EXTREME_FUNCTIONS = ["coth", "tanh", "log", "log10", "sqrt", "abs", "exp", "sin", "cos", "sinh", "cosh",
                     "asin", "acos", "atan", "asinh", "acosh", "atanh"]
EXTREME_HELPERS = [
    "function r = lu_cells(x)\n  [L, U, P] = lu(x);\n  r = [L[2, 1], U[2, 2]];\nend",
    "function y = q_bowl1(x)\n  y = (x - 2)^2 + 1;\nend",
    "function y = q_vee(x)\n  y = abs(x - 0.3);\nend",
    "function y = q_rosen(x)\n  y = 100 * (x[2] - x[1]^2)^2 + (1 - x[1])^2;\nend",
]


def extreme_argument_calls():
    calls = []

    def elementary(name, re_, im_):
        c = Call("extremes", "%s(%s)" % (name, vcomplex(re_, im_)), "%s(%s)" % (name, ocomplex(re_, im_)),
                 exact=(lambda n=name, z=(re_, im_): [exact_unary(n, mp.mpc(*z), False)]),
                 tol=("unary", name, mp.mpc(re_, im_), False))
        c.meta = (name, complex(re_, im_))
        # 1 - z^2 and the like keep a part of 1e-324 only in 700 digits
        c.dps = 800
        return c

    for name in EXTREME_FUNCTIONS:
        for re_, im_ in TINY_COMPLEX:
            calls.append(elementary(name, re_, im_))
    for name in ("log", "log10", "sqrt", "abs", "atan", "asin", "acos", "asinh", "acosh", "atanh"):
        for re_, im_ in HUGE_COMPLEX:
            calls.append(elementary(name, re_, im_))
    for re_, im_ in TINY_COMPLEX + HUGE_COMPLEX:
        z = (re_, im_)
        calls.append(Call("extremes", "sign(%s)" % vcomplex(*z), "sign(%s)" % ocomplex(*z),
                          exact=(lambda z=z: [mp.mpc(*z) / abs(mp.mpc(*z))]), tol=("rel", 4 * EPS)))
        for v, o in (("1 / %s", "1 / %s"), ("inv(%s)", "inv(%s)")):
            calls.append(Call("extremes", v % vcomplex(*z), o % ocomplex(*z),
                              exact=(lambda z=z: [1 / mp.mpc(*z)]), tol=("rel", 4 * EPS)))
    for a, b in (((1e308, 1e308), (1, 1)), ((1, 0), (5e-306, 5e-306)), ((1e-315, 0), (1e-310, 0)),
                 ((3e-320, -1e-321), (1e-300, 2e-300)), ((-1e308, 3e307), (1e-300, -1e-301))):
        calls.append(Call("extremes", "%s / %s" % (vcomplex(*a), vcomplex(*b)),
                          "%s / %s" % (ocomplex(*a), ocomplex(*b)),
                          exact=(lambda a=a, b=b: [mp.mpc(*a) / mp.mpc(*b)]), tol=("rel", 4 * EPS)))
    # Infinite and NaN parts: the limits.
    inf, nan = math.inf, math.nan
    for vexpr, oexpr, value in (
            ("abs(%s)" % vcomplex(inf, nan), "abs(complex(Inf, NaN))", (mp.inf, 0)),
            ("abs(%s)" % vcomplex(nan, -inf), "abs(complex(NaN, -Inf))", (mp.inf, 0)),
            # NAN*1i is NAN + NANi: INF + NAN*1i has no infinite part left
            ("abs(INF + NAN*1i)", "abs(Inf + NaN*1i)", (mp.nan, 0)),
            ("sqrt(-INF)", "sqrt(-Inf)", (0, mp.inf)),
            ("sqrt(%s)" % vcomplex(-inf, -2.0), "sqrt(complex(-Inf, -2))", (0, -mp.inf)),
            ("sqrt(%s)" % vcomplex(inf, 1.0), "sqrt(complex(Inf, 1))", (mp.inf, 0)),
            ("sqrt(%s)" % vcomplex(nan, inf), "sqrt(complex(NaN, Inf))", (mp.inf, mp.inf)),
            ("sqrt(INF)", "sqrt(Inf)", (mp.inf, 0))):
        calls.append(Call("extremes", vexpr, oexpr, exact=(lambda v=value: [mp.mpc(*v)]), tol=("abs", 0.0)))
    # cond: INF for a singular matrix in every norm, and the same at every scale.
    for rows in ([[1, 0], [0, 0]], [[1, 2], [2, 4]], [[1e-310, 0], [0, 1e-310]], [[1e300, 0], [0, 1e300]],
                 [[1e-300, 2e-300], [3e-300, 4e-300]], [[1e300, 2e300], [3e300, 4e300]], [[1, 2], [3, 4]],
                 [[1e300, 0], [0, 1e-300]]):
        for p, op in (("1", "1"), ("INF", "Inf"), ('"fro"', "'fro'"), ("2", "2")):
            if p == "2" and rows == [[1, 2], [2, 4]]:
                continue  # the singular values of a matrix singular in exact arithmetic: about eps, not 0
            def ex(rows=rows, norm=p):
                a = mp.matrix([[mp.mpf(x) for x in r] for r in rows])
                if mp.det(a) == 0:
                    return [mp.mpc(mp.inf)]
                b = a ** -1
                if norm == "1":
                    k = norm1(a) * norm1(b)
                elif norm == "INF":
                    k = norm1(a.T) * norm1(b.T)
                elif norm == '"fro"':
                    k = mp.mnorm(a, "f") * mp.mnorm(b, "f")
                else:
                    s = mp.svd_r(a, compute_uv=False)
                    k = max(s) / min(s)
                return [mp.mpc(k) if k < mp.mpf(2) ** 1024 else mp.mpc(mp.inf)]
            calls.append(Call("extremes", "cond(%s, %s)" % (vmat(rows), p), "cond(%s, %s)" % (omat(rows), op),
                              exact=ex, tol=("rel", 256 * EPS)))
    # pinv of zero is zero.
    for vexpr, oexpr, value in (("pinv(0)", "pinv(0)", 0), ("pinv(0 + 0i)", "pinv(complex(0, 0))", 0),
                                ("pinv(4)", "pinv(4)", 0.25), ("pinv(-1e-300)", "pinv(-1e-300)", -1e300)):
        calls.append(Call("extremes", vexpr, oexpr, exact=(lambda v=value: [mp.mpc(v)]), tol=("rel", 2 * EPS)))
    calls.append(Call("extremes", "pinv(zeros(2))", "pinv(zeros(2))", exact=lambda: [mp.mpc(0)] * 4,
                      tol=("abs", 0.0)))
    # lu's L(2,1) and U(2,2) of the doubles given (exact rationals).
    for rows in ([[1e-310, 3e-310], [2e-310, 1e-310]], [[1e-310, 1], [1e-315, 1]], [[1e308, 2e307], [5e307, -0.99e308]],
                 [[1, 2], [3, 4]]):
        def ex(rows=rows):
            from fractions import Fraction as Fr
            a = [[Fr(x) for x in r] for r in rows]
            if abs(a[1][0]) > abs(a[0][0]):
                a = [a[1], a[0]]
            l21 = a[1][0] / a[0][0]
            return [mp.mpc(mp.mpf(l21.numerator) / l21.denominator),
                    mp.mpc(mp.mpf((a[1][1] - l21 * a[0][1]).numerator) / (a[1][1] - l21 * a[0][1]).denominator)]
        calls.append(Call("extremes", "lu_cells(%s)" % vmat(rows),
                          "(@(c) [c{1}(2, 1), c{2}(2, 2)])(nthargout(1:3, @lu, %s))" % omat(rows),
                          exact=ex, tol=("rel", 4 * EPS)))
    # The minimisers reach the tolerance asked for.
    calls.append(Call("extremes", "fming(@q_bowl1, 0, 5)", "fminbnd(@(x) (x - 2).^2 + 1, 0, 5)",
                      exact=lambda: [mp.mpc(2)], tol=("abs", 1e-8)))
    for tol in (1e-3, 1e-8, 1e-12):
        calls.append(Call("extremes", "fming(@q_vee, 0, 1, %s)" % num(tol),
                          "fminbnd(@(x) abs(x - 0.3), 0, 1, optimset('TolX', %s))" % onum(tol),
                          exact=lambda: [mp.mpc(0.3)], tol=("abs", tol)))
    # each of the four within 1e-8: their norm within 2e-8
    calls.append(Call("extremes", "sorta(fming(@sin, 0, 20))", "[0, 3, 7, 11] * pi / 2",
                      exact=lambda: [mp.mpc(0)] + [mp.mpc(k * mp.pi / 2) for k in (3, 7, 11)], tol=("abs", 2e-8)))
    # Rosenbrock's valley: f within tol (1e-6) of 0 is reached far below it; the
    # point as far as the valley's conditioning allows.
    calls.append(Call("extremes", "fmins2(@q_rosen, [-1.2, 1])",
                      "fminsearch(@(v) 100*(v(2)-v(1)^2)^2+(1-v(1))^2, [-1.2, 1], optimset('TolX', 1e-10, 'TolFun', 1e-12))",
                      exact=lambda: [mp.mpc(1), mp.mpc(1)], tol=("abs", 1e-4)))
    return calls


def range_calls():
    """The ends of the double range, the order of NaN and the failures that
    were answered in silence: each case with a variant."""
    calls = []
    one = lambda v: (lambda: [mp.mpc(v)])
    nan = lambda: [mp.mpc(mp.nan, 0)]
    # max and min leave NaN cells out wherever they stand, in every form.
    for vexpr, value in (("min([1, NAN, 5])", 1), ("min([1, 5, NAN])", 1), ("min([NAN, 1, 5])", 1),
                         ("max([NAN, 1, 5])", 5), ("max([1, NAN, 5])", 5), ("max([1, 5, NAN])", 5),
                         ("max([NAN, 1; 3, NAN])", 3), ("min(NAN, 2, 1)", 1), ("max(2, NAN)", 2),
                         ("max(NAN, [1, NAN, 7])", 7)):
        oexpr = vexpr.replace("NAN", "NaN")
        if "," in vexpr.split("(", 1)[1] and not vexpr.startswith(("min([", "max([")):
            oexpr = "%s([%s])" % (oexpr[:3], oexpr[4:-1].replace("[", "").replace("]", ""))
        elif "[NAN, 1; 3, NAN]" in vexpr:
            oexpr = "max(max([NaN, 1; 3, NaN]))"
        calls.append(Call("nan-order", vexpr, oexpr, exact=one(value), tol=("abs", 0.0)))
    calls.append(Call("nan-order", "min([NAN, NAN])", "min([NaN, NaN])", exact=nan, tol=("abs", 0.0)))
    calls.append(Call("nan-order", "sign(NAN)", "sign(NaN)", exact=nan, tol=("abs", 0.0)))
    calls.append(Call("nan-order", "sign(NAN + 0i)", "sign(complex(NaN, 0))", exact=nan, tol=("abs", 0.0)))
    # solve of an exactly singular system fails as solvex and inv do.
    for a, b in (([[1, 2], [2, 4]], [[1], [2]]), ([[1] * 4] * 4, [[1]] * 4), ([[0] * 3] * 3, [[1], [2], [3]])):
        c = solve_call("solve", a, b)
        c.conventions = ("singular-error",)
        c.expect_error = True
        calls.append(c)
    # solvex on well-conditioned systems near the ends of the range.
    for scale in (1e155, 1e-200, 1e300, 1e-300):
        c = solve_call("solvex", [[scale, 2 * scale], [3 * scale, 4 * scale]], [[1], [1]])
        c.exact = (lambda s=scale: [mp.mpc(-1 / mp.mpf(s)), mp.mpc(1 / mp.mpf(s))])
        calls.append(c)
    # det with the exponent kept apart: in range exact to rounding, beyond it INF with its sign.
    # (scaled permutation matrices: the exact determinant is the signed product of the cells)
    for rows, sign in (([[1e300, 0, 0], [0, 1e300, 0], [0, 0, 1e-300]], 1),
                       ([[0, 1e200, 0], [1e200, 0, 0], [0, 0, 1e-300]], -1),
                       ([[1e200, 0, 0], [0, 1e200, 0], [0, 0, 1e200]], 1),
                       ([[-1e200, 0, 0], [0, 1e200, 0], [0, 0, 1e200]], 1)):
        calls.append(Call("range", "det(%s)" % vmat(rows), "det(%s)" % omat(rows),
                          exact=(lambda rows=rows, sign=sign: [mp.mpc(sign * mp.fprod(mp.mpf(c) for r in rows
                                                                                       for c in r if c))]),
                          tol=("rel", 3 * 64 * EPS)))
    # fzero: a real function from a real start gives a real zero (|f| within the tolerance 1e-8).
    calls.append(Call("solvers", "fzero(@q_cube, 0)", "fzero(@(x) (x - 1).^3, 0)", exact=one(1),
                      tol=("abs", 2.5e-3)))
    calls.append(Call("solvers", "fzero(@q_cubic, 2)", "fzero(@(x) x.^3 + x + 1, 2)",
                      exact=lambda: [mp.mpc(mp.findroot(lambda x: x ** 3 + x + 1, -0.68))], tol=("abs", 1e-8)))
    # nlsolve pivots; a Jacobian without an inverse is an error.
    calls.append(Call("solvers", "nlsolve([@q_p1, @q_p2], 1e-6, [0.5, 0.5])",
                      "fsolve(@(v) [v(2) - 1; v(1) - 2], [0.5; 0.5]).'",
                      exact=lambda: [mp.mpc(2), mp.mpc(1)], tol=("abs", 1e-6)))
    calls.append(Call("solvers", "nlsolve([@q_t1, @q_t2, @q_t3], 1e-8, [0.5, 0.5, 1])",
                      "fsolve(@(v) [v(2) + v(3) - 3; v(3)^2 - 4; v(1) - v(2)], [0.5; 0.5; 1]).'",
                      exact=lambda: [mp.mpc(1), mp.mpc(1), mp.mpc(2)], tol=("abs", 1e-6)))
    calls.append(Call("solvers", "nlsolve([@q_p1, @q_s2], 1e-6, [0.5, 0.5])",
                      "fsolve(@(v) [v(2) - 1; v(2)^2 - 1], [0.5; 0.5]).'", exact=None,
                      conventions=("singular-error",), expect_error=True))
    # Text beyond the range reads as the literal does.
    for text, value in (("1e400", mp.inf), ("-1e400", -mp.inf), ("1e-400", 0)):
        calls.append(Call("text", 'str2num("%s")' % text, 'str2double("%s")' % text, exact=one(value),
                          tol=("abs", 0.0)))
    return calls


def mod_rem(name, x, y):
    """mod and rem as the language defines them: the exact residue of the two
    doubles (in rationals), mod taking the sign of y."""
    if name == "mod" and y == 0:
        return x
    q = Fraction(x) / Fraction(y)
    whole = math.floor(q) if name == "mod" or q >= 0 else math.ceil(q)
    return float(Fraction(x) - whole * Fraction(y))


def fifth_calls():
    """Residues, range points, infinite cells and logarithms near |z| = 1:
    each against its exact value."""
    calls = []
    one = lambda v: (lambda: [mp.mpc(v)])
    inf, nan = math.inf, math.nan
    # Residues: tiny divisors, quotients beyond 2^53, subnormal operands.
    xs = [7.0, -7.0, 1.0, 1e17, -1e17, 1e22, 9007199254740994.0, -1e300, 5e-324, 0.3, 123.456]
    ys = [1e-5, -1e-5, 5e-324, 1e-300, 3.0, -3.0, 7.0, 0.1, -2.5e-8]
    for x in xs:
        for y in ys:
            for name in ("mod", "rem"):
                calls.append(Call("residue", "%s(%s, %s)" % (name, num(x), num(y)),
                                  "%s(%s, %s)" % (name, onum(x), onum(y)),
                                  exact=(lambda n=name, x=x, y=y: [mp.mpc(mod_rem(n, x, y))]),
                                  tol=("abs", 0.0), conventions=("exact-mod",)))
    # Range points: start + (k-1) step, the last never past the stop.
    def point(a, h, b, k):
        x = float(Fraction(a) + (k - 1) * Fraction(h))
        return min(x, b) if h > 0 else max(x, b)
    for a, h, b, ks in ((0.0, 0.01, 100.0, (2, 5001, 7777, 10001)), (0.0, 0.1, 1000.0, (3, 5001, 10001)),
                        (1.0, -0.1, 0.0, (4, 8, 11)), (0.1, 0.1, 7.3, (3, 50, 73)),
                        (-5.0, 1.0 / 3, 5.0, (2, 16, 31)), (1e-3, 1e-4, 2e-3, (7, 11))):
        n = int(round((b - a) / h)) + 1
        for k in ks:
            calls.append(Call("range-points", "range_at(%s, %s, %s, %d)" % (num(a), num(h), num(b), k),
                              "(%s:%s:%s)(%d)" % (onum(a), onum(h), onum(b), k),
                              exact=one(point(a, h, b, k)), tol=("abs", 0.0)))
        calls.append(Call("range-points", "fvec_at(%s, %s, %s, %d)" % (num(a), num(b), num(h), n),
                          "(%s:%s:%s)(end)" % (onum(a), onum(h), onum(b)),
                          exact=one(point(a, h, b, n)), tol=("abs", 0.0)))
        calls.append(Call("range-points", "for_last(%s, %s, %s)" % (num(a), num(b), num(h)),
                          "(%s:%s:%s)(end)" % (onum(a), onum(h), onum(b)),
                          exact=one(point(a, h, b, n)), tol=("abs", 0.0)))
    # Infinite and NaN cells in real products, determinants and vector norms.
    for vexpr, oexpr, cells in (
            ("[1, 2] * [INF; 1]", "[1, 2] * [Inf; 1]", [inf]),
            ("[1, 2; 3, 4] * [INF, 0; 0, 1]", "[1, 2; 3, 4] * [Inf, 0; 0, 1]", [inf, 2, inf, 4]),
            ("[-1, 2] * [INF; -INF]", "[-1, 2] * [Inf; -Inf]", [-inf]),
            ("[NAN, 1] * [1; 1]", "[NaN, 1] * [1; 1]", [nan]),
            ("det([INF, 0; 0, 1])", "det([Inf, 0; 0, 1])", [inf]),
            ("det([2, 1; 1, INF])", "det([2, 1; 1, Inf])", [inf]),
            ("det([INF, 0; 0, -1])", "det([Inf, 0; 0, -1])", [-inf]),
            ("norm([1, NAN], INF)", "norm([1, NaN], Inf)", [nan]),
            ("norm([1, NAN], -INF)", "norm([1, NaN], -Inf)", [nan]),
            ("norm([NAN, 1], INF)", "norm([NaN, 1], Inf)", [nan]),
            ("polysub([1, NAN], [0, NAN])", "[1, NaN]", [1, nan]),
            ("polysum([1, INF], [0, -INF])", "[1, NaN]", [1, nan])):
        calls.append(Call("infinite-cell", vexpr, oexpr,
                          exact=(lambda cells=cells: [mp.mpc(mp.mpf(c)) for c in cells]), tol=("abs", 0.0)))
    for v, p in (([1e200, 1e200], -2), ([1e-200, 1e-200], -2), ([1e300, 3e300, 2e300], -1),
                 ([1e-300, 5e-301], -3), ([3, 4], -1)):
        calls.append(Call("infinite-cell", "norm(%s, %s)" % (vmat([v]), num(p)), "norm(%s, %s)" % (omat([v]), onum(p)),
                          exact=(lambda v=v, p=p: [mp.mpc(mp.fsum(mp.mpf(x) ** p for x in v) ** (mp.mpf(1) / p))]),
                          tol=("rel", 8 * EPS)))
    # Polynomials: Horner's rule, a matrix X cell by cell, deconv by a zero top.
    for p, x, value in (([0, 0, 1e-300], 1e200, mp.mpf(1e-300) * mp.mpf(1e200) ** 2),
                        ([1, 0, 0, 0, 0, 1e-310], 1e62, 1 + mp.mpf(1e-310) * mp.mpf(1e62) ** 5)):
        calls.append(Call("polynomials", "poly(%s, %s)" % (vmat([p]), num(x)),
                          "polyval(fliplr(%s), %s)" % (omat([p]), onum(x)), exact=one(value), tol=("rel", 4 * EPS)))
    calls.append(Call("polynomials", "poly([1, 2, 3], [1, 2; 3, 4])", "polyval([3, 2, 1], [1, 2; 3, 4])",
                      exact=lambda: [mp.mpc(c) for c in (6, 17, 34, 57)], tol=("abs", 0.0)))
    calls.append(Call("polynomials", "deconv_h([1, 2, 1], [1, 0])", "[1, 2, 1]",
                      exact=lambda: [mp.mpc(c) for c in (1, 2, 1)], tol=("abs", 0.0)))
    calls.append(Call("polynomials", "deconv_r([1, 2, 1], [1, 0])", "0", exact=one(0), tol=("abs", 0.0)))
    calls.append(Call("elementary", "gamma(-0)", "gamma(-0)", exact=one(-mp.inf), tol=("abs", 0.0)))
    # Logarithms near |z| = 1: the real part against its own size.
    near = [(1, 1e-10), (1, 1e-5), (0.99999, 0), (0.6, 0.8), (-1, 1e-8), (0.8, -0.6), (1 - 1e-12, 1e-7),
            (math.cos(1.0), math.sin(1.0)), (-0.7071067811865476, 0.7071067811865476), (1.0000001, -1e-4)]
    for _ in range(10):
        t = rng_near.uniform(-math.pi, math.pi)
        r = 1 + rng_near.choice([-1, 1]) * 10 ** rng_near.uniform(-14, -3)
        near.append((r * math.cos(t), r * math.sin(t)))
    for re_, im_ in near:
        for fn, mfn in (("log", mp.log), ("log10", mp.log10)):
            calls.append(Call("near-one", "real(%s(%s))" % (fn, vcomplex(re_, im_)),
                              "real(%s(%s))" % (fn, ocomplex(re_, im_)),
                              exact=(lambda m=mfn, z=(re_, im_): [mp.mpc(mp.re(m(mp.mpc(*z))))]),
                              tol=("rel", 4 * EPS)))
    return calls


rng_near = random.Random(104)


QUADS = [
    ("q_sqrt", "y = sqrt(x);", "sqrt(x)", 0.0, 1.0, lambda: mp.mpf(2) / 3),
    ("q_root4", "y = x^0.25;", "x.^0.25", 0.0, 1.0, lambda: mp.mpf(4) / 5),
    ("q_xlogx", "y = 0;\n  if (x != 0)\n    y = x * log(x);\n  end", "x.*log(x+(x==0))", 0.0, 1.0, lambda: -mp.mpf(1) / 4),
    ("q_sin", "y = sin(x);", "sin(x)", 0.0, math.pi, lambda: 1 - mp.cos(mp.mpf(math.pi))),
    ("q_gauss", "y = exp(-x * x);", "exp(-x.*x)", -3.0, 3.0, lambda: mp.sqrt(mp.pi) * mp.erf(3)),
    ("q_poly", "y = 3 * x^2 - x + 1;", "3*x.^2 - x + 1", -1.0, 2.0, lambda: mp.mpf("10.5")),
    ("q_recip", "y = 1 / (1 + x * x);", "1./(1+x.*x)", 0.0, 10.0, lambda: mp.atan(10)),
    ("q_osc", "y = cos(20 * x);", "cos(20*x)", 0.0, 1.0, lambda: mp.sin(20) / 20),
    # Dyadic grids alias these onto slow functions at 2 to 32 panels.
    ("q_osc50", "y = cos(50 * x);", "cos(50*x)", 0.0, 1.0, lambda: mp.sin(50) / 50),
    ("q_osc1000", "y = cos(1000 * x);", "cos(1000*x)", 0.0, 1.0, lambda: mp.sin(1000) / 1000),
]
# Integrands defined in the programs but not in the table of QUADS' loop.
EXTRA_FUNCTIONS = ["function y = q_log(x)\n  y = log(x);\nend",
                   "function y = q_cube(x)\n  y = (x - 1)^3;\nend",
                   "function y = q_cubic(x)\n  y = x^3 + x + 1;\nend",
                   "function r = q_p1(x, y)\n  r = y - 1;\nend",
                   "function r = q_p2(x, y)\n  r = x - 2;\nend",
                   "function r = q_s2(x, y)\n  r = y * y - 1;\nend",
                   "function r = q_t1(x, y, z)\n  r = y + z - 3;\nend",
                   "function r = q_t2(x, y, z)\n  r = z * z - 4;\nend",
                   "function r = q_t3(x, y, z)\n  r = x - y;\nend"]
EXTRA_FUNCTIONS += RANGE_FUNCTIONS
EXTRA_FUNCTIONS += EXTREME_HELPERS
EXTRA_FUNCTIONS += [
    "function v = range_at(a, h, b, k)\n  r = a..h..b;\n  v = r[k];\nend",
    "function v = fvec_at(a, b, h, k)\n  r = fvec(a, b, h);\n  v = r[k];\nend",
    "function v = for_last(a, b, h)\n  for (t = a:b:h)\n    v = t;\n  end\nend",
    "function h = deconv_h(p, q)\n  [h, r] = deconv(p, q);\nend",
    "function r = deconv_r(p, q)\n  [h, r] = deconv(p, q);\nend",
]


def matrix_call(vfmt, ofmt, rows, fn, tolkind, conventions=()):
    return Call("matrix", vfmt % vmat(rows), ofmt % omat(rows),
                exact=(lambda rows=rows, fn=fn: mat_cells(exact_matrix(fn, rows))),
                tol=("matrix", tolkind, rows), conventions=conventions)


def solve_call(fn, a, b):
    def ex(a=a, b=b):
        m = mp.matrix([[mp.mpf(c) for c in r] for r in a])
        v = mp.matrix([[mp.mpf(c) for c in r] for r in b])
        if abs(mp.det(m)) < mp.mpf(10) ** -30:
            raise ZeroDivisionError("singular")
        return mat_cells(mp.lu_solve(m, v))
    return Call("matrix", "%s(%s, %s)" % (fn, vmat(a), vmat(b)), "%s \\ %s" % (omat(a), omat(b)),
                exact=ex, tol=("matrix", "cond", a))


def poly_call(p):
    def ex(p=p):
        q = list(p)
        while q and q[-1] == 0:
            q.pop()
        zeros = 0
        while zeros < len(q) - 1 and q[zeros] == 0:
            zeros += 1
        rest = q[zeros:]
        roots = []
        if len(rest) >= 2:
            roots = mp.polyroots([mp.mpf(c) for c in reversed(rest)], maxsteps=200, extraprec=200)
        return [mp.mpc(r) for r in roots] + [mp.mpc(0)] * zeros
    return Call("polynomials", "polyroots(%s)" % vmat([p]), "flipud(roots(fliplr(%s)))" % omat([p]),
                exact=ex, tol=("roots", p), conventions=("ascending",))


# ---- special matrices ---------------------------------------------------------
# Jordan blocks, nilpotent matrices, zero eigenvalues, the scales 1e-300 and
# 1e300, and INF and NaN cells, under every matrix function, power form,
# solver and decomposition. A value comes from closed forms: f(J) of a Jordan
# block J = lambda I + N of size k is the sum of f^(m)(lambda) N^m / m!, a
# symmetric matrix goes through its eigenvalues, the rest are products and
# mpmath's own. A call with no value (a singular inverse, the logarithm or
# square root of a nilpotent matrix) must be refused or warned about, or give
# INF or NaN; a call on INF or NaN cells must not give all-finite cells
# silently. A result that came with a warning is listed apart, never a fault.

SPECIAL_HELPERS = [
    "function r = sp_schur(x)\n  [U, T] = schur(x, \"c\");\n  n = row(x);\n"
    "  r = [norm(U * T * U' - x, 1) / norm(x, 1), norm(U' * U - eye(n), 1), norm(tril(T, -1), 1) / norm(x, 1)];\nend",
    "function r = sp_hess(x)\n  [Q, H] = hess(x);\n  n = row(x);\n"
    "  r = [norm(Q * H * Q' - x, 1) / norm(x, 1), norm(Q' * Q - eye(n), 1), norm(tril(H, -2), 1) / norm(x, 1)];\nend",
    "function r = sp_qr(x)\n  [Q, R] = qr(x);\n  n = row(x);\n"
    "  r = [norm(Q * R - x, 1) / norm(x, 1), norm(Q' * Q - eye(n), 1), norm(tril(R, -1), 1) / norm(x, 1)];\nend",
    "function r = sp_lu(x)\n  [L, U, P] = lu(x);\n"
    "  r = [norm(P * x - L * U, 1) / norm(x, 1), norm(triu(L, 1), 1), norm(tril(U, -1), 1) / norm(x, 1)];\nend",
    "function r = sp_chol(x)\n  R = chol(x);\n  r = [norm(R' * R - x, 1) / norm(x, 1), norm(tril(R, -1), 1) / norm(x, 1)];\nend",
    "function r = sp_svd(x)\n  [U, S, V] = svd(x);\n  n = row(x);\n"
    "  r = [norm(U * S * V' - x, 1) / norm(x, 1), norm(U' * U - eye(n), 1), norm(V' * V - eye(n), 1)];\nend",
    "function r = sp_eig(x)\n  [V, D] = eig(x);\n  r = norm(x * V - V * D, 1) / (norm(x, 1) * norm(V, 1));\nend",
    "function r = sp_eign(x)\n  [V, D] = eign(x);\n  r = norm(x * V - V * diag(D), 1) / (norm(x, 1) * norm(V, 1));\nend",
    "function y = sp_twice(x)\n  y = 2 * x;\nend",
]


def snum(x):
    if isinstance(x, float) and math.isnan(x):
        return "NAN"
    return num(x)


def svmat(rows):
    return "[" + "; ".join(", ".join(snum(c) for c in r) for r in rows) + "]"


def somat(rows):
    return svmat(rows).replace("NAN", "NaN").replace("INF", "Inf")


def jordan_rows(lam, k):
    return [[lam if i == j else (1 if j == i + 1 else 0) for j in range(k)] for i in range(k)]


def jordan_function(f, lam, k):
    """f(J) of the Jordan block of size k: row i, column i + m holds f^(m)(lam) / m!."""
    def ex():
        c = mp.taylor(f, mp.mpf(lam), k - 1)
        return [mp.mpc(c[j - i]) if j >= i else mp.mpc(0) for i in range(k) for j in range(k)]
    return ex


def symmetric_function(f, rows):
    """f(A) = V f(W) V^T of a real symmetric A; f at the eigenvalues rounded
    to the cells' own zeros so that f(0) is f of an exact zero."""
    def ex():
        a = mp.matrix([[mp.mpf(c) for c in r] for r in rows])
        w, v = mp.eighe(a)
        big = max(abs(x) for x in w)
        fw = [f(mp.mpf(0) if abs(x) < big * mp.mpf(10) ** -30 else x) for x in w]
        m = v * mp.diag(fw) * v.T
        return [mp.mpc(m[i, j]) for i in range(m.rows) for j in range(m.cols)]
    return ex


def mp_rows(rows):
    return mp.matrix([[mp.mpf(c) for c in r] for r in rows])


def sv_list(rows):
    a = mp_rows(rows)
    return sorted((mp.mpf(s) for s in mp.svd_r(a, compute_uv=False)), reverse=True)


def cpow(z, p):
    """z^p for a complex p: 0 at z = 0 when re(p) > 0 (mpmath gives NaN there)."""
    return mp.mpc(0) if z == 0 and mp.re(p) > 0 else mp.power(z, p)


def special_calls():
    calls = []
    eps = EPS
    inf, nan = math.inf, math.nan

    def add(vexpr, oexpr, exact, tol, what):
        c = Call("special", vexpr, oexpr, exact=exact, tol=tol)
        c.what = what
        calls.append(c)

    def none_exact():
        raise ZeroDivisionError("no value")

    # family: name, rows, kind ("jordan", lam, k) / ("symmetric",) / ("nilpotent", k)
    s_big, s_tiny = 1e300, 1e-300
    m2 = [[2, 1], [1, 2]]
    families = [
        ("J2(2)", jordan_rows(2, 2), ("jordan", 2, 2)),
        ("J2(1)", jordan_rows(1, 2), ("jordan", 1, 2)),
        ("J3(2)", jordan_rows(2, 3), ("jordan", 2, 3)),
        ("N2", jordan_rows(0, 2), ("jordan", 0, 2)),
        ("N3", jordan_rows(0, 3), ("jordan", 0, 3)),
        ("zero-eig", [[1, 1], [1, 1]], ("symmetric",)),
        ("diag(0,4)", [[0, 0], [0, 4]], ("symmetric",)),
        ("1e300", [[s_big * c for c in r] for r in m2], ("symmetric",)),
        ("1e-300", [[s_tiny * c for c in r] for r in m2], ("symmetric",)),
        ("1e-300 J2", [[s_tiny, s_tiny], [0, s_tiny]], ("scaled-jordan", s_tiny)),
    ]
    # name, Veldra form, Octave form, f, f', defined at a zero eigenvalue
    # (True; "semisimple": only where it has no Jordan block; False: never)
    functions = [
        ("^2", "(%s)^2", "(%s)^2", lambda z: z * z, lambda z: 2 * z, True),
        ("^-1", "(%s)^-1", "(%s)^-1", lambda z: 1 / z, lambda z: -1 / (z * z), False),
        ("^0.5", "(%s)^0.5", "(%s)^0.5", mp.sqrt, lambda z: 1 / (2 * mp.sqrt(z)), "semisimple"),
        ("^1.5", "(%s)^1.5", "(%s)^1.5", lambda z: mp.power(z, 1.5), lambda z: 1.5 * mp.sqrt(z), "semisimple"),
        ("^(3+4i)", "(%s)^(3 + 4*1i)", "(%s)^(3+4i)", lambda z: cpow(z, mp.mpc(3, 4)),
         lambda z: mp.mpc(3, 4) * cpow(z, mp.mpc(2, 4)), "semisimple"),
        ("^(0.5+0.5i)", "(%s)^(0.5 + 0.5*1i)", "(%s)^(0.5+0.5i)", lambda z: cpow(z, mp.mpc(0.5, 0.5)),
         lambda z: mp.mpc(0.5, 0.5) * mp.power(z, mp.mpc(-0.5, 0.5)), "semisimple"),
        ("2^A", "2^(%s)", "2^(%s)", lambda z: mp.power(2, z), lambda z: mp.log(2) * mp.power(2, z), True),
        ("expm", "expm(%s)", "expm(%s)", mp.exp, mp.exp, True),
        ("funm", "funm(%s, \"exp\")", "funm(%s, @exp)", mp.exp, mp.exp, True),
        ("funm2x", "funm(%s, \"sp_twice\")", "funm(%s, @(x) 2*x)", lambda z: 2 * z, lambda z: 2, True),
        ("logm", "logm(%s)", "logm(%s)", mp.log, lambda z: 1 / z, False),
        ("sqrtm", "sqrtm(%s)", "sqrtm(%s)", mp.sqrt, lambda z: 1 / (2 * mp.sqrt(z)), "semisimple"),
        ("inv", "inv(%s)", "inv(%s)", lambda z: 1 / z, lambda z: -1 / (z * z), False),
    ]
    for fname, rows, kind in families:
        n = len(rows)
        a = mp_rows(rows)
        norm_a = float(norm1(a))
        svs = sv_list(rows)
        smax = float(svs[0])
        singular = svs[-1] < mp.mpf(10) ** -30 * svs[0]
        nilpotent = kind[0] == "jordan" and kind[1] == 0
        cond = math.inf if singular else cond1(a)
        for name, vform, oform, f, df, at_zero in functions:
            vexpr, oexpr = vform % svmat(rows), oform % somat(rows)
            has_zero = singular
            exists = True
            if has_zero and at_zero is False:
                exists = False
            if has_zero and at_zero == "semisimple" and nilpotent:
                exists = False
            if name == "logm" and fname == "diag(0,4)":
                add(vexpr, oexpr, lambda: [mp.mpc(-mp.inf), 0, 0, mp.mpc(mp.log(4))], ("abs", 1e-15), fname)
                continue
            if not exists:
                add(vexpr, oexpr, none_exact, None, fname)
                continue
            if kind[0] == "jordan":
                ex = jordan_function(f, kind[1], kind[2])
            elif kind[0] == "scaled-jordan":
                # s [1, 1; 0, 1] = s I + s N: f(s) I + s f'(s) N
                ex = (lambda f=f, df=df, s=kind[1]: [mp.mpc(x) for x in (f(mp.mpf(s)), mp.mpf(s) * df(mp.mpf(s)),
                                                                          0, f(mp.mpf(s)))])
            else:
                ex = symmetric_function(f, rows)
            # What the conditioning explains: the entire functions at max(1, ||A||),
            # the others at cond(A); a singular semisimple A whose function is
            # not smooth at 0 loses half the digits.
            if name in ("2^A", "expm", "funm", "funm2x", "^2"):
                k = max(1.0, norm_a) * (max(1.0, norm_a) if name == "^2" else 1.0)
            elif singular:
                k = 1 / math.sqrt(eps)
            else:
                k = cond
            add(vexpr, oexpr, ex, ("special-rel", 64 * n * k * eps), fname)
        # Solvers and the numbers of a matrix.
        b = [[1]] + [[0]] * (n - 1)
        for fn in ("solve", "solvex"):
            vexpr, oexpr = "%s(%s, %s)" % (fn, svmat(rows), vmat(b)), "%s \\ %s" % (somat(rows), omat(b))
            if singular:
                add(vexpr, oexpr, none_exact, None, fname)
            else:
                add(vexpr, oexpr, (lambda a=a, b=b: mat_cells(a ** -1 * mp_rows(b))),
                    ("special-rel", 64 * n * cond * eps), fname)
        hadamard = 1.0
        for r in rows:
            hadamard *= math.sqrt(sum(c * c for c in r))
        add("det(%s)" % svmat(rows), "det(%s)" % somat(rows), (lambda a=a: [mp.mpc(mp.det(a))]),
            ("abs", max(64 * n * eps * hadamard, SUBNORMAL_UNIT)), fname)

        def pinv_exact(rows=rows):
            a = mp_rows(rows)
            u, s, v = mp.svd_r(a)
            big = max(s)
            sp = mp.diag([1 / x if x > big * mp.mpf(10) ** -30 else 0 for x in s])
            p = v.T * sp * u.T
            return [mp.mpc(p[i, j]) for i in range(p.rows) for j in range(p.cols)]
        nonzero = [x for x in svs if x > mp.mpf(10) ** -30 * svs[0]]
        kplus = float(nonzero[0] / nonzero[-1])
        add("pinv(%s)" % svmat(rows), "pinv(%s)" % somat(rows), pinv_exact, ("special-rel", 64 * n * kplus * eps),
            fname)
        add("rank(%s)" % svmat(rows), "rank(%s)" % somat(rows), (lambda r=len(nonzero): [mp.mpc(r)]), ("abs", 0.0),
            fname)
        add("cond(%s)" % svmat(rows), "cond(%s)" % somat(rows),
            (lambda: [mp.mpc(mp.inf)]) if singular else (lambda s=svs: [mp.mpc(s[0] / s[-1])]),
            ("cond-like", 64 * n * eps), fname)
        add("norm(%s)" % svmat(rows), "norm(%s)" % somat(rows), (lambda s=svs: [mp.mpc(s[0])]),
            ("rel", 64 * n * eps), fname)
        add("norm(%s, 1)" % svmat(rows), "norm(%s, 1)" % somat(rows), (lambda a=a: [mp.mpc(norm1(a))]),
            ("rel", 4 * eps), fname)
        add("rcond(%s)" % svmat(rows), "rcond(%s)" % somat(rows),
            (lambda: [mp.mpc(0)]) if singular else (lambda a=a: [mp.mpc(1 / (norm1(a) * norm1(a ** -1)))]),
            ("rcond-like", 64 * n * eps), fname)
        add("svd(%s)" % svmat(rows), "svd(%s).'" % somat(rows), (lambda s=svs: [mp.mpc(x) for x in s]),
            ("abs", max(64 * n * eps * smax, SUBNORMAL_UNIT)), fname)
        # Eigenvalues: a Jordan block of size k moves them by (eps ||A||)^(1/k).
        if kind[0] == "jordan":
            lam, k = kind[1], kind[2]
            eig_exact = (lambda lam=lam, n=n: [mp.mpc(lam)] * n)
            spread = 16 * (64 * n * eps * norm_a) ** (1.0 / k) * max(1.0, norm_a) ** (1 - 1.0 / k)
        elif kind[0] == "scaled-jordan":
            eig_exact = (lambda s=kind[1]: [mp.mpc(s)] * 2)
            spread = 16 * math.sqrt(64 * 2 * eps) * norm_a
        else:
            eig_exact = (lambda a=a: [mp.mpc(x) for x in mp.eighe(a)[0]])
            spread = max(64 * n * eps * smax, SUBNORMAL_UNIT)
        for fn in ("eig", "eign"):
            add("%s(%s)" % (fn, svmat(rows)), "eig(%s).'" % somat(rows), eig_exact, ("roots-abs", spread), fname)
            add("sp_%s(%s)" % (fn, svmat(rows)), "0", lambda: [mp.mpc(0)], ("abs", 64 * n * eps * (
                1 if kind[0] != "jordan" or kind[2] == 1 else 1 / math.sqrt(eps))), fname)
        for helper, parts in (("sp_schur", 3), ("sp_hess", 3), ("sp_qr", 3), ("sp_lu", 3), ("sp_svd", 3)):
            add("%s(%s)" % (helper, svmat(rows)), "0", (lambda p=parts: [mp.mpc(0)] * p), ("abs", 64 * n * eps), fname)
        if kind[0] == "symmetric" and not singular:
            add("sp_chol(%s)" % svmat(rows), "0", lambda: [mp.mpc(0)] * 2, ("abs", 64 * n * eps), fname)
    # The rows of the table that the families above do not hold.
    for vexpr, oexpr, cells, what in (
            ("[4, 1; 0, 4]^(1 + 1*1i)", "[4, 1; 0, 4]^(1+1i)", None, "J2(4)"),
            ("[1e200, 0; 0, 1]^2", "[1e200, 0; 0, 1]^2", [inf, 0, 0, 1], "overflow"),
            ("[1e200, 1; 1, 1]^2", "[1e200, 1; 1, 1]^2", [inf, 1e200, 1e200, 2], "overflow"),
            ("[1e300, 0; 0, 1]^1.5", "[1e300, 0; 0, 1]^1.5", [inf, 0, 0, 1], "overflow"),
            ("0^[2, 0; 0, 3]", "0^[2, 0; 0, 3]", [0, 0, 0, 0], "zero base"),
            ("0^eye(2)", "0^eye(2)", [0, 0, 0, 0], "zero base"),
            ("0^[5]", "0^[5]", [0], "zero base"),
            ("0^(2 + 1*1i)", "0^(2+1i)", [0], "zero base"),
            ("expm([INF])", "expm([Inf])", [inf], "INF cell"),
            ("expm([-INF])", "expm([-Inf])", [0], "INF cell"),
            ("2^[INF]", "2^[Inf]", [inf], "INF cell"),
            ("2^[-INF]", "2^[-Inf]", [0], "INF cell"),
            ("inv([INF])", "inv([Inf])", [0], "INF cell"),
            ("det([INF, 0; 0, 1])", "det([Inf, 0; 0, 1])", [inf], "INF cell"),
            ("norm([1, INF; 0, 1], 1)", "norm([1, Inf; 0, 1], 1)", [inf], "INF cell")):
        if cells is None:
            ex = jordan_function(lambda z: mp.power(z, mp.mpc(1, 1)), 4, 2)
        else:
            ex = (lambda cells=cells: [mp.mpc(c) for c in cells])
        add(vexpr, oexpr, ex, ("special-rel", 64 * 2 * 8 * eps), what)
    # INF and NaN cells: a value exists for none of these; all-finite cells
    # without a word would hide the bad cell.
    # Not triangular: a triangular matrix keeps its eigenvalues whatever lies above them.
    bad = [("NaN cell", [[1, nan], [2, 1]]), ("INF cell", [[1, inf], [2, 1]])]
    forms = ["(%s)^2", "(%s)^-1", "(%s)^0.5", "(%s)^(3 + 4*1i)", "2^(%s)", "expm(%s)", "logm(%s)", "sqrtm(%s)",
             "funm(%s, \"exp\")", "inv(%s)", "det(%s)", "solve(%s, [1; 0])", "solvex(%s, [1; 0])", "pinv(%s)",
             "rank(%s)", "cond(%s)", "norm(%s)", "rcond(%s)", "svd(%s)", "eig(%s)", "eign(%s)", "sp_schur(%s)",
             "sp_hess(%s)", "sp_qr(%s)", "sp_lu(%s)", "sp_chol(%s)", "sp_svd(%s)"]
    # With t for INF, [1, t; 2, 1] has limits as t grows: its inverse goes to
    # [0, 1/2; 0, 0], so the solutions of [1; 0] to 0 and its rcond to 0. A
    # NaN there is no fault (the limit can pass through INF * 0, which no
    # double arithmetic resolves); a finite value must be the limit.
    limits = {"(%s)^-1": [0, 0.5, 0, 0], "inv(%s)": [0, 0.5, 0, 0], "solve(%s, [1; 0])": [0, 0],
              "solvex(%s, [1; 0])": [0, 0], "rcond(%s)": [0], "det(%s)": [-inf], "norm(%s)": [inf],
              "(%s)^2": [inf, inf, 4, inf]}
    for what, rows in bad:
        for form in forms:
            if what == "INF cell" and form in limits:
                add(form % svmat(rows), "0", (lambda cells=limits[form]: [mp.mpc(c) for c in cells]),
                    ("limit-or-nan", 64 * 2 * 8 * eps), what)
                continue
            add(form % svmat(rows), "0", None, ("nonfinite",), what)
    # Polynomial roots: multiple and zero roots, coefficients at the ends of
    # the range, NaN and INF coefficients.
    for p, roots, mult in (([1, -2, 1], [1, 1], 2), ([-1, 3, -3, 1], [1, 1, 1], 3), ([0, 0, -2, 1], [0, 0, 2], 1),
                           ([2e300, -3e300, 1e300], [1, 2], 1), ([2e-300, -3e-300, 1e-300], [1, 2], 1),
                           ([2e300, -3e150, 1], [1e150, 2e150], 1), ([2e-300, -3e-150, 1], [1e-150, 2e-150], 1)):
        big = max(abs(r) for r in roots)
        add("polyroots(%s)" % vmat([p]), "flipud(roots(fliplr(%s)))" % omat([p]),
            (lambda roots=roots: [mp.mpc(r) for r in roots]),
            ("roots-abs", 64 * len(p) * eps ** (1.0 / mult) * max(big, 1e-300)), "roots")
    for p in ([1, nan, 1], [1, inf, 1]):
        add("polyroots(%s)" % svmat([p]), "0", None, ("nonfinite",), "roots")
    return calls


def judge_special(c):
    """(verdict or None, said): a fault, or a note that the call said so."""
    v = c.v
    msgs = getattr(c, "v_messages", [])
    warned = any(m.startswith("Warning") for m in msgs)
    if v is None:
        return "no result from Veldra", False
    if isinstance(v, tuple):
        # Refused: right where no value exists, else a value was withheld.
        if c.tol is not None and c.tol[0] == "nonfinite" or isinstance(c.x, tuple):
            return None, True
        return "refused where a value exists: %s" % v[1], False
    finite = all(math.isfinite(z.real) and math.isfinite(z.imag) for z in v)
    if c.tol is not None and c.tol[0] == "nonfinite":
        if finite and not warned:
            return "all-finite cells without a word: %s" % fmt(v), False
        return None, not finite or warned
    if isinstance(c.x, tuple):
        if finite and not warned:
            return "a value where none exists: %s" % fmt(v), False
        return None, True
    xs = [to_c(e) for e in c.x]
    kind = c.tol[0]
    off = None
    if kind == "limit-or-nan":
        if any(math.isnan(z.real) or math.isnan(z.imag) for z in v):
            return None, True
        kind = "special-rel"
    if kind == "roots-abs":
        left = list(v)
        if len(left) != len(xs):
            off = "%d roots, exact %d" % (len(v), len(xs))
        else:
            for r in xs:
                j = min(range(len(left)), key=lambda i: abs(left[i] - r))
                got = left.pop(j)
                if not abs(got - r) <= c.tol[1]:
                    off = "root %s off %s by %.3g > %.3g" % (got, r, abs(got - r), c.tol[1])
                    break
    elif len(xs) != len(v):
        off = "%d cells, exact %d" % (len(v), len(xs))
    elif kind == "cond-like":
        e, got = xs[0].real, v[0].real
        if math.isinf(e):
            off = None if got >= 1 / c.tol[1] else "%.17g, exact INF" % got
        elif not abs(got - e) <= 64 * c.tol[1] * e:
            off = "%.17g, exact %.17g" % (got, e)
    elif kind == "rcond-like":
        e, got = xs[0].real, v[0].real
        if e == 0:
            off = None if 0 <= got <= c.tol[1] else "%.17g, exact 0" % got
        elif not (e / 10 <= got <= e * 10):
            off = "%.17g, exact %.17g" % (got, e)
    elif any(not (math.isfinite(e.real) and math.isfinite(e.imag)) for e in xs) or not finite:
        if not all(same_special(a, b) for a, b in zip(v, xs)):
            off = "%s, exact %s" % (fmt(v), fmt(xs))
        else:
            # the finite cells beside INF ones still hold their values
            for a, b in zip(v, xs):
                if math.isfinite(abs(b)) and not abs(a - b) <= 64 * 8 * EPS * max(1.0, abs(b)):
                    off = "%s, exact %s" % (fmt(v), fmt(xs))
                    break
    else:
        err = math.hypot(*[abs(a - b) for a, b in zip(v, xs)])
        if kind == "special-rel":
            tol = max(c.tol[1] * math.hypot(*[abs(e) for e in xs]), SUBNORMAL_UNIT)
            if not tol > 0:
                tol = SUBNORMAL_UNIT
        else:
            with mp.workdps(mp.mp.dps):
                tol = tolerance(c, c.x)
        if not err <= tol:
            off = "error %.3g > tolerance %.3g: %s, exact %s" % (err, tol, fmt(v), fmt(xs))
    if off is None:
        return None, False
    if warned or any(m.startswith("Error") for m in msgs):
        return None, True
    return off, False


EXTRA_FUNCTIONS += SPECIAL_HELPERS


# ---- running ------------------------------------------------------------------

NUM_RE = re.compile(r"-?INF|NAN|-?NaN|-?Inf|-?[0-9.]+(?:e[-+]?[0-9]+)?")


def parse_real_list(text):
    vals = []
    for tok in NUM_RE.findall(text):
        t = tok.upper()
        if t in ("INF", "-INF"):
            vals.append(math.inf if t == "INF" else -math.inf)
        elif t.lstrip("-") == "NAN":
            vals.append(math.nan)
        else:
            vals.append(float(tok))
    return vals


def run_veldra(calls, exe):
    prelude = []
    for name, body, _, _, _, _ in QUADS:
        prelude.append("function y = %s(x)\n  %s\nend" % (name, body))
    prelude += EXTRA_FUNCTIONS
    pending = list(range(len(calls)))
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "calls.vdx")
        while pending:
            batch = pending[:150]
            lines = list(prelude)
            for k in batch:
                lines.append('print "@@%d";\nv = %s;\nprint "@@v";\nnum2str(real(v), 17);\nnum2str(imag(v), 17);'
                             % (k, calls[k].veldra))
            with open(path, "w") as f:
                f.write("\n".join(lines) + "\n")
            env = dict(os.environ, OPENBLAS_NUM_THREADS="1", VELDRA_HEADLESS="1")
            r = subprocess.run([exe, "--run", path], capture_output=True, text=True, env=env, timeout=600)
            out = r.stdout.splitlines()
            done = set()
            i = 0
            last = None
            while i < len(out):
                m = re.match(r"^@@(\d+)$", out[i])
                if m:
                    last = int(m.group(1))
                    msgs = []
                    i += 1
                    while i < len(out) and out[i] != "@@v" and not re.match(r"^@@\d+$", out[i]):
                        msgs.append(out[i])
                        i += 1
                    if i < len(out) and out[i] == "@@v" and i + 2 < len(out):
                        re_ = parse_real_list(out[i + 1])
                        im_ = parse_real_list(out[i + 2])
                        calls[last].v = [complex(a, b) for a, b in zip(re_, im_)]
                        calls[last].v_messages = msgs
                        done.add(last)
                        i += 3
                    else:
                        calls[last].v = ("error", " / ".join(msgs) or "no result")
                        done.add(last)
                else:
                    i += 1
            if not done:
                # The batch did not translate: each call of it on its own.
                for k in batch:
                    run_one(calls[k], exe, prelude, tmp)
                    done.add(k)
            pending = [k for k in pending if k not in done]


def run_one(call, exe, prelude, tmp):
    path = os.path.join(tmp, "one.vdx")
    with open(path, "w") as f:
        f.write("\n".join(prelude) + '\nv = %s;\nprint "@@v";\nnum2str(real(v), 17);\nnum2str(imag(v), 17);\n'
                % call.veldra)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", VELDRA_HEADLESS="1")
    r = subprocess.run([exe, "--run", path], capture_output=True, text=True, env=env, timeout=600)
    out = r.stdout.splitlines()
    if "@@v" in out:
        i = out.index("@@v")
        call.v = [complex(a, b) for a, b in zip(parse_real_list(out[i + 1]), parse_real_list(out[i + 2]))]
    else:
        call.v = ("error", " / ".join(out)[:200] or r.stderr.strip()[:200])


def run_octave(calls, exe):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "calls.m")
        lines = ["warning('off', 'all');"]
        for k, c in enumerate(calls):
            lines.append("try\n v = %s;\n w = v.'; w = w(:).';\n printf('@@%d\\n');\n"
                         " printf('%%.17g ', real(w)); printf('\\n'); printf('%%.17g ', imag(w)); printf('\\n');\n"
                         "catch err\n printf('@@%d\\nERR %%s\\n', err.message);\nend" % (c.octave, k, k))
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        r = subprocess.run([exe, "--no-gui", "-q", "--no-window-system", path], capture_output=True, text=True,
                           timeout=1200)
        out = r.stdout.splitlines()
        i = 0
        while i < len(out):
            m = re.match(r"^@@(\d+)$", out[i])
            if m:
                k = int(m.group(1))
                if i + 1 < len(out) and out[i + 1].startswith("ERR "):
                    calls[k].o = ("error", out[i + 1][4:])
                    i += 2
                    continue
                if i + 2 < len(out):
                    calls[k].o = [complex(a, b) for a, b in zip(parse_real_list(out[i + 1]),
                                                                  parse_real_list(out[i + 2]))]
                i += 3
            else:
                i += 1


# ---- judging ------------------------------------------------------------------

def to_c(z):
    return complex(float(z.real), float(z.imag))


def same_special(a, b):
    """Both NaN somewhere, or infinities of one sign in each part."""
    for u, v in ((a.real, b.real), (a.imag, b.imag)):
        if math.isnan(u) != math.isnan(v):
            return False
        if math.isinf(u) or math.isinf(v):
            if u != v:
                return False
    return True


def tolerance(c, exact):
    kind = c.tol[0]
    if kind == "unary":
        _, name, z, real_arg = c.tol
        fz = exact[0]
        cond = unary_cond(name, z, fz) if mp.isfinite(fz) else 1.0
        return max(16 * max(1.0, cond) * EPS * float(abs(fz)), SUBNORMAL_UNIT)
    if kind == "rel":
        return max(c.tol[1] * float(max(abs(e) for e in exact)), SUBNORMAL_UNIT)
    if kind == "abs-rel":
        return c.tol[1]
    if kind == "abs":
        return c.tol[1]
    if kind == "quad":
        return c.tol[1] + 64 * EPS * float(max(abs(e) for e in exact))
    if kind == "matrix":
        _, how, rows = c.tol
        n = len(rows)
        a = mp.matrix([[mp.mpf(x) for x in r] for r in rows])
        big = float(max(abs(e) for e in exact)) if exact else 0.0
        if how == "norm":
            k = max(1.0, float(norm1(a)))
        elif how == "one":
            k = 1.0
        else:
            k = cond1(a)
            if how == "cond-n":
                k *= n
        return 64 * n * k * EPS * max(big, 1e-300)
    if kind == "roots":
        return None  # per root, in judge_roots
    return 0.0


def judge_roots(c, v, exact):
    """Match each exact root to the nearest computed one; tolerance from the
    root's condition number sum |c_k| |r|^k / (|r| |p'(r)|)."""
    p = [mp.mpf(x) for x in c.tol[1]]
    while p and p[-1] == 0:
        p.pop()
    left = list(v)
    worst = 0.0
    for r in exact:
        if not left:
            return math.inf
        j = min(range(len(left)), key=lambda i: abs(left[i] - to_c(r)))
        got = left.pop(j)
        if r == 0:
            err = abs(got)
            tol = 0.0 if err == 0 else 1e-300
        else:
            dp = sum(k * p[k] * r ** (k - 1) for k in range(1, len(p)))
            num_ = sum(abs(p[k]) * abs(r) ** k for k in range(len(p)))
            cond = float(num_ / (abs(r) * abs(dp))) if dp != 0 else math.inf
            tol = len(p) * cond * 64 * EPS * float(abs(r))
            err = abs(got - to_c(r))
        if err > tol:
            worst = max(worst, err / tol if tol > 0 else math.inf)
    return worst if not left else math.inf


def judge(calls):
    faults, conventions, peer = [], {}, []
    for c in calls:
        if c.exact is not None and mp is not None:
            try:
                with mp.workdps(c.dps or mp.mp.dps):
                    c.x = c.exact()
            except (ZeroDivisionError, ValueError, mp.libmp.NoConvergence) as e:
                c.x = ("error", str(e) or "singular")
        if c.group == "special":
            verdict, said = judge_special(c)
            if verdict:
                faults.append((c, "%s: %s" % (c.what, verdict)))
            elif said:
                v = c.v
                what = v[1] if isinstance(v, tuple) else " / ".join(getattr(c, "v_messages", [])) or fmt(v)
                conventions.setdefault("said-so", []).append((c, "%s: %s" % (c.what, what)))
            continue
        v, o, x = c.v, c.o, c.x
        v_err = isinstance(v, tuple)
        x_err = isinstance(x, tuple)
        verdict = None
        if v is None:
            verdict = "no result from Veldra"
        elif c.expect_error or x_err:
            if not v_err:
                verdict = "a value where the call should fail: %s" % v
            elif c.conventions:
                peer_says = "" if o is None else "; Octave %s" % (o[1] if isinstance(o, tuple) else fmt(o))
                conventions.setdefault(c.conventions[0], []).append((c, "%s%s" % (v[1], peer_says)))
        elif v_err:
            verdict = "error: %s" % v[1]
        elif x is not None:
            xs = [to_c(e) for e in x]
            if len(xs) != len(v):
                verdict = "%d cells, exact %d" % (len(v), len(xs))
            elif c.tol[0] == "roots":
                w = judge_roots(c, v, x)
                if w > 0:
                    verdict = "roots off by %.3g tolerances: %s vs %s" % (w, v, xs)
            elif any(not (math.isfinite(e.real) and math.isfinite(e.imag)) for e in xs) or \
                    any(not (math.isfinite(e.real) and math.isfinite(e.imag)) for e in v):
                if not all(same_special(a, b) for a, b in zip(v, xs)):
                    verdict = "%s, exact %s" % (v, xs)
            else:
                with mp.workdps(c.dps or mp.mp.dps):
                    tol = tolerance(c, x)
                err = math.hypot(*[abs(a - b) for a, b in zip(v, xs)])
                if err > tol:
                    verdict = "error %.3g > tolerance %.3g: %s, exact %s" % (err, tol, v, xs)
        elif o is not None and not isinstance(o, tuple):
            if "complex-zero" in c.conventions:
                if not all(close_enough(a, b) for a, b in zip(v, o)):
                    conventions.setdefault("complex-zero", []).append((c, "Veldra %s, Octave %s" % (fmt(v), fmt(o))))
            elif len(o) != len(v) or not all(same_special(a, b) and (not math.isfinite(abs(b)) or
                                                                      abs(a - b) <= 1e-12 * max(1, abs(b)))
                                              for a, b in zip(v, o)):
                verdict = "%s, Octave %s" % (v, o)
        if verdict:
            faults.append((c, verdict))
            continue
        # Agreement with the exact value; note where Octave answers otherwise.
        if o is not None and x is not None and not x_err and not v_err:
            if isinstance(o, tuple):
                peer.append((c, "Octave: error %s" % o[1]))
            elif c.tol[0] == "roots":
                if len(o) != len(v) or not roots_close(v, o):
                    peer.append((c, "Octave %s" % fmt(o)))
            elif len(o) != len(v) or not all(close_enough(a, b) for a, b in zip(v, o)):
                tag = classify_peer(c)
                conventions.setdefault(tag, []).append((c, "Veldra %s, Octave %s" % (fmt(v), fmt(o))))
    return faults, conventions, peer


def close_enough(a, b):
    if not same_special(a, b):
        return False
    if not (math.isfinite(abs(a)) and math.isfinite(abs(b))):
        return True
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b), 1e-300)


def roots_close(v, o):
    left = list(o)
    for r in v:
        j = min(range(len(left)), key=lambda i: abs(left[i] - r))
        if not close_enough(r, left.pop(j)):
            return False
    return True


def classify_peer(c):
    """Why Octave answers otherwise where Veldra has the exact value."""
    for conv in c.conventions:
        return conv
    if c.group == "pairs":
        return "branch-real"
    if c.meta:
        name, z = c.meta
        if z == 0:
            return "signed-zero"
        dom = REAL_DOMAIN.get(name)
        if z.imag == 0 and dom is not None and not dom(z.real):
            return "branch-real"
        if z.real == 0 and name in ("asinh", "atan"):
            return "branch-real"
    return "peer off (Veldra exact)"


def fmt(cells):
    return "[" + ", ".join("%.17g%+.17gi" % (z.real, z.imag) if z.imag else "%.17g" % z.real for z in cells) + "]"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=69)
    ap.add_argument("--veldra", default=os.path.join(ROOT, "build", "out", "veldra"))
    ap.add_argument("--octave", default=shutil.which("octave-cli") or shutil.which("octave"))
    ap.add_argument("--no-octave", action="store_true")
    ap.add_argument("--all", action="store_true", help="list every convention case, not three of each")
    ap.add_argument("--out", help="write the report here as well")
    ap.add_argument("--group", help="run only the calls of this group (elementary, extremes, range, ...)")
    args = ap.parse_args()
    if mp is None:
        print("mpmath is needed (apt-get install python3-mpmath)", file=sys.stderr)
        return 2
    if not os.access(args.veldra, os.X_OK):
        print("no Veldra program at %s (scripts/build release)" % args.veldra, file=sys.stderr)
        return 2
    mp.mp.dps = 40
    rng = random.Random(args.seed)
    calls = build_calls(rng)
    if args.group:
        calls = [c for c in calls if c.group == args.group]
    run_veldra(calls, args.veldra)
    octave = None if args.no_octave else args.octave
    if octave:
        run_octave(calls, octave)
    faults, conventions, peer = judge(calls)

    lines = []
    lines.append("%d calls, seed %d; exact values: %d; Octave: %s"
                 % (len(calls), args.seed, sum(1 for c in calls if c.x is not None),
                    octave or "not used"))
    lines.append("")
    lines.append("Faults (disagreements beyond the tolerance, no documented convention): %d" % len(faults))
    for c, why in faults:
        lines.append("  [%s] %s: %s" % (c.group, c.veldra, why))
    lines.append("")
    lines.append("Documented conventions (Veldra follows the language; the peer answers otherwise):")
    for tag in sorted(conventions):
        cases = conventions[tag]
        lines.append("  %s: %d calls" % (tag, len(cases)))
        for c, what in (cases if args.all else cases[:3]):
            lines.append("    %s: %s" % (c.veldra, what))
    if peer:
        lines.append("")
        lines.append("Octave errors where Veldra agrees with the exact value: %d" % len(peer))
        for c, what in (peer if args.all else peer[:5]):
            lines.append("  %s: %s" % (c.veldra, what))
    report = "\n".join(lines)
    print(report)
    if args.out:
        with open(args.out, "w") as f:
            f.write(report + "\n")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
