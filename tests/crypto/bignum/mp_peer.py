"""Checks big-integer results against Python's integers. Each input line is
'op operands... result' with signed hexadecimal numbers; prints the lines that
disagree and 'ok' at the end when there were none."""
import sys

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/"


def num(text):
    return -int(text[1:], 16) if text.startswith("-") else int(text, 16)


def radix_text(v, radix):
    if v == 0:
        return "0"
    sign, v, out = "-" if v < 0 else "", abs(v), ""
    while v:
        out = DIGITS[v % radix] + out
        v //= radix
    return sign + out


def tdiv(a, b):
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


def expected(op, args):
    a = args[0]
    if op == "add": return [a + args[1]]
    if op == "sub": return [a - args[1]]
    if op == "mul": return [a * args[1]]
    if op == "div":
        q = tdiv(a, args[1])
        return [q, a - q * args[1]]
    if op == "mod": return [a % args[1]]
    if op == "pow": return [pow(a, args[1], args[2])]
    if op == "inv": return [pow(a, -1, args[1])]
    if op == "gcd":
        import math
        return [math.gcd(a, args[1])]
    raise ValueError(op)


bad = 0
for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "radix":
        radix, value, text = int(parts[1]), num(parts[2]), parts[3]
        if radix_text(value, radix) != text:
            bad += 1
            print("mismatch", line.strip())
        continue
    op, nargs = parts[0], {"pow": 3}.get(parts[0], 2)
    args = [num(p) for p in parts[1:1 + nargs]]
    got = [num(p) for p in parts[1 + nargs:]]
    if expected(op, args) != got:
        bad += 1
        print("mismatch", line.strip()[:300])
print("ok" if bad == 0 else "failed %d" % bad)
