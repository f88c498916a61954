#!/usr/bin/env python3
"""Generated programs against the interpreter.

Writes seeded, mostly well-formed programs over the whole language and every
built-in function (read from the help page the build writes from the
interpreter's own tables), runs them through `veldra --run` in batches under a
watchdog and a memory limit, and reports every program that crashes, trips a
sanitizer, hangs, runs on after its first error, or (with --compare) prints
something else in the second build. Program N of seed S is always the same program, so any finding is
repeated with --only N.

With --matrix-errors every program is one statement between two prints that
puts a matrix with a refused cell (a structure, string, binary string or
pointer, now and then a level down) under a power, quotient, product,
elimination or matrix function: its first error must end the run, with at
most one more message from the same statement. Half of these programs call
a built-in of the table instead, a matrix with refused cells (plain, a level
down or nested) at one of its argument places.

  program_fuzz.py --veldra build-asan/out/veldra --count 3000 --seed 1
  program_fuzz.py --veldra build-asan/out/veldra --compare build/out/veldra ...
  program_fuzz.py --veldra build-asan/out/veldra --matrix-errors --count 20000 --seed 1

With --compound-cases every program sets a target (a variable, a global, a
field, one or several elements), writes it with a compound assignment or a
step as a case label, whose failure the program goes on after, and shows it
before and after: a label that failed must leave its target as it was, with
at most two messages; a third of them write places met more than once.

With --pointer-calls every program calls a built-in of the table with fewer
arguments than inputs directly, through feval, a pointer and fevam: each
form must give what the direct call gives (the row's defaults fill the rest).
With --huge-cases every program has a switch whose labels ask for matrices
past the limits before the label that matches: every block and statement
after them must run.
"""
import argparse
import concurrent.futures
import html
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# ---- the function table ------------------------------------------------------

# Functions whose results depend on the clock, on unseeded random numbers or
# on files outside the program: their programs are left out of comparisons.
# A program's generator is seeded from the clock as the program starts: rnd
# draws from it, and quadm's points too.
NONDETERMINISTIC = {"rand", "randn", "rnd", "quadm", "tick", "clock"}
# Functions that touch the file system; they get names in the run's own folder.
FILE_FUNCTIONS = {"fopen", "fclose", "fwrite", "fread", "feof", "freadln", "fwriteln", "fwriteb", "freadb",
                  "fseek", "ftell", "fsize", "ferror"}
# Functions that take other functions (pointers), with the place of the
# pointer among their arguments (nlsolve takes a row of them). Every name must
# be a function of the build: check_function_names fails the run otherwise.
POINTER_TAKERS = {"feval": 0, "fevam": 1, "funm": 1, "func2str": 0, "isptr": 0, "nlsolve": 0, "fzero": 0,
                  "fmin": 0, "fming": 0, "fmins": 0, "fmins2": 0, "fmins3e": 0, "quad": 0, "quad2": 0,
                  "quad3": 0, "quadm": 0, "ode4s": 0, "ode5": 0}


class Function:
    def __init__(self, name, outputs, named, defaults, variadic):
        self.name, self.outputs, self.named, self.defaults, self.variadic = name, outputs, named, defaults, variadic

    def arities(self):
        low = self.named - self.defaults
        high = self.named + (3 if self.variadic else 0)
        return list(range(low, high + 1))


PROTO = re.compile(r"^(?:\[([^\]]*)\]\s*=\s*)?([A-Za-z_][A-Za-z_0-9]*)\((.*)\)$")


def read_functions(help_page):
    """Every built-in row of the help page: its outputs, inputs and defaults."""
    text = open(help_page, encoding="utf-8").read()
    part = text.split('id="functions"', 1)[1].split("</dl>", 1)[0]
    out = []
    for proto in re.findall(r"<code>(.*?)</code>", part, re.S):
        proto = html.unescape(proto).strip()
        m = PROTO.match(proto)
        if not m:
            continue
        outs = 0 if m.group(1) is None else len([o for o in m.group(1).split(",") if o.strip()])
        ins = [a.strip() for a in m.group(3).split(",") if a.strip()] if m.group(3).strip() else []
        variadic = any(a.startswith("varg") for a in ins)
        named = [a for a in ins if not a.startswith("varg")]
        defaults = len([a for a in named if "=" in a])
        out.append(Function(m.group(2), outs, len(named), defaults, variadic))
    if not out:
        raise SystemExit("no functions found in " + help_page)
    return out


def check_function_names(functions):
    """Fails loudly when a name the generator uses by itself is no function of
    the build: a misspelt or vanished name would only test the error for it."""
    names = {f.name for f in functions}
    missing = sorted(n for n in set(POINTER_TAKERS) | NONDETERMINISTIC | FILE_FUNCTIONS if n not in names)
    if missing:
        raise SystemExit("program_fuzz: no such functions in the build: " + ", ".join(missing))


def read_statements(help_page):
    text = open(help_page, encoding="utf-8").read()
    part = text.split('id="statements"', 1)[1].split("</dl>", 1)[0]
    return set(html.unescape(w) for w in re.findall(r'<dt id="([^"]+)"', part))


# ---- the generator -----------------------------------------------------------

SCALARS = ["0", "-0", "1", "-1", "2", "3", "0.5", "-2.5", "1e308", "-1e308", "1e-310", "-1e-310", "2147483647",
           "-2147483648", "4294967296", "9007199254740993", "1e15", "INF", "-INF", "NAN", "1i", "3+4i", "-2-1e308i",
           "INF*1i", "NAN+1i", "1e-320", "255", "256", "0.1", "100", "7"]
RANGE_ENDS = ["0", "1", "2", "3", "4", "-1", "-3", "0.5", "0.25", "-0", "NAN", "INF", "-INF", "1e-310", "1e308"]
# Numbers that stand as constants (struct literals, default values).
CONSTANTS = [x for x in SCALARS if "*" not in x and "NAN+" not in x]
SMALL = ["0", "1", "2", "3", "4", "-1", "0.5", "NAN", "INF", "2147483647", "-2147483648", "1e308"]
STRINGS = ['""', '"a"', '"abc"', '"Hello, world"', '"1e308"', '"INF"', '"NAN"', '"-0"', '"3+4i"', '"a\\nb"',
           '"x""y"', '"  12  "', '"[1,2;3,4]"', '"%s%d%n"', '"\\t"', '"abc" + "def"']
BINARIES = ["<>", "<00>", "<48 65 6C 6C 6F>", "<FF FF FF FF>", "<00 00 00 00 00 00 F0 7F>", "<01 02 03>"]
BINARY_OPS = ["+", "-", "*", "/", "^", ".*", "./", ".^", "==", "!=", "<", ">", "<=", ">=", "&", "|", "~", "&&",
              "||"]
ASSIGN_OPS = ["=", "+=", "-=", "*=", "/="]
# Cells that the unary and arithmetic operators refuse, for matrices whose
# walk meets them part-way: the statement must end there, the run with it.
ERROR_CELLS = ["{a=1}", "{x=[1, 2]}", "<41>", "<00 FF>", '"ab"', "@sin"]
STEPS = ["%s++", "++%s", "%s--", "--%s"]
# The whole-matrix operations over such cells: powers, quotients by a matrix,
# products (of nested cells too), and the eliminations, decompositions and
# matrix functions. M stands for a matrix with a refused cell, A for a plain
# one of its shape, R for a row that its quotient takes, P for an exponent.
MATRIX_ERROR_STATEMENTS = [
    "y = S ^ M;", "x = M; x = S ^ x;", "y = M ^ P;", "y = M .^ P;", "y = S .^ M;", "y = M ^ A;", "y = A ^ M;",
    "y = S / M;", "x = S; x /= M;", "y = R / M;", "y = A / M;", "y = M / A;", "y = M / M;", "y = M ./ A;",
    "x = A; x /= M;", "y = M * M;", "y = A * M;", "y = M * A;", "x = M; x *= M;", "x = A; x *= M;",
    "y = M .* A;", "y = S * M;", "y = M + A;", "y = A - M;", "y = M + M;", "x = M; x += A;",
    "y = inv(M);", "y = det(M);", "[l, u, p] = lu(M);", "y = lu(M);", "y = expm(M);", "y = sqrtm(M);",
    "y = logm(M);", "y = funm(M, @sin);", "y = schur(M);", "[u, t] = schur(M);", "y = hess(M);",
    "[q, h] = hess(M);", "y = eig(M);", "[v, d] = eig(M);", "y = svd(M);", "y = trace(M);", "y = M';",
    "y = M > A;", "y = M == M;",
]
EXPONENTS = ["-1", "-2", "2", "3", "0", "0.5", "1.5", "-0.5", "(1/3)", "(1+2i)", "2i", "70", "-70", "(2+0i)"]
FIELDS = ["a", "b", "x", "name", "inner"]
# Programs that graft a value some 60,000 to 140,000 levels deep (a second
# or so of the release build's time, ten of the sanitizer build's).
GRAFT_CHANCE = 0.0004
VARS = ["a", "b", "c", "m", "s", "v", "x", "y", "z", "t"]
# Statements on such a value (D): each walks its depth. Products, powers of
# a matrix and the solvers take time that grows with the square of the depth
# (stopped by the watchdog), so they are left out.
DEEP_USES = ["D;", "print D;", "q = num2str(D);", "q = 1 - D;", "q = 2 * D;", "q = 1 ./ D;", "q = D + 1;",
             "q = -D;", "q = D';", "q = exp(D);", "q = D > 1;", "q = D == D;", "q = max(D);", "q = abs(D);",
             "q = sum(D);", "q = D .^ 2;", "q = [D, D];", "q = D[1];", "s.a = D;", "D[1] = 2;", "clear D;"]


# The function library every generated program finds at its start (the
# folder fzlib/ beside it, restored before each program): its functions fail,
# display and call back, and programs rewrite or empty its file while they run.
LIBRARY_FOLDER = "fzlib"
LIBRARY_FILE = "fz.vdl"
LIBRARY_TEXT = """% The program generator's library.
function y = fzl_add(a, b = 1)
    y = a + b;
end
function y = fzl_fail(x)
    y = x;
    if(x > 0)
        y = [1, 2] + [1, 2, 3];
    end
    y;
end
function fzl_show(x)
    x;
    print x;
end
function [y, w] = fzl_two(x, rest...)
    y = x;
    w = rest;
    for(q = rest)
        switch(q)
            case 1:
        end
    end
end
function fzl_empty(x)
end
"""
# (name, lowest and highest argument count, outputs)
LIBRARY_FUNCTIONS = [("fzl_add", 1, 2, 1), ("fzl_fail", 1, 1, 1), ("fzl_show", 1, 1, 0), ("fzl_two", 1, 4, 2),
                     ("fzl_empty", 1, 1, 0)]
# Texts a program writes over the library file: nothing, other bodies, broken ones.
LIBRARY_REWRITES = ["", "function y = fzl_add(a)\n    y = a - ;\nend\n", "% only a comment\n",
                    "function y = fzl_fail(x)\n    y = x + {a = 1};\nend\n", "x = 1;\nfunction y = fzl_new(\n",
                    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nfunction fzl_show(x)\nend\n"]

# Value record tags of the binary value format, and doubles worth forging.
RECORD_DOUBLES = [0.0, -0.0, 1.0, -1.0, 0.5, 1e308, -1e308, 5e-324, float("inf"), float("-inf"), float("nan"),
                  2147483647.0, 4294967296.0, 97.0]


def le32(n):
    return (n & 0xFFFFFFFF).to_bytes(4, "little")


def forged_record(r, depth=0):
    """The bytes of one value record: mostly well-formed, cells of any type
    where the format allows any record, now and then a bad count or a cut."""
    import struct as _struct
    k = r.random()
    binary = 0x100 if r.random() < 0.2 else 0
    if depth > 3:
        k = r.choice([0.05, 0.3, 0.9])
    if k < 0.1:
        return le32(2) + _struct.pack("<d", r.choice(RECORD_DOUBLES))
    if k < 0.15:
        return le32(3) + _struct.pack("<dd", r.choice(RECORD_DOUBLES), r.choice(RECORD_DOUBLES))
    if k < 0.35:
        # A String or Binary String whose cells are any records.
        n = r.choice([0, 1, 1, 2, 3, 5])
        cells = b"".join(forged_record(r, depth + 1) if r.random() < 0.4 else le32(8 | binary) + bytes([r.choice([0, 0x61, 0x78, 0x80, 0xFF, 0x22])])
                         for _ in range(n))
        count = n if r.random() < 0.92 else r.choice([n + 1, 0x7FFFFFFF, 0xFFFFFFFF, max(0, n - 1)])
        return le32(6 | binary) + le32(count) + cells
    if k < 0.5:
        return le32(8 | binary) + bytes([r.choice([0, 0x61, 0x7F, 0x80, 0xFF])])
    if k < 0.6:
        rows, cols = r.choice([(1, 1), (1, 2), (2, 1), (2, 2), (0, 0), (0, 3)])
        cells = b"".join(forged_record(r, depth + 1) for _ in range(rows * cols))
        if r.random() < 0.08:
            rows, cols = r.choice([(-1, 1), (1, -1), (0x7FFFFFFF, 1), (3, 3)])
        return le32(4) + le32(rows) + le32(cols) + cells
    if k < 0.67:
        text = r.choice([b"", b"a", b"abc", b"\x00x", b"\xff\xfe"])
        n = len(text) if r.random() < 0.9 else r.choice([len(text) + 4, 0xFFFFFFFF])
        return le32(5) + le32(n) + text
    if k < 0.77:
        n = r.choice([0, 1, 2])
        ex = r.random() < 0.8
        fields = b""
        for _ in range(n):
            name = r.choice([b"a", b"b", b"", b"x y", b"inner"])
            fields += le32(len(name)) + name + forged_record(r, depth + 1)
            if ex:
                fields += le32(r.choice([0, 0, 0, 1, 2, 7, 0xFFFF]))
        return le32(11) + le32((0x80000000 if ex else 0) + n) + fields
    if k < 0.84:
        # Pointers and handles hold words that mean nothing in this process.
        return le32(r.choice([9, 13, 14])) + le32(r.choice([0, 1, 0x1000, 0xDEADBEEF, 0xFFFFFFFF]))
    if k < 0.88:
        return le32(10) + le32(r.choice([0, 1, 2, 3, 1000, 0xFFFFFFFF]))
    return le32(r.choice([0, 1, 7, 12, 15, 16, 0xFF]) | binary)


# Uses of a value read back from a forged record (X): display, text, order,
# joins, comparisons, indexing, loops, and a round trip through the file again.
FORGED_USES = ["X;", "print X;", "q = hrzcat(X, X);", "q = hrzcat(X, \"a\");", "q = hrzcat(<00>, X);",
               "q = sorta(X);", "q = sortd(X);", "q = backord(X);", "q = X == X;", "q = X + \"a\";", "q = X - X;",
               "q = X & X;", "q = X | <01>;", "q = !X;", "q = X';", "q = X[1];", "q = X[2];", "X[1] = \"z\";",
               "q = length(X);", "q = size(X);", "q = num2str(X);", "q = str2upper(X);", "q = isstr(X);",
               "q = bin2str(X);", "q = str2bin(X);", "q = bin2int(X, 8);", "q = bin2float(X, 1);",
               "q = feval(X, 1);", "q = X(1);", "q = func2str(X);", "q = [X, X];", "q = {a = X};",
               "for(k_ = X)\n    k_;\nend", "switch(X)\n    case \"a\":\n        1;\n    case X:\nend",
               "if(X)\nend", "q = max(X);", "q = sum(X);", "q = trans(X);", "q = smid(X, 1, 2);",
               "plot2d (X, X);"]


class UserFunction:
    """A generated user function: its parameters (value or reference, the
    last ones with defaults, a variadic one last) and outputs."""

    def __init__(self, name, params, refs, defaults, variadic, outs):
        self.name, self.params, self.refs, self.variadic, self.outs = name, params, refs, variadic, outs
        self.low = len(params) - defaults
        self.high = len(params) + (3 if variadic else 0)


class Gen:
    def __init__(self, rng, functions, pid):
        self.r = rng
        self.functions = functions
        self.by_name = {f.name: f for f in functions}
        self.pid = pid
        self.users = []  # UserFunction
        self.labels = 0
        self.depth = 0
        self.nondeterministic = False
        self.vars = VARS  # the names a statement uses: a function's parameters too

    def chance(self, p):
        return self.r.random() < p

    # -- expressions
    def scalar(self):
        return self.r.choice(SCALARS)

    def constant(self):
        k = self.r.random()
        if k < 0.6:
            return self.r.choice(CONSTANTS)
        if k < 0.85:
            return self.r.choice(STRINGS[:-1])
        return self.r.choice(BINARIES)

    def matrix(self, depth):
        rows, cols = self.r.choice([1, 1, 2, 3, 4]), self.r.choice([1, 2, 2, 3, 4])
        cell = (lambda: self.expr(depth + 1)) if self.chance(0.2) else self.scalar
        return "[" + "; ".join(", ".join(cell() for _ in range(cols)) for _ in range(rows)) + "]"

    def struct(self, depth):
        n = self.r.randint(1, 3)
        names = self.r.sample(FIELDS, n)
        return "{" + ", ".join("%s=%s" % (f, self.constant()) for f in names) + "}"

    def pointer(self):
        if self.users and self.chance(0.4):
            return "@" + self.r.choice(self.users).name
        # A pointer to an overloaded name is ambiguous: the program would not translate.
        names = [f.name for f in self.functions]
        f = self.r.choice([f for f in self.functions if names.count(f.name) == 1])
        return "@" + f.name

    def deep_literal(self, depth):
        """A matrix nested d levels deep, written out (cheap, and short enough for a line)."""
        d = self.r.choice([4, 5, 8, 16, 40, 200])
        inner = self.scalar() if self.chance(0.7) else self.atom(depth + 1)
        return "[" * d + inner + "]" * d

    def atom(self, depth):
        k = self.r.random()
        if k < 0.25:
            return self.scalar()
        if k < 0.45:
            return self.r.choice(self.vars)
        if k < 0.62:
            return self.matrix(depth)
        if k < 0.70:
            return self.r.choice(STRINGS)
        if k < 0.73:
            return self.r.choice(BINARIES)
        if k < 0.78:
            return self.struct(depth)
        if k < 0.81:
            return self.pointer()
        if k < 0.86:
            # Ends far apart would ask for gigabytes, which only measures the machine.
            a, b = self.r.choice(RANGE_ENDS), self.r.choice(RANGE_ENDS)
            return "(%s..%s)" % (a, b) if self.chance(0.6) else "(%s..%s..%s)" % (a, self.r.choice(RANGE_ENDS), b)
        if k < 0.89:
            return self.r.choice(["pi", "e", "INF", "NAN", "i", "eps"])
        if k < 0.91 and depth < 3:
            return self.deep_literal(depth)
        return self.r.choice(["[]", "[1]", "[1, 2, 3]", "[1; 2; 3]", "[1, 2; 3, 4]", "[[1, 2], [3]]",
                              '[1, "a"; {x=1}, [2, 3]]', "[INF, NAN; -INF, 0]"])

    def user_args(self, u, n, depth):
        """n arguments for u: a reference parameter mostly gets a place to bind."""
        args = []
        for i in range(n):
            if i < len(u.params) and u.refs[i] and self.chance(0.9):
                args.append(self.lvalue())
            else:
                args.append(self.expr(depth + 1))
        return args

    def call(self, depth):
        users = [u for u in self.users if u.outs > 0]
        if users and self.chance(0.25):
            u = self.r.choice(users)
            n = self.r.randint(u.low, u.high)
            return "%s(%s)" % (u.name, ", ".join(self.user_args(u, n, depth)))
        f = self.r.choice(self.functions)
        return self.call_of(f, depth)

    def call_of(self, f, depth):
        if f.name in NONDETERMINISTIC:
            self.nondeterministic = True
        n = self.r.choice(f.arities()) if f.arities() else 0
        at = POINTER_TAKERS.get(f.name)
        if at is not None and n <= at and self.chance(0.8):
            n = self.r.choice([k for k in f.arities() if k > at] or [n])
        args = []
        for i in range(n):
            if f.name in FILE_FUNCTIONS and i == 0 and f.name == "fopen":
                args.append(self.r.choice(['"f%d.txt"' % self.pid, '""', '"/"', '"no/such/dir/f"', "1"]))
            elif i == at and self.chance(0.8):
                if f.name == "nlsolve" and self.chance(0.7):
                    args.append("[%s]" % ", ".join(self.pointer() for _ in range(self.r.randint(1, 3))))
                else:
                    args.append(self.pointer())
            elif at is not None and i > at and self.chance(0.6):
                # Limits, starting points and times a solver can work with.
                args.append(self.r.choice(["0", "1", "-1", "[0, 1]", "[1, 2]", "0.5", "[0, 0.5, 1]", "1e-3",
                                           "{tol=1e-3}", "{iter=5}", "[1; 1]", "2"]))
            else:
                args.append(self.expr(depth + 1))
        return "%s(%s)" % (f.name, ", ".join(args))

    def expr(self, depth=0):
        if depth > 3:
            return self.atom(depth)
        k = self.r.random()
        if k < 0.35:
            return self.atom(depth)
        if k < 0.6:
            return "%s %s %s" % (self.expr(depth + 1), self.r.choice(BINARY_OPS), self.expr(depth + 1))
        if k < 0.67:
            op = self.r.choice(["-", "+", "!"])
            return op + "(" + self.expr(depth + 1) + ")"
        if k < 0.71:
            return "(" + self.expr(depth + 1) + ")" + self.r.choice(["'", ".'"])
        if k < 0.8:
            return self.index(depth)
        if k < 0.83:
            return "%s.%s" % (self.r.choice(self.vars), self.r.choice(FIELDS))
        return self.call(depth)

    def index(self, depth):
        v = self.r.choice(self.vars)
        ix = lambda: self.r.choice(SMALL + ["1", "2", "1", "[1, 2]", "(1..3)", "0.5", "-1", "x"])
        if self.chance(0.5):
            return "%s[%s]" % (v, ix())
        return "%s[%s, %s]" % (v, ix(), ix())

    def lvalue(self):
        v = self.r.choice(self.vars)
        k = self.r.random()
        if k < 0.7:
            return v
        if k < 0.85:
            ix = lambda: self.r.choice(["1", "2", "3", "0", "-1", "1e9", "2147483647", "NAN", "[1, 2]", "x"])
            return "%s[%s]" % (v, ix()) if self.chance(0.5) else "%s[%s, %s]" % (v, ix(), ix())
        if k < 0.93:
            return "%s.%s" % (v, self.r.choice(FIELDS))
        # Deeper places: an element of an element, a field's element.
        return self.r.choice(["%s[1][%s]" % (v, self.r.choice(["1", "2"])), "%s.%s[2]" % (v, self.r.choice(FIELDS)),
                              "%s[2].%s" % (v, self.r.choice(FIELDS))])

    def error_matrix(self):
        """A matrix literal with one cell an operator refuses, anywhere in it,
        now and then a level down."""
        cells = [self.r.choice(SMALL[:7]) for _ in range(self.r.randint(1, 4))]
        cells.insert(self.r.randint(0, len(cells)), self.r.choice(ERROR_CELLS))
        m = "[" + ", ".join(cells) + "]"
        if self.chance(0.2):
            m = "[%s, %s]" % ((m, self.scalar()) if self.chance(0.5) else (self.scalar(), m))
        return m

    def cell_error(self, pad):
        """Every unary and compound operator over a matrix with a refused cell,
        on either side."""
        v = self.r.choice(self.vars)
        m = self.error_matrix()
        k = self.r.random()
        if k < 0.35:
            lines = ["%s = %s;" % (v, m), self.r.choice(STEPS) % v + ";"]
        elif k < 0.55:
            lines = ["%s = %s(%s);" % (v, self.r.choice(["-", "!"]), m)]
        elif k < 0.8:
            right = self.r.choice([self.scalar(), "[1, 2, 3]", "[1; 2]", m])
            lines = ["%s = %s;" % (v, m), "%s %s %s;" % (v, self.r.choice(ASSIGN_OPS[1:]), right)]
        else:
            lines = ["%s %s %s;" % (self.lvalue(), self.r.choice(ASSIGN_OPS[1:]), m)]
        return [pad + line for line in lines]

    def refused_square(self, n):
        """An n by n matrix literal with one refused cell somewhere: as it is,
        a level down in a 1x1 matrix, or inside a nested matrix cell."""
        cells = [self.r.choice(SMALL[:7]) for _ in range(n * n)]
        bad = self.r.choice(ERROR_CELLS)
        k = self.r.random()
        if k < 0.25:
            bad = "[%s]" % bad
        elif k < 0.35:
            bad = "[%s, %s]" % ((bad, self.r.choice(SMALL[:7])) if self.chance(0.5) else (self.r.choice(SMALL[:7]), bad))
        cells[self.r.randrange(n * n)] = bad
        rows = [", ".join(cells[i * n:(i + 1) * n]) for i in range(n)]
        m = "[" + "; ".join(rows) + "]"
        if self.chance(0.1):
            m = "[%s]" % m  # the whole matrix a level down
        return m

    def matrix_error_statement(self):
        """One statement that puts a matrix with a refused cell under a
        whole-matrix operation."""
        n = self.r.choice([1, 2, 2, 2, 3, 3, 4])
        plain = "[" + "; ".join(", ".join(self.r.choice(SMALL[:5] + ["7", "9"]) for _ in range(n))
                                for _ in range(n)) + "]"
        row = "[" + ", ".join(self.r.choice(SMALL[:5]) for _ in range(n)) + "]"
        text = self.r.choice(MATRIX_ERROR_STATEMENTS)
        subs = {"M": self.refused_square(n), "A": plain, "R": row, "P": self.r.choice(EXPONENTS),
                "S": self.r.choice(["2", "-1", "0.5", "(1+2i)", "0", "1"])}
        # One pass, so that a substitution is not substituted again.
        return re.sub(r"\b[MARPS]\b", lambda m: subs[m.group(0)], text)

    # -- compound assignments through a case label
    def compound_cell(self, refused=0.3):
        """A cell of a target or operand: a number, now and then a refused
        cell or a matrix holding one."""
        k = self.r.random()
        if k < refused:
            return self.r.choice(ERROR_CELLS)
        if k < refused + 0.1:
            return self.error_matrix()
        if k < refused + 0.2:
            return "[%s, %s]" % (self.r.choice(SMALL[:7]), self.r.choice(SMALL[:7]))
        return self.r.choice(SMALL[:7] + ["1i", "(2-1i)"])

    def compound_value(self, cells=None):
        """A target's value or a right side: a scalar, a row or a 2 x 2
        matrix of compound_cell, a refused value alone, text."""
        k = self.r.random()
        if cells is not None or k < 0.5:
            n = cells or self.r.randint(1, 4)
            return "[" + ", ".join(self.compound_cell() for _ in range(n)) + "]"
        if k < 0.65:
            return "[%s, %s; %s, %s]" % tuple(self.compound_cell(0.15) for _ in range(4))
        if k < 0.8:
            return self.r.choice(SMALL[:7] + ["(3+4i)"])
        if k < 0.88:
            return self.error_matrix()
        if k < 0.94:
            return self.r.choice(ERROR_CELLS)
        return self.r.choice(['"abc"', "<41 42>", '"x"'])

    def shaped_cell(self):
        """A cell of numbers of some shape: a number, a row, a column or a square."""
        return self.r.choice(["2", "-1", "(1+2i)", "[2, 4]", "[1, 2, 3]", "[1; 2]", "[3; 4; 5]", "[1, 2; 3, 4]",
                              "[5]", "[]", "[2, 0; 0, 2]"])

    def repeated_places(self, var):
        """A target whose cells are numbers and matrices of several shapes, a
        compound assignment or step on places of it met more than once (or
        several places, the last failing), with a right side whose shape the
        operator may refuse for a later place only."""
        n = self.r.randint(2, 4)
        row = lambda: ", ".join(self.shaped_cell() for _ in range(n))
        two_rows = self.chance(0.2)
        value = "[%s; %s]" % (row(), row()) if two_rows else "[%s]" % row()
        k = self.r.random()
        if k < 0.8:
            index = "[%s]" % ", ".join(str(self.r.randint(1, n)) for _ in range(self.r.randint(2, 4)))
            if self.chance(0.3):
                index = "[1, 1]" if self.chance(0.5) else "[%d, %d, %d]" % (n, 1, n)
            place = "%s[%s]" % (var, index)
            if two_rows:
                # One index on more than one row names rows: the places are a row's.
                place = "%s[%d, %s]" % (var, self.r.randint(1, 2), index)
        else:
            # A field's places.
            field = self.r.choice(FIELDS)
            index = self.r.choice(["[1, 1]", "[2, 1, 2]", "[1, 2]", "[2, 2, 2]"])
            place = "%s.%s[%s%s]" % (var, field, "1, " if two_rows else "", index)
            lines = ["%s.%s = %s;" % (var, field, value)]
            return lines, place, var, self.repeated_label(place)
        return ["%s = %s;" % (var, value)], place, var, self.repeated_label(place)

    def repeated_label(self, place):
        if self.chance(0.1):
            return self.r.choice(["%s++", "++%s", "%s--", "--%s"]) % place
        right = self.shaped_cell() if self.chance(0.8) else "[%s]" % ", ".join(
            self.shaped_cell() for _ in range(self.r.randint(2, 3)))
        if self.chance(0.1):
            right = self.r.choice(ERROR_CELLS)
        return "%s %s %s" % (place, self.r.choice(ASSIGN_OPS[1:]), right)

    def compound_case_program(self):
        """A target set, a compound assignment or step on it as a case label
        (whose failed evaluation the program goes on after), the target shown
        before and after. A failure must leave it as it was: only growth by
        element access may stay, so element places stay inside the target."""
        var = self.r.choice(["x", "y", "g", "s"])
        lines = []
        label = None
        k = self.r.random()
        if self.chance(0.35):
            lines, place, shown, label = self.repeated_places(var)
        elif k < 0.3:
            place, shown = var, var
            lines.append("%s = %s;" % (var, self.compound_value()))
        elif k < 0.45:
            place, shown = "%s.%s" % (var, self.r.choice(FIELDS)), var
            lines.append("%s = %s;" % (place, self.compound_value()))
        elif k < 0.65:
            place, shown = "%s[%s]" % (var, self.r.choice(["1", "2", "3", "1, 2", "1, 3"])), var
            lines.append("%s = %s;" % (var, self.compound_value(3)))
        elif k < 0.85:
            index = self.r.choice(["[1, 2]", "[2, 3]", "[3, 1]", "[1, 2, 3]", "[2, 2]", "[1, 3, 1]"])
            place, shown = "%s[%s]" % (var, index), var
            lines.append("%s = %s;" % (var, self.compound_value(3)))
        else:
            field = self.r.choice(FIELDS)
            place, shown = "%s.%s[%s]" % (var, field, self.r.choice(["1", "2", "[1, 2]", "[2, 1]"])), var
            lines.append("%s.%s = %s;" % (var, field, self.compound_value(2)))
        if var == "g" and self.chance(0.7):
            lines.insert(0, "global g;")
        if label is None and self.chance(0.15):
            label = self.r.choice(["%s++", "++%s", "%s--", "--%s"]) % place
        elif label is None:
            label = "%s %s %s" % (place, self.r.choice(ASSIGN_OPS[1:]), self.compound_value())
        lines += ['print "@@shown";', "%s;" % shown, 'print "@@case";', "switch(1)", "    case %s:" % label,
                  "end", 'print "@@after";', "%s;" % shown, 'print "@@end";']
        return lines

    # -- statements
    def statement(self, indent, in_loop, in_function):
        pad = "    " * indent
        if self.chance(0.03):
            return self.cell_error(pad)
        if self.chance(0.01):
            return [pad + self.matrix_error_statement()]
        k = self.r.random()
        nested = indent < 3
        if k < 0.30:
            return [pad + "%s %s %s;" % (self.lvalue(), self.r.choice(ASSIGN_OPS), self.expr())]
        if k < 0.45:
            return [pad + self.expr() + ";"]
        if k < 0.52:
            f = self.r.choice([f for f in self.functions if f.outputs > 1] or self.functions)
            outs = ", ".join(self.r.choice(self.vars) for _ in range(max(2, f.outputs)))
            return [pad + "[%s] = %s;" % (outs, self.call_of(f, 1))]
        if k < 0.55:
            return [pad + "%s%s;" % (self.r.choice(self.vars), self.r.choice(["++", "--"]))]
        if k < 0.62 and nested:
            var = self.r.choice(["i", "j", "k"] + ([self.r.choice(self.vars)] if in_function else []))
            if self.chance(0.5):
                head = "for(%s = %s:%s)" % (var, self.r.choice(["1", "0", "-1", "0.5"]), self.r.choice(["1", "2", "3", "4", "0"]))
            else:
                head = "for(%s = %s)" % (var, self.r.choice(["[1, 2, 3]", "(1..3)", "x", "[]", "[NAN, INF]", "\"ab\"", "m"]))
            return [pad + head] + self.body(indent + 1, True, in_function) + [pad + "end"]
        if k < 0.66 and nested and self.chance(0.15):
            # An empty body under a condition that is false at once.
            return [pad + "while(%s)" % self.r.choice(["0", "[]", "w9 > 1e9", "!1", '""']), pad + "end"]
        if k < 0.66 and nested:
            counter = "w%d" % self.r.randint(0, 9)
            lines = [pad + "%s = 0;" % counter, pad + "while(%s < %d)" % (counter, self.r.randint(0, 4)),
                     pad + "    %s += 1;" % counter]
            return lines + self.body(indent + 1, True, in_function) + [pad + "end"]
        if k < 0.72 and nested:
            lines = [pad + "if(%s)" % self.expr(1)] + self.body(indent + 1, in_loop, in_function)
            if self.chance(0.3):
                lines += [pad + "elseif(%s)" % self.expr(1)] + self.body(indent + 1, in_loop, in_function)
            if self.chance(0.4):
                lines += [pad + "else"] + self.body(indent + 1, in_loop, in_function)
            return lines + [pad + "end"]
        if k < 0.75 and nested:
            lines = [pad + "switch(%s)" % self.expr(1)]
            for _ in range(self.r.randint(1, 3)):
                lines += [pad + "    case %s:" % self.atom(2)] + self.body(indent + 2, in_loop, in_function)
                if self.chance(0.6):
                    lines.append(pad + "        break;")
            if self.chance(0.5):
                lines += [pad + "    default:"] + self.body(indent + 2, in_loop, in_function)
            return lines + [pad + "end"]
        if k < 0.77 and in_loop:
            return [pad + self.r.choice(["break;", "continue;"])]
        if k < 0.78 and in_function:
            return [pad + "return;"]
        if k < 0.80:
            if in_function and self.chance(0.3):
                return [pad + self.r.choice(["clear *;", "clear;", "clear %s;" % self.r.choice(self.vars)])]
            return [pad + "clear %s;" % self.r.choice(self.vars)] if self.chance(0.5) else [pad + "global %s;" % self.r.choice(VARS)]
        if k < 0.82 and self.users:
            u = self.r.choice(self.users)
            n = self.r.randint(u.low, u.high) if self.chance(0.8) else len(u.params)
            args = ", ".join(self.user_args(u, n, 1))
            if u.outs > 1:
                return [pad + "[%s] = %s(%s);" % (", ".join(self.r.sample(VARS, u.outs)), u.name, args)]
            return [pad + "%s(%s);" % (u.name, args)]
        if k < 0.84 and not in_function and indent == 0:
            self.labels += 1
            label = "L%d_%d" % (self.pid, self.labels)
            return [label + ":", pad + "if(%s)" % self.expr(2), pad + "    goto %s_end;" % label, pad + "end",
                    label + "_end:"]
        if k < 0.87:
            # The console and plot devices' statements (headless in the batch run).
            d = self.r.random()
            if d < 0.45:
                return [pad + "print %s;" % ", ".join(self.expr(2) for _ in range(self.r.randint(1, 3)))]
            if d < 0.55:
                return [pad + self.r.choice(["clc;", "pause 0;", "input %s;" % self.r.choice(self.vars)])]
            if d < 0.85:
                return [pad + "plot2d (%s, %s);" % (self.expr(2), self.expr(2))]
            return [pad + "subplot %s;" % self.r.choice(SMALL)]
        if k < 0.895 and self.chance(0.35):
            return self.forged(pad)
        if k < 0.90 and self.chance(0.5):
            return self.library_use(pad)
        if k < 0.89 and self.users:
            # A user function through a pointer: a variable, feval, or a solver.
            u = self.r.choice(self.users)
            n = self.r.randint(u.low, u.high)
            args = self.user_args(u, n, 1)
            q = self.r.choice(self.vars)
            if self.chance(0.4):
                return [pad + "%s = @%s;" % (q, u.name), pad + "%s = %s(%s);" % (self.r.choice(self.vars), q, ", ".join(args))]
            return [pad + "%s = feval(@%s%s);" % (self.r.choice(self.vars), u.name, "".join(", " + a for a in args))]
        return [pad + "%s = %s;" % (self.r.choice(self.vars), self.call(0))]

    def body(self, indent, in_loop, in_function):
        if self.chance(0.1):
            return []
        lines = []
        for _ in range(self.r.randint(1, 3)):
            lines += self.statement(indent, in_loop, in_function)
        return lines

    def forged(self, pad):
        """Hand-made value records written with fwriteb, read back with fread and
        used by the built-ins, then written and read again."""
        v = self.r.choice(VARS)
        data = b"".join(forged_record(self.r) for _ in range(self.r.choice([1, 1, 1, 2])))
        if self.chance(0.05):
            data = data[:self.r.randint(1, len(data))]
        name = '"fz%d.bin"' % self.pid
        lines = ["fb_ = fopen(%s, CREATE_ALWAYS, BINARY_MODE);" % name,
                 "fwriteb(fb_, <%s>);" % " ".join("%02X" % b for b in data), "fclose(fb_);",
                 "fb_ = fopen(%s, OPEN_EXIST, BINARY_MODE);" % name, "%s = fread(fb_);" % v]
        if self.chance(0.3):
            lines.append("%s = fread(fb_);" % self.r.choice(VARS))
        lines.append("fclose(fb_);")
        for use in self.r.sample(FORGED_USES, self.r.randint(1, 4)):
            lines += use.replace("X", v).split("\n")
        if self.chance(0.3):
            lines += ["fb_ = fopen(%s, CREATE_ALWAYS, BINARY_MODE);" % name, "fwrite(fb_, %s);" % v, "fclose(fb_);",
                      "fb_ = fopen(%s, OPEN_EXIST, BINARY_MODE);" % name, "q = fread(fb_);", "fclose(fb_);",
                      "q == %s;" % v]
        return [pad + line for line in lines]

    def library_use(self, pad):
        """A call of the library's functions, or its file rewritten (emptied,
        broken, moved lines) while the program runs."""
        k = self.r.random()
        if k < 0.6:
            name, low, high, outs = self.r.choice(LIBRARY_FUNCTIONS)
            args = ", ".join(self.expr(2) for _ in range(self.r.randint(low, high)))
            if outs == 2 and self.chance(0.5):
                return [pad + "[%s] = %s(%s);" % (", ".join(self.r.sample(VARS, 2)), name, args)]
            if outs and self.chance(0.7):
                return [pad + "%s = %s(%s);" % (self.r.choice(VARS), name, args)]
            if self.chance(0.2):
                return [pad + "q = feval(@%s, %s);" % (name, args)]
            return [pad + "%s(%s);" % (name, args)]
        text = self.r.choice(LIBRARY_REWRITES).encode()
        lines = ['fl_ = fopen("%s/%s", CREATE_ALWAYS, BINARY_MODE);' % (LIBRARY_FOLDER, LIBRARY_FILE)]
        if text:
            lines.append("fwriteb(fl_, <%s>);" % " ".join("%02X" % b for b in text))
        lines.append("fclose(fl_);")
        if self.chance(0.7):
            name, low, _, _ = self.r.choice(LIBRARY_FUNCTIONS)
            lines.append("%s(%s);" % (name, ", ".join(self.r.choice(["1", "0", "[1, 2]", '"a"']) for _ in range(low))))
        return [pad + line for line in lines]

    def empty_tail(self, depth=0):
        """Statements whose last body is empty, nested, to end a file with."""
        c = self.r.choice(["x", "1", "a", "[]", '"a"'])
        if depth < 2 and self.chance(0.5):
            inner = ["    " + line for line in self.empty_tail(depth + 1)]
            form = self.r.random()
            if form < 0.25:
                return ["for(i = 1:2)"] + inner + ["end"]
            if form < 0.45:
                return ["if(%s)" % c] + inner + ["end"]
            if form < 0.6:
                return ["if(%s)" % c, "else"] + inner + ["end"]
            if form < 0.8:
                return ["switch(%s)" % c, "    case 1:"] + ["    " + line for line in inner] + ["end"]
            return ["w8 = 0;", "while(w8 < 1)", "    w8 += 1;"] + inner + ["end"]
        return [self.r.choice(["switch(%s) case 1: end" % c, "switch(%s)\n    case 1:\nend" % c,
                               "switch(%s) case 1: case 2: end" % c, "switch(%s) case 1: default: end" % c,
                               "switch(%s)\n    case 1:\n        1;\n    default:\nend" % c,
                               "if(%s) end" % c, "if(%s) else end" % c, "if(%s) elseif(1) end" % c,
                               "if(%s)\nelseif(0)\nelse\nend" % c, "for(i = 1:2) end", "for(i = []) end",
                               "while(0) end", "while(0)\nend"])]

    def function(self, n):
        name = "f%d_%d" % (self.pid, n)
        ins = self.r.randint(1, 3)
        if self.users and self.chance(0.25):
            # An overload: an earlier function's name with a count of its own
            # (now and then one that overlaps, which makes its calls ambiguous).
            other = self.r.choice(self.users)
            name = other.name
            free = [k for k in range(1, 5) if not other.low <= k <= other.high]
            if free and self.chance(0.9):
                ins = self.r.choice(free)
        outs = self.r.choice([0, 1, 1, 2])
        params = ["p%d" % i for i in range(ins)]
        refs = [self.chance(0.3) for _ in range(ins)]
        defaults = self.r.randint(1, ins) if self.chance(0.3) else 0
        variadic = self.chance(0.15)
        decl = []
        for i, p in enumerate(params):
            d = "[%s]" % p if refs[i] else p
            if i >= ins - defaults:
                d += " = %s" % self.constant()
            decl.append(d)
        if variadic:
            decl.append("rest...")
        head = "function "
        if outs == 1:
            head += "y = "
        elif outs > 1:
            head += "[y, w] = "
        lines = [head + "%s(%s)" % (name, ", ".join(decl))]
        u = UserFunction(name, params, refs, defaults, variadic, outs)
        self.users.append(u)
        outer = self.vars
        self.vars = VARS + params + (["rest"] if variadic else [])
        lines += ["    y = %s;" % self.r.choice(["p0", "1", "[]", "NAN"] + (["rest"] if variadic else []))] if outs else []
        lines += ["    w = 2;"] if outs > 1 else []
        for i, p in enumerate(params):
            if refs[i] and self.chance(0.5):
                # What the reference is bound into may change first: a global, or everything.
                if self.globals and self.chance(0.6):
                    g = self.r.choice(self.globals)
                    lines.append("    " + self.r.choice(["%s = %s;" % (g, self.expr(2)), "%s[%s] = 1;" % (g, self.r.choice(["2", "5", "40"])),
                                                          "clear %s;" % g, "clear *;", "%s.%s = 1;" % (g, self.r.choice(FIELDS))]))
                lines.append("    %s %s %s;" % (self.r.choice([p, p, "%s[2]" % p, "%s.%s" % (p, self.r.choice(FIELDS))]),
                                                 self.r.choice(ASSIGN_OPS), self.expr(2)))
        lines += self.body(1, False, True)
        if variadic and self.chance(0.5):
            lines += ["    for(q = rest)", "        %s = q;" % self.r.choice(VARS), "    end"]
        if outs and self.chance(0.5):
            lines.append("    y = %s;" % self.expr(1))
        if outs and self.chance(0.25):
            # Recursion with a bound: a direct call, feval, or a pointer variable.
            if refs[0]:
                step = ["        p0 -= 1;"]
                first = "p0"
            else:
                step, first = [], "p0 - 1"
            rest = self.user_args(u, ins, 2)[1:] if ins > 1 else []
            args = ", ".join([first] + rest)
            how = self.r.random()
            if how < 0.5:
                call = "        y = %s(%s);" % (name, args)
            elif how < 0.75:
                call = "        y = feval(@%s, %s);" % (name, args)
            else:
                step.append("        q = @%s;" % name)
                call = "        y = q(%s);" % args
            lines = lines[:1] + ["    if(p0 > 0)"] + step + [call, "    end"] + lines[1:]
        self.vars = outer
        return lines + ["end"]

    def deep_text(self, name, depth):
        """Lines that make name a matrix nested depth levels deep, from its text."""
        return ['dt_ = "";', "for(i_ = 1:%d)" % depth, '    dt_ = dt_ + "[";', "end", 'dt_ = dt_ + "1";',
                "for(i_ = 1:%d)" % depth, '    dt_ = dt_ + "]";', "end", "%s = str2num(dt_);" % name]

    def graft_function(self):
        """A function that walks a reference down 495 levels a call and puts the
        global gz_ there: with it, a value 990 levels deep doubles a round."""
        return ["global gz_;", "function graft_([r], n)", "    if(n > 0)", "        graft_(r%s, n - 1);" % ("[1]" * 495),
                "    else", "        r = gz_;", "    end", "end"]

    def graft(self, name, rounds):
        lines = self.deep_text(name, 990)
        lines += ["gd_ = 990;", "for(k_ = 1:%d)" % rounds, "    gz_ = %s;" % name, "    gn_ = gd_ / 495;",
                  "    if(gn_ > 150)", "        gn_ = 150;", "    end", "    graft_(%s, gn_);" % name,
                  "    gd_ = gd_ + gn_ * 495;", "end", "gz_ = 0;"]
        return lines

    def program(self):
        lines = []
        self.globals = []
        if self.chance(0.3):
            self.globals = self.r.sample(VARS, self.r.randint(1, 3))
            lines.append("global %s;" % ", ".join(self.globals))
        rounds = 0
        if self.chance(GRAFT_CHANCE):
            rounds = self.r.choice([6, 7, 8])
            lines += self.graft_function()
        for n in range(self.r.choice([0, 0, 0, 1, 2, 3])):
            lines += self.function(n)
        # Every variable starts with a value: most of a kind its name suggests, so
        # that programs run on past their first statements, a few of any kind.
        kinds = {"a": self.scalar, "b": self.scalar, "c": self.scalar, "m": lambda: self.matrix(2),
                 "v": lambda: "[%s, %s, %s]" % (self.scalar(), self.scalar(), self.scalar()),
                 "s": lambda: self.r.choice(STRINGS), "t": lambda: self.struct(2)}
        for v in VARS:
            make = kinds.get(v) if self.chance(0.8) else None
            lines.append("%s = %s;" % (v, make() if make else self.atom(1)))
        if rounds:
            deep = self.r.choice(VARS)
            # Where the stack runs out differs between the builds (their frames
            # differ): such a program is not compared.
            self.nondeterministic = True
            lines += self.graft(deep, rounds)
            # The walks over its depth: the text, operators with a number on
            # either side, element functions, comparisons, extremes.
            for _ in range(self.r.randint(1, 3)):
                lines.append(self.r.choice(DEEP_USES).replace("D", deep))
        elif self.chance(0.08):
            lines += self.deep_text(self.r.choice(VARS), self.r.choice([50, 300, 990]))
        for _ in range(self.r.randint(1, 10)):
            lines += self.statement(0, False, False)
        if self.chance(0.06):
            lines += self.empty_tail()
        return lines


def mutate(rng, text):
    """A malformed program: a few characters dropped, doubled or replaced."""
    chars = list(text)
    for _ in range(rng.randint(1, 3)):
        if not chars:
            break
        p = rng.randrange(len(chars))
        k = rng.random()
        if k < 0.4:
            del chars[p]
        elif k < 0.7:
            chars.insert(p, rng.choice("()[]{};,.:'\"<>=+-*/^@#!&|~ \n0123456789ieE"))
        else:
            chars[p] = rng.choice("()[]{};,.:'\"<>=@#")
    return "".join(chars)


# ---- refused cells under the built-ins ----------------------------------------

# Built-ins left out of the refused-cell statements: those that open, write
# or read files (the run's folder would fill) and those that take no argument.
BUILTIN_ERROR_SKIP = FILE_FUNCTIONS
# Arguments beside the refused one: numbers, rows, columns and squares that
# the built-ins take, so that the call reaches its walk over the cells.
BUILTIN_PLAIN_ARGUMENTS = ["1", "2", "0.5", "-1", "[1, 2, 3]", "[1, 2, 3, 4, 5]", "[2; 1]", "[1, 2; 3, 4]",
                           "[4, 1, 2; 3, 5, 7; 1, 1, 2]", "[1, 2i]", "[0, 1]", "3"]


def builtin_error_functions(functions):
    """The built-ins of the table that take arguments, for the refused-cell
    statements: every one the build has, none named here by hand."""
    return [f for f in functions if f.name not in BUILTIN_ERROR_SKIP and max(f.arities(), default=0) > 0]


def refused_cell(g):
    """One refused cell: plain, one level down (a 1x1 matrix around it), or
    nested deeper in a matrix cell."""
    bad = g.r.choice(ERROR_CELLS)
    k = g.r.random()
    if k < 0.2:
        return "[%s]" % bad
    if k < 0.3:
        small = g.r.choice(SMALL[:5])
        return "[%s, %s]" % ((bad, small) if g.chance(0.5) else (small, bad))
    if k < 0.35:
        return "[[%s]]" % bad
    return bad


def refused_argument(g):
    """A matrix argument with refused cells among numbers: one of them, a few,
    or a whole column; now and then the whole matrix a level down, or the
    refused cell alone."""
    if g.chance(0.04):
        return refused_cell(g)
    rows = g.r.choice([1, 1, 1, 1, 2, 2, 3])
    cols = g.r.randint(1, 9 if rows == 1 else 4)
    cells = [[g.r.choice(SMALL[:5] + ["7", "1i", "-2"]) for _ in range(cols)] for _ in range(rows)]
    k = g.r.random()
    if k < 0.55:
        places = [(g.r.randrange(rows), g.r.randrange(cols))]
    elif k < 0.8:
        places = [(g.r.randrange(rows), g.r.randrange(cols)) for _ in range(g.r.randint(2, 4))]
    else:
        c = g.r.randrange(cols)
        places = [(r, c) for r in range(rows)]
    same = refused_cell(g) if g.chance(0.5) else None
    for r, c in places:
        cells[r][c] = same or refused_cell(g)
    m = "[" + "; ".join(", ".join(row) for row in cells) + "]"
    if g.chance(0.08):
        m = "[%s]" % m
    return m


def builtin_error_statement(g, functions):
    """One call of a built-in of the table with a refused argument at any of
    its places, the others numbers it can work with (a pointer where the
    built-in takes one)."""
    f = g.r.choice(functions)
    if f.name in NONDETERMINISTIC:
        g.nondeterministic = True
    n = g.r.choice([k for k in f.arities() if k > 0])
    at = POINTER_TAKERS.get(f.name)
    bad = g.r.randrange(n)
    args = []
    for i in range(n):
        if i == bad:
            args.append(refused_argument(g))
        elif i == at and g.chance(0.8):
            args.append(g.r.choice(["@sin", "@cos", "@fzl_add"]))
        else:
            args.append(g.r.choice(BUILTIN_PLAIN_ARGUMENTS))
    call = "%s(%s)" % (f.name, ", ".join(args))
    if 1 < f.outputs <= 3 and g.chance(0.5):
        return "[%s] = %s;" % (", ".join(["x", "y", "z"][:f.outputs]), call)
    return g.r.choice(["x = %s;", "%s;"]) % call


def make_matrix_error_program(seed, index, functions):
    """One statement between two prints: the statement's first error must end
    the run, with at most one message besides it."""
    rng = random.Random(seed * 1000003 + index)
    g = Gen(rng, functions, index)
    # Half of them call a built-in with a refused argument.
    if rng.random() < 0.5:
        statement = builtin_error_statement(g, builtin_error_functions(functions))
    else:
        statement = g.matrix_error_statement()
    text = 'print "before";\n%s\nprint "after";\n' % statement
    return text, False, g.nondeterministic


def make_compound_case_program(seed, index, functions):
    """A compound assignment seen through a case label (Gen.compound_case_program)."""
    rng = random.Random(seed * 1000003 + index)
    g = Gen(rng, functions, index)
    return "\n".join(g.compound_case_program()) + "\n", False, False


# ---- built-ins through pointers, with inputs left out -------------------------

# Left out: the functions of files, of the clock and of unseeded numbers.
# Those that take pointers get one at its place.
POINTER_CALL_SKIP = FILE_FUNCTIONS | NONDETERMINISTIC
# Arguments for the inputs given: numbers, rows, squares and text.
POINTER_CALL_ARGUMENTS = BUILTIN_PLAIN_ARGUMENTS + ['"abc"', '"12"', "<41 42>", "[1, 2; 3, 4; 5, 6]", "[]",
                                                    "0", "8", "-2.5", "[1, 0; 0, 1]"]
# The forms of a call, each a case label whose failure the program goes on after.
POINTER_CALL_MARK = "@@form "
POINTER_CALL_NONE = "@@none"


def pointer_call_functions(functions):
    return [f for f in functions if f.name not in POINTER_CALL_SKIP and f.named > 0]


def pointer_call_form(name, call):
    """A call as a case label, its value shown after it: the value stays
    POINTER_CALL_NONE when the call fails."""
    return ['print "%s%s";' % (POINTER_CALL_MARK, name), 'r_ = "%s";' % POINTER_CALL_NONE, "switch(0)",
            "    case r_ = %s:" % call, "end", "r_;"]


def make_pointer_call_program(seed, index, functions):
    """A built-in of the table with fewer arguments than inputs: directly,
    through feval by pointer and by name, a pointer variable, and fevam
    (one argument, cell by cell against the direct calls of the cells). The
    missing inputs take the row's defaults however the call is reached;
    where the row has none for them, every form fails."""
    rng = random.Random(seed * 1000003 + index)
    g = Gen(rng, functions, index)
    pool = pointer_call_functions(functions)
    with_defaults = [f for f in pool if f.defaults]
    f = rng.choice(with_defaults if with_defaults and rng.random() < 0.6 else pool)
    low = f.named - f.defaults
    if f.defaults and rng.random() < 0.8:
        n = rng.randint(max(low, 1 if rng.random() < 0.9 else 0), f.named - 1)
    else:
        n = rng.randint(0, f.named - 1)
    at = POINTER_TAKERS.get(f.name)
    args = [rng.choice(["@sin", "@abs", "@fzl_add"]) if i == at else rng.choice(POINTER_CALL_ARGUMENTS)
            for i in range(n)]
    joined = ", ".join(args)
    # A name with several rows is ambiguous as a pointer: it goes by name
    # only, and by name only where one row takes n arguments (of two, the
    # first is taken with a warning); another row may take the call whole.
    rows = [h for h in functions if h.name == f.name]
    unique = len(rows) == 1
    takers = [h for h in rows if n in h.arities()]
    lines = []
    if takers:
        lines += pointer_call_form("direct", "%s(%s)" % (f.name, joined))
    if len(takers) <= 1:
        lines += pointer_call_form("feval-name", 'feval("%s"%s)' % (f.name, "".join(", " + a for a in args)))
    if unique:
        lines += pointer_call_form("feval", "feval(@%s%s)" % (f.name, "".join(", " + a for a in args)))
        lines += ["p_ = @%s;" % f.name] + pointer_call_form("pointer", "p_(%s)" % joined)
    if n == 1 and low <= 1 and (unique or len(takers) == 1):
        # fevam against the direct calls of each cell, in the same layout.
        cells = [rng.choice(POINTER_CALL_ARGUMENTS) for _ in range(rng.randint(1, 3))]
        column = rng.random() < 0.3
        sep = "; " if column else ", "
        lines += pointer_call_form("fevam-cells", "[%s]" % sep.join("%s(%s)" % (f.name, c) for c in cells))
        target = "@%s" % f.name if unique and rng.random() < 0.7 else '"%s"' % f.name
        lines += pointer_call_form("fevam", "fevam([%s], %s)" % (sep.join(cells), target))
    return "\n".join(lines) + "\n", False, False


def pointer_call_finding(status, lines):
    """What is wrong with the run of a pointer-call program, or None: every
    form gives what the direct call gives, a value alike or a failure alike
    (without a direct call, a failure); fevam gives what the direct calls of
    its cells give."""
    forms, current = {}, None
    for line in lines:
        if line.startswith(POINTER_CALL_MARK):
            current = line[len(POINTER_CALL_MARK):]
            forms[current] = []
        elif current is not None:
            forms[current].append(line)
    def failed(out):
        return any(x.startswith("Error: ") for x in out) or POINTER_CALL_NONE in out

    def compare(name, against, out):
        ref = forms.get(against)
        if ref is None:
            return None if failed(out) else "%s gave a value where the call cannot be made:\n%s" % (
                name, "\n".join(out[:10]))
        if failed(ref) != failed(out) or (not failed(ref) and ref != out):
            return "%s differs from %s:\n--- %s\n%s\n--- %s\n%s" % (name, against, against, "\n".join(ref[:10]),
                                                                      name, "\n".join(out[:10]))
        return None

    for name, out in forms.items():
        if name in ("direct", "fevam-cells"):
            continue
        wrong = compare(name, "fevam-cells" if name == "fevam" else "direct", out)
        if wrong:
            return wrong
    return None


# ---- case labels that ask for huge matrices -----------------------------------

# Values far past the matrix limits (more than 2^31 cells, or a side past
# 2^31): each is refused at once, before any memory is asked for.
HUGE_VALUES = ["zeros(1e9)", "ones(1e9)", "zeros(1e5, 1e5)", "ones(3e5, 2e4)", "eye(2, 2^31)", "eye(1e5)",
               "zeros(2^31, 1)", "(5..1e10)", "(0..1e-9..100)", "rand(1e6, 1e6)"]
# Labels over them: the value itself, an operator, a literal around it, a
# call, an element written far out, an assignment or compound assignment.
# A failed label is compared with what its value holds (the other operand of
# a binary operator): the numbers here are no selector's.
HUGE_LABELS = ["H", "H + 7", "-H", "[H, 1]", "[1; H]", "H'", "sum(H)", "feval(@zeros, 1e9)", "fevam(H, @sin)",
               "x[1e9, 1e9] = 1", "x[1e10] = 2", "x[2^31, 2] = 1", "z_ = H", "x += H", "x *= H", "H == 7",
               "fzl_add(H)", "hf_(1e9)", "[[H]]", "s_.a = H", "x[1, 1e10] += 1"]


def huge_label(g):
    h = g.r.choice(HUGE_VALUES)
    if h.startswith("rand"):
        g.nondeterministic = True
    return g.r.choice(HUGE_LABELS).replace("H", h)


def make_huge_case_program(seed, index, functions):
    """A switch whose labels ask for matrices past the limits, before the
    label that matches; then statements that must run. A label's failure is
    its own: the matched block, the default block and every later statement
    run to the end. What a label would have changed (x)
    is shown before and after. The line "@@labels N M" tells the check how
    many messages the labels may write at most (N) and whether a label
    matches (M)."""
    rng = random.Random(seed * 1000003 + index)
    g = Gen(rng, functions, index)
    lines = ["function y = hf_(n)", "    y = zeros(n) + 1;", "end", "x = [1, 2];", "s_.a = 1;", 'print "@@x";', "x;"]
    selector = rng.choice(["1", "2", '"a"', "[1, 2]"])
    arms = [("huge", huge_label(g)) for _ in range(rng.randint(1, 3))]
    match = rng.random() < 0.85
    if match:
        arms.insert(rng.randint(1, len(arms)), ("match", selector))
    body = ["switch(%s)" % selector]
    for kind, label in arms:
        # Each block runs a statement that must not fail after its print.
        body += ["    case %s:" % label, '        print "@@%s";' % ("matched" if kind == "match" else "huge"),
                 "        w_ = [1, 2] + 1;"]
        if rng.random() < 0.3:
            body.append("        break;")
    if rng.random() < 0.5:
        body += ["    default:", '        print "@@default";', "        w_ = [3; 4] * 2;"]
    body.append("end")
    passes = 1
    where = rng.random()
    if where < 0.2:
        # In a loop: each pass reads the labels again.
        passes = 2
        body = ["for(k_ = 1:2)"] + ["    " + b for b in body] + ["end"]
    elif where < 0.35:
        # In a function: the label's failure stays inside it too.
        lines = ["global x;"] + lines[:3] + ["function sw_(a_)", "    global x;"] + ["    " + b for b in body] + \
                ["end"] + lines[3:]
        body = ["sw_(1);"]
    elif where < 0.45:
        # As the body of another switch's case.
        body = ["switch(1)", "    case 1:"] + ["        " + b for b in body] + ["end"]
    huge = sum(1 for kind, _ in arms if kind == "huge")
    lines += ['print "@@labels %d %d";' % (2 * huge * passes, 1 if match else 0)] + body
    lines += ['print "@@after";', "x;", 'print "@@rest";', "y_ = x + 1;", "y_;", "q_ = [1, 2; 3, 4] * [1; 1];",
              "for(i_ = 1:2)", "    i_;", "end", 'print "@@end";']
    return "\n".join(lines) + "\n", False, g.nondeterministic


def huge_case_finding(status, lines):
    """What is wrong with the run of a huge-label program, or None: it runs
    to its end (a label's failure that reached a later statement ends the
    run; the labels' own messages give status 1), the matching label matches, the labels write
    at most two messages each, and x is shown the same before and after."""
    head = next((x for x in lines if x.startswith("@@labels ")), None)
    if status not in (0, 1) or "@@end" not in lines or head is None:
        return "did not run to its end (status %d):\n%s" % (status, "\n".join(lines[-14:]))
    most, match = (int(w) for w in head.split()[1:3])
    at = lines.index(head)
    messages = [x for x in lines[at:] if x.startswith(MESSAGE_LINE)]
    if len(messages) > most:
        return "%d messages for labels that may write %d:\n%s" % (len(messages), most, "\n".join(lines[at:at + 16]))
    if match and "@@matched" not in lines:
        return "the matching label did not match:\n%s" % "\n".join(lines[at:at + 16])
    before = lines[lines.index("@@x") + 1:at]
    after = lines[lines.index("@@after") + 1:lines.index("@@rest")]
    if before != after:
        return "a failed label changed x:\n--- before\n%s\n--- after\n%s" % ("\n".join(before), "\n".join(after))
    return None


def program_maker(args):
    if args.compound_cases:
        return make_compound_case_program
    if args.pointer_calls:
        return make_pointer_call_program
    if args.huge_cases:
        return make_huge_case_program
    return make_matrix_error_program if args.matrix_errors else make_program


def make_program(seed, index, functions):
    rng = random.Random(seed * 1000003 + index)
    g = Gen(rng, functions, index)
    text = "\n".join(g.program()) + rng.choice(["\n"] * 8 + ["", "\n\n", "  ", "\n% the end"])
    malformed = rng.random() < 0.03
    if malformed:
        text = mutate(rng, text)
    return text, malformed, g.nondeterministic or any(w in text for w in NONDETERMINISTIC)


# ---- running -----------------------------------------------------------------

MARK = '"@@program %d";'
MARK_RE = re.compile(r"^@@program (\d+)$")
FAULT_RE = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:|MemorySanitizer|double free|corrupted|"
                      r"malloc\(\)|free\(\)|tcache|stack smashing|terminate called|Aborted|Segmentation")


class Result:
    def __init__(self, status, out, err, hung, killed):
        # hung: the watchdog stopped it; killed: the stop did not end it either.
        self.status, self.out, self.err, self.hung, self.killed = status, out, err, hung, killed


STOPPED = "Error: Program is stoped"
BEGIN_RE = re.compile(r"^@@begin (\d+)$")
END_RE = re.compile(r"^@@end (\d+) (-?\d+)$")


def batch_driver(exe):
    """program_batch beside the program (a build with the tests), or None."""
    path = os.path.join(os.path.dirname(exe), "program_batch")
    return path if os.access(path, os.X_OK) else None


def prepare_library(cwd):
    """The library folder of a run's folder (the settings name it relative to
    the program's folder), and the copy it is restored from before each program."""
    for folder in (LIBRARY_FOLDER, LIBRARY_FOLDER + ".orig"):
        os.makedirs(os.path.join(cwd, folder), exist_ok=True)
        with open(os.path.join(cwd, folder, LIBRARY_FILE), "w") as f:
            f.write(LIBRARY_TEXT)


def run(exe, text, cwd, timeout, env, limits):
    prepare_library(cwd)
    path = os.path.join(cwd, "p.vdx")
    with open(path, "w") as f:
        f.write(text)
    return run_command([exe, "--run", path], cwd, timeout, env, limits)


def run_command(cmd, cwd, timeout, env, limits):
    """limits: prlimit options (the run's memory limits)."""
    if limits:
        cmd = ["prlimit"] + limits + ["--"] + cmd
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, start_new_session=True)
    hung = killed = False
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        hung = True
        # Stop first, as a user would; then end it.
        try:
            os.killpg(p.pid, signal.SIGINT)
            out, err = p.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            killed = True
            os.killpg(p.pid, signal.SIGKILL)
            out, err = p.communicate()
    return Result(p.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace"), hung, killed)


def split_outputs(res, ids):
    """Each program's lines of a batch run; the last program seen, or None."""
    parts, current = {}, None
    for line in res.out.split("\n"):
        m = MARK_RE.match(line)
        if m and int(m.group(1)) in ids:
            current = int(m.group(1))
            parts[current] = []
        elif current is not None:
            parts[current].append(line)
    return parts, current


ERROR_LINE = "Error: "


def ran_on_after_error(lines):
    """The first error ends the run: output after it (a value shown, a line
    printed) means a statement ran on. Further messages may follow from the
    failing statement itself, as a built-in's call adds its own."""
    for n, line in enumerate(lines):
        if line.startswith(ERROR_LINE):
            rest = [x for x in lines[n + 1:] if x.strip() and not x.startswith((ERROR_LINE, "Warning: "))]
            return "\n".join(lines[n:n + 6]) if rest else None
    return None


MESSAGE_LINE = ("Error: ", "Warning: ")


def matrix_error_finding(status, lines):
    """What is wrong with the run of a matrix-error program (print, the
    statement, print), or None: an error must end the run there, with one
    message, or two when the cell's operator adds its own."""
    messages = [x for x in lines if x.startswith(MESSAGE_LINE)]
    # Warnings of a call that went well (str2func warns for every unknown
    # name) are no error's messages.
    if len(messages) > 2 and any(x.startswith("Error: ") for x in messages):
        return "%d messages for one statement:\n%s" % (len(messages), "\n".join(lines[:8]))
    if any(x.startswith("Error: ") for x in lines):
        if "after" in lines:
            return "ran on after its error:\n" + "\n".join(lines[:8])
        if status != 1:
            return "status %d after an error:\n%s" % (status, "\n".join(lines[:8]))
    return None


def compound_case_finding(lines):
    """What is wrong with the run of a compound-case program, or None: it
    goes on after the case label, writes at most two messages for it, and a
    label that failed leaves its target shown as it was."""
    marks = {}
    for n, line in enumerate(lines):
        if line in ("@@shown", "@@case", "@@after", "@@end"):
            marks.setdefault(line, n)
    if len(marks) < 4:
        return "did not go on after the case label:\n" + "\n".join(lines[:12])
    before = lines[marks["@@shown"] + 1:marks["@@case"]]
    said = lines[marks["@@case"] + 1:marks["@@after"]]
    after = lines[marks["@@after"] + 1:marks["@@end"]]
    messages = [x for x in said if x.startswith(MESSAGE_LINE)]
    if len(messages) > 2:
        return "%d messages for one statement:\n%s" % (len(messages), "\n".join(said[:8]))
    if any(x.startswith("Error: ") for x in messages) and before != after:
        return "a failed statement changed its target:\n--- before\n%s\n--- messages\n%s\n--- after\n%s" % (
            "\n".join(before), "\n".join(said), "\n".join(after))
    return None


def is_fault(res):
    # A program that runs for ever by its own loops is no fault when the
    # watchdog's stop ends it, as Stop ends it in the IDE.
    if res.hung and (res.killed or STOPPED not in res.out):
        return "hang"
    if res.status not in (0, 1, 2):
        return "status %d" % res.status
    m = FAULT_RE.search(res.err)
    if m:
        return "report: " + m.group(0)
    return None


class Runner:
    def __init__(self, args, functions):
        self.a = args
        self.functions = functions
        self.lock = threading.Lock()
        self.findings = []
        self.counts = {"programs": 0, "batches": 0, "compared": 0, "malformed": 0, "errors": 0, "translate": 0,
                       "stopped": 0}
        self.env = dict(os.environ)
        self.env.update({"OPENBLAS_NUM_THREADS": "1", "VELDRA_HEADLESS": "1",
                         "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1:hard_rss_limit_mb=%d:"
                                         "allocator_may_return_null=1" % args.mem_mb,
                         "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"})
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["VELDRA_CONFIG_HOME"] = tempfile.mkdtemp(prefix="veldra-fuzz-conf-")
        # The function library folder, relative: each run's own folder has one.
        os.makedirs(os.path.join(self.env["VELDRA_CONFIG_HOME"], "Brenholt"))
        with open(os.path.join(self.env["VELDRA_CONFIG_HOME"], "Brenholt", "Veldra.conf"), "w") as f:
            f.write("[Settings]\nVer=dword:00000004\n300=sz:%s\n" % LIBRARY_FOLDER)

    def sanitized_limits(self):
        """The sanitizer build reserves its shadow memory and cannot run under an
        address-space limit: its allocator ends it past mem_mb of resident memory,
        and a resident-set limit below that tells the program what it can take."""
        return ["--rss=%d" % ((self.a.mem_mb * 3 // 4) << 20)]

    def note_stopped(self):
        with self.lock:
            self.counts["stopped"] += 1

    def note(self, kind, index, text, detail):
        with self.lock:
            self.findings.append((kind, index, text, detail))
            print("FINDING %s: program %d (seed %d)\n%s--- detail\n%s" % (kind, index, self.a.seed, text,
                                                                          detail[-3000:]), flush=True)

    def batch(self, indices):
        make = program_maker(self.a)
        progs = {i: make(self.a.seed, i, self.functions) for i in indices}
        first = self.run_set(self.a.veldra, progs, indices, self.sanitized_limits(), "")
        for i in indices:
            if i in first and not progs[i][1] and self.a.compound_cases:
                wrong = compound_case_finding(first[i][1])
                if wrong:
                    self.note("compound case", i, progs[i][0], wrong)
            elif i in first and self.a.pointer_calls:
                wrong = pointer_call_finding(first[i][0], first[i][1])
                if wrong:
                    self.note("pointer call", i, progs[i][0], wrong)
            elif i in first and self.a.huge_cases:
                wrong = huge_case_finding(first[i][0], first[i][1])
                if wrong:
                    self.note("huge case label", i, progs[i][0], wrong)
            elif i in first and not progs[i][1]:
                after = ran_on_after_error(first[i][1])
                if after:
                    self.note("ran on after an error", i, progs[i][0], after)
                elif self.a.matrix_errors:
                    wrong = matrix_error_finding(first[i][0], first[i][1])
                    if wrong:
                        self.note("matrix error", i, progs[i][0], wrong)
        compared = 0
        if self.a.compare:
            # The same resident-set limit, so that both builds refuse the same sizes.
            second = self.run_set(self.a.compare, progs, indices,
                                  ["--as=%d" % ((self.a.mem_mb + 2048) << 20)] + self.sanitized_limits(),
                                  " (second build)")
            for i in indices:
                if progs[i][2] or i not in first or i not in second:
                    continue
                compared += 1
                if first[i] != second[i]:
                    self.note("difference", i, progs[i][0],
                              "--- first build (status %d)\n%s\n--- second build (status %d)\n%s"
                              % (first[i][0], "\n".join(first[i][1])[-2000:], second[i][0],
                                 "\n".join(second[i][1])[-2000:]))
        with self.lock:
            self.counts["programs"] += len(indices)
            self.counts["batches"] += 1
            self.counts["compared"] += compared
            self.counts["malformed"] += sum(1 for i in indices if progs[i][1])
            self.counts["errors"] += sum(1 for i in first if first[i][0] == 1)
            self.counts["translate"] += sum(1 for i in first if first[i][0] == 2)

    def run_set(self, exe, progs, indices, limits, which):
        """Runs the programs in batches, each in a folder of its own; gives index -> (status, lines)."""
        cwd = tempfile.mkdtemp(prefix="veldra-fuzz-")
        try:
            driver = batch_driver(exe)
            prepare_library(cwd)
            if driver and not self.a.one_per_run:
                return self.run_files_in(exe, driver, progs, indices, limits, which, cwd)
            return self.run_set_in(exe, progs, indices, limits, which, cwd)
        finally:
            shutil.rmtree(cwd, ignore_errors=True)

    def run_files_in(self, exe, driver, progs, indices, limits, which, cwd):
        """The programs as files of their own, run one after another by one driver
        process (program_batch) until one of them ends the process; that one runs
        alone through the program itself, the rest in a new driver process."""
        paths = {}
        for i in indices:
            paths[i] = os.path.join(cwd, "p%d.vdx" % i)
            with open(paths[i], "w") as f:
                f.write(progs[i][0])
        pending = list(indices)
        results, alone, suspects = {}, [], []
        while pending:
            restore = ["--library", os.path.join(cwd, LIBRARY_FOLDER + ".orig"), os.path.join(cwd, LIBRARY_FOLDER)]
            res = run_command([driver] + restore + [paths[i] for i in pending], cwd,
                              self.a.timeout + 0.5 * len(pending), self.env, limits)
            ended, lines, current = {}, {}, None
            for line in res.out.split("\n"):
                m = BEGIN_RE.match(line)
                if m:
                    current = pending[int(m.group(1))]
                    lines[current] = []
                    continue
                m = END_RE.match(line)
                if m:
                    ended[pending[int(m.group(1))]] = int(m.group(2))
                    current = None
                    continue
                if current is not None:
                    lines[current].append(line)
            for i in ended:
                results[i] = (ended[i], lines[i])
            if res.hung:
                # The watchdog's stop ends the running program and the driver goes
                # on to the next: what a stopped program printed depends on the moment.
                for i in pending:
                    if i in ended and STOPPED in lines[i]:
                        results.pop(i, None)
                        self.note_stopped()
            fault = is_fault(res)
            unfinished = [i for i in pending if i not in ended]
            if not fault and not unfinished:
                break
            if not unfinished:
                # Every program ended, then the process failed (a leak report at its exit).
                suspects.append((pending[-1], "".join(progs[i][0] for i in pending), res))
                break
            culprit = unfinished[0]
            alone.append(culprit)
            results.pop(culprit, None)
            pending = unfinished[1:]
        return self.finish_set(exe, progs, alone, suspects, results, limits, which, cwd)

    def run_set_in(self, exe, progs, indices, limits, which, cwd):
        pending = [i for i in indices if not progs[i][1]]
        alone = [i for i in indices if progs[i][1]]
        suspects = []  # programs that ended a batch with a fault
        results = {}
        while pending:
            text = "".join(MARK % i + "\n" + progs[i][0] + "\nclear;\n" for i in pending)
            res = run(exe, text, cwd, self.a.timeout + 0.5 * len(pending), self.env, limits)
            parts, last = split_outputs(res, set(pending))
            fault = is_fault(res)
            if res.status == 2 and last is None and not fault:
                # The batch did not translate: the program at the reported line runs alone.
                m = re.search(r"at [^\n]*:(\d+)", res.err)
                line = int(m.group(1)) if m else 0
                at, culprit = 1, pending[0]
                for i in pending:
                    n = 1 + progs[i][0].count("\n") + 1
                    if at <= line < at + n:
                        culprit = i
                        break
                    at += n
                pending.remove(culprit)
                alone.append(culprit)
                continue
            for i in pending:
                if i in parts and i != last:
                    results[i] = (0, parts[i])
            if last is None:
                if fault:
                    suspects.append((pending[0], text, res))
                break
            if fault:
                suspects.append((last, text, res))
                alone.append(last)
            elif res.hung:
                self.note_stopped()
            else:
                results[last] = (res.status, parts[last])
            pending = pending[pending.index(last) + 1:]
        return self.finish_set(exe, progs, alone, suspects, results, limits, which, cwd)

    def finish_set(self, exe, progs, alone, suspects, results, limits, which, cwd):
        """Runs each program of `alone` by itself, notes the faults and the batch
        faults no program alone shows, and trims the results' trailing blank lines."""
        for i in alone:
            text = progs[i][0]
            res = run(exe, text, cwd, self.a.timeout, self.env, limits)
            fault = is_fault(res)
            if fault:
                self.note(fault + which, i, text, res.out[-2000:] + "\n--- stderr\n" + res.err)
                suspects = [s for s in suspects if s[0] != i]
                continue
            if res.hung:
                self.note_stopped()
                continue
            results[i] = (res.status, res.out.rstrip("\n").split("\n"))
        for i, text, res in suspects:
            # A fault that the program alone does not show: the batch is the finding.
            self.note(is_fault(res) + which + " (in a batch, from program %d on)" % i, i, text,
                      res.out[-2000:] + "\n--- stderr\n" + res.err)
        for i in results:
            # The lines of a program that ended the run end with the run's own last line.
            while results[i][1] and results[i][1][-1] == "":
                results[i][1].pop()
        return results


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--veldra", required=True, help="the build under test (the sanitizer build)")
    ap.add_argument("--compare", help="a second build whose output must be the same (the release build)")
    ap.add_argument("--help-page", help="Hlp/Veldra.html of the build (default: beside --veldra)")
    ap.add_argument("--count", type=int, default=3000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="index of the first program")
    ap.add_argument("--only", type=int, help="print program N and run it alone")
    ap.add_argument("--batch", type=int, default=40)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=20.0, help="watchdog of one program, in seconds")
    ap.add_argument("--mem-mb", type=int, default=2048, help="memory limit of a run")
    ap.add_argument("--write", help="write the programs into this folder instead of running them")
    ap.add_argument("--matrix-errors", action="store_true",
                    help="programs of one statement between two prints, each putting a matrix with a refused cell "
                         "under a power, quotient, product or matrix function, or at an argument place of a "
                         "built-in: its error must end the run with at most two messages")
    ap.add_argument("--compound-cases", action="store_true",
                    help="programs that set a target, write it with a compound assignment or step as a case label "
                         "and show it before and after: a label that failed must leave it as it was, with at most "
                         "two messages")
    ap.add_argument("--pointer-calls", action="store_true",
                    help="programs that call a built-in of the table with fewer arguments than inputs directly, "
                         "through feval, a pointer and fevam: every form must give what the direct call gives")
    ap.add_argument("--huge-cases", action="store_true",
                    help="programs whose case labels ask for matrices past the limits before the label that "
                         "matches: the blocks and every later statement must run, the status stay 0")
    ap.add_argument("--one-per-run", action="store_true",
                    help="run batches as one program text through veldra --run even where program_batch is built")
    a = ap.parse_args()
    a.veldra = os.path.abspath(a.veldra)
    if a.compare:
        a.compare = os.path.abspath(a.compare)
    page = a.help_page or os.path.join(os.path.dirname(a.veldra), "Hlp", "Veldra.html")
    functions = read_functions(page)
    check_function_names(functions)
    runner = Runner(a, functions)
    make = program_maker(a)
    if a.write:
        os.makedirs(a.write, exist_ok=True)
        for i in range(a.first, a.first + a.count):
            text, _, _ = make(a.seed, i, functions)
            with open(os.path.join(a.write, "p%d.vdx" % i), "w") as f:
                f.write(text)
        return 0
    if a.only is not None:
        cwd = tempfile.mkdtemp(prefix="veldra-fuzz-")
        text, malformed, nondet = make(a.seed, a.only, functions)
        sys.stdout.write(text)
        res = run(a.veldra, text, cwd, a.timeout, runner.env, runner.sanitized_limits())
        print("--- status %d%s\n%s--- stderr\n%s" % (res.status, " (hung)" if res.hung else "", res.out, res.err))
        shutil.rmtree(cwd, ignore_errors=True)
        return 0
    start = time.time()
    batches = [list(range(s, min(s + a.batch, a.first + a.count))) for s in range(a.first, a.first + a.count, a.batch)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for n, _ in enumerate(pool.map(runner.batch, batches)):
            if (n + 1) % 25 == 0:
                print("... %d programs, %d findings, %.0f s" % (runner.counts["programs"], len(runner.findings),
                                                                 time.time() - start), flush=True)
    c = runner.counts
    print("%d programs (seed %d, first %d) in %.0f s: %d ran to an error, %d malformed, %d did not translate, "
          "%d ran until the watchdog stopped them, %d compared with the second build; %d findings"
          % (c["programs"], a.seed, a.first, time.time() - start, c["errors"], c["malformed"], c["translate"],
             c["stopped"], c["compared"], len(runner.findings)))
    shutil.rmtree(runner.env["VELDRA_CONFIG_HOME"], ignore_errors=True)
    return 1 if runner.findings else 0


if __name__ == "__main__":
    sys.exit(main())
