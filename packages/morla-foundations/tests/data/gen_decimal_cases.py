#!/usr/bin/env python3
"""Writes decimal_cases.txt: the expected results of the decimal operations.

Each value is computed exactly (Python's decimal module at 400 digits and
fractions), then brought into the 96-bit decimal by the same rule as the C++
type: an exact result keeps its natural scale (a quotient: the smallest scale
not below the ideal one); anything else is rounded half to even at the largest
scale <= 28 whose coefficient fits in 96 bits; no such scale means failure.

Line format: op|a|b|expected ("ERR" when the operation fails). Run it from any
directory; it writes next to itself.
"""
import decimal
import os
import random
from decimal import Decimal
from fractions import Fraction

decimal.getcontext().prec = 400
decimal.getcontext().Emin = -9999
decimal.getcontext().Emax = 9999

MAX = 2**96 - 1


class D:
    """A decimal of the C++ type: coefficient, scale, sign."""

    def __init__(self, coef, scale, neg):
        assert 0 <= coef <= MAX and 0 <= scale <= 28
        self.coef, self.scale, self.neg = coef, scale, neg

    def frac(self):
        v = Fraction(self.coef, 10**self.scale)
        return -v if self.neg else v

    def text(self):
        digits = str(self.coef).rjust(self.scale + 1, "0")
        if self.scale:
            digits = digits[: -self.scale] + "." + digits[-self.scale :]
        return ("-" if self.neg else "") + digits


def rhe(fr):
    """Round a non-negative fraction half to even."""
    q, r = divmod(fr.numerator, fr.denominator)
    if 2 * r > fr.denominator or (2 * r == fr.denominator and q % 2 == 1):
        q += 1
    return q


def half_up(fr):
    q, r = divmod(fr.numerator, fr.denominator)
    if 2 * r >= fr.denominator:
        q += 1
    return q


def finish(mag, ideal, neg):
    for s in range(max(ideal, 0), 29):
        v = mag * 10**s
        if v.denominator == 1:
            if v.numerator <= MAX:
                return D(v.numerator, s, neg)
            break
    for s in range(28, -1, -1):
        c = rhe(mag * 10**s)
        if c <= MAX:
            return D(c, s, neg)
    return None


def parse(text):
    """Exact parse of the C++ grammar; trailing fraction zeros only go when needed."""
    t = text
    neg = False
    if t[:1] in ("+", "-"):
        neg, t = t[0] == "-", t[1:]
    if t.count(".") > 1:
        return None
    ip, _, fp = t.partition(".")
    if not (ip + fp) or not all(c.isdigit() and c.isascii() for c in ip + fp):
        return None
    sig = fp.rstrip("0")
    if len(sig) > 28:
        return None
    coef = int((ip + sig) or "0")
    if coef > MAX:
        return None
    scale = len(sig)
    while scale < len(fp) and scale < 28 and coef * 10 <= MAX:
        coef *= 10
        scale += 1
    # Cross-check the value with the decimal module.
    assert Fraction(Decimal(text)) == Fraction(coef, 10**scale) * (-1 if neg else 1)
    return D(coef, scale, neg)


def sign_of(fr, zero_neg):
    return fr < 0 if fr != 0 else zero_neg


def add(a, b):
    v = a.frac() + b.frac()
    return finish(abs(v), max(a.scale, b.scale), sign_of(v, a.neg and b.neg))


def neg(a):
    return D(a.coef, a.scale, not a.neg)


def sub(a, b):
    return add(a, neg(b))


def mul(a, b):
    return finish(abs(a.frac() * b.frac()), a.scale + b.scale, a.neg != b.neg)


def div(a, b):
    if b.coef == 0:
        return None
    return finish(abs(a.frac() / b.frac()), max(0, a.scale - b.scale), a.neg != b.neg)


def trunc_frac(fr):
    q = abs(fr.numerator) // fr.denominator
    return q if fr >= 0 else -q


def rem(a, b):
    if b.coef == 0:
        return None
    av, bv = a.frac(), b.frac()
    r = av - bv * trunc_frac(av / bv)
    # Cross-check with the decimal module, whose % truncates as well.
    assert Fraction(Decimal(a.text()) % Decimal(b.text())) == r
    s = max(a.scale, b.scale)
    return D(int(abs(r) * 10**s), s, a.neg)


def div_trunc(a, b):
    if b.coef == 0:
        return None
    q = abs(trunc_frac(a.frac() / b.frac()))
    return D(q, 0, a.neg != b.neg) if q <= MAX else None


def div_floor(a, b):
    if b.coef == 0:
        return None
    v = a.frac() / b.frac()
    q = v.numerator // v.denominator
    return D(abs(q), 0, a.neg != b.neg) if abs(q) <= MAX else None


ONE = D(1, 0, False)


def div_euclid(a, b):
    q, r = div_trunc(a, b), rem(a, b)
    if q is None or r is None:
        return None
    if r.frac() < 0:
        return sub(q, ONE) if b.frac() > 0 else add(q, ONE)
    return q


def rem_euclid(a, b):
    r = rem(a, b)
    if r is None:
        return None
    if r.frac() < 0:
        return add(r, D(b.coef, b.scale, False))
    return r


def powi(a, n):
    if n < 0:
        p = powi(a, -n)
        return None if p is None else div(ONE, p)
    result, base = ONE, a
    while n > 0:
        if n & 1:
            result = mul(result, base)
            if result is None:
                return None
        n >>= 1
        if n == 0:
            break
        base = mul(base, base)
        if base is None:
            return None
    return result


def round_digits(a, d):
    mag = abs(a.frac())
    if d >= 0:
        if d >= a.scale:
            return a
        # The decimal module agrees: quantize with ties away from zero.
        q = Decimal(a.text()).quantize(Decimal(1).scaleb(-d), rounding=decimal.ROUND_HALF_UP)
        c = half_up(mag * 10**d)
        assert Fraction(abs(q)) == Fraction(c, 10**d)
        return D(c, d, a.neg)
    c = half_up(mag / 10**-d) * 10**-d
    return D(c, 0, a.neg) if c <= MAX else None


def floor_(a):
    v = a.frac()
    q = v.numerator // v.denominator
    return D(abs(q), 0, a.neg)


def ceil_(a):
    v = a.frac()
    q = -((-v.numerator) // v.denominator)
    return D(abs(q), 0, a.neg)


def trunc_(a):
    return D(a.coef // 10**a.scale, 0, a.neg)


def fract_(a):
    return D(a.coef % 10**a.scale, a.scale, a.neg)


def from_f64(x):
    exact = Fraction(Decimal(x))  # the decimal module converts floats exactly
    d = finish(abs(exact), 0, x < 0 or (x == 0 and str(x).startswith("-")))
    if d is None:
        return None
    while d.scale > 0 and d.coef % 10 == 0:
        d = D(d.coef // 10, d.scale - 1, d.neg)
    return d


def to_i64(a):
    t = trunc_frac(a.frac())
    return t if -(2**63) <= t < 2**63 else None


def cmp(a, b):
    x, y = a.frac(), b.frac()
    return (x > y) - (x < y)


def out(v):
    return "ERR" if v is None else (v.text() if isinstance(v, D) else str(v))


OPERANDS = [
    "0", "-0", "1", "-1", "1.00", "3", "-7", "0.5", "-2.5", "0.1", "0.3333333333333333333333333333",
    "12.345", "123456789.987654321", "0.0000000000000000000000000001", "-0.0000000000000000000000000005",
    "1.0000000000000000000000000001", "-9223372036854775808", "9223372036854775808",
    "79228162514264337593543950335", "7922816251426433759354395033.5", "0.9999999999999999999999999999",
    "39614081257132168796771975168",
]

PARSE_INPUTS = [
    "0", "-0", "+5", "2.718281828459045", "1.50", ".5", "5.", "-.25", "", "-", "+", ".", "1.2.3",
    "1e5", " 1", "1 ", "--1", "+-1", "0x10", "12a", "00012.3400",
    "79228162514264337593543950335", "79228162514264337593543950336", "-79228162514264337593543950335",
    "79228162514264337593543950335.000", "7922816251426433759354395033.5",
    "7922816251426433759354395033.50", "7.9228162514264337593543950335",
    "7.92281625142643375935439503355", "0.0000000000000000000000000001",
    "0.00000000000000000000000000001", "0.00000000000000000000000000010",
    "1.00000000000000000000000000000000", "1000000000000000000000000000000",
    "0.000000000000000000000000000000000000", "12345678901234567890.123456789",
    "١٢",
]

FLOATS = [
    0.0, -0.0, 1.0, -1.0, 0.5, 0.1, -0.1, 1.5, 2.0**-1074, -(2.0**-1074), 1e-28, 5e-29, 1e-30,
    123456.789, 2.0**53, 2.0**63, 2.0**95, 2.0**96 - 2.0**43, 2.0**96, 1e29, 1e30, 1e300, 3.141592653589793,
    7.922816251426433e28, 0.30000000000000004, 1e-5, 2.5e-10,
]


def main():
    rng = random.Random(20261218)
    ops = [parse(t) for t in OPERANDS]
    assert all(o is not None for o in ops)
    # Random operands with mixed scales and sizes.
    for _ in range(4):
        scale = rng.randint(0, 28)
        coef = rng.randint(0, 10 ** rng.randint(1, 29)) % (MAX + 1)
        ops.append(D(coef, scale, rng.random() < 0.5))
    lines = []
    for t in PARSE_INPUTS:
        lines.append(("parse", t, "", out(parse(t))))
    for a in ops:
        for name, f in (("neg", neg), ("abs", lambda x: D(x.coef, x.scale, False)), ("floor", floor_),
                        ("ceil", ceil_), ("trunc", trunc_), ("fract", fract_), ("to_i64", to_i64)):
            lines.append((name, a.text(), "", out(f(a))))
        lines.append(("to_f64", a.text(), "", repr(float(a.frac()))))
        for d in (0, 1, 2, 5, 28, -1, -2, -28, -29, -40):
            lines.append(("round", a.text(), str(d), out(round_digits(a, d))))
        for n in (0, 1, 2, 3, 7, 30, -1, -2):
            lines.append(("powi", a.text(), str(n), out(powi(a, n))))
        for b in ops:
            for name, f in (("add", add), ("sub", sub), ("mul", mul), ("div", div), ("rem", rem),
                            ("div_trunc", div_trunc), ("div_floor", div_floor), ("div_euclid", div_euclid),
                            ("rem_euclid", rem_euclid), ("cmp", cmp)):
                lines.append((name, a.text(), b.text(), out(f(a, b))))
    for x in FLOATS:
        lines.append(("from_f64", x.hex(), "", out(from_f64(x))))
    for x in ("inf", "-inf", "nan"):
        lines.append(("from_f64", x, "", "ERR"))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "decimal_cases.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("# generated by gen_decimal_cases.py; do not edit\n")
        for line in lines:
            f.write("|".join(line) + "\n")


if __name__ == "__main__":
    main()
