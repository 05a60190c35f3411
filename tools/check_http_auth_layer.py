#!/usr/bin/env python3
"""lib/http/auth/ is called by the socket layer's proxy client and by the HTTP
engine, so it stands only on core, os, text, crypto and platform/: fails when
one of its files includes a header of any other library folder."""
import pathlib
import re
import sys

ALLOWED = ("core/", "os/", "text/", "crypto/", "http/auth/", "platform/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    bad = []
    for path in sorted((root / "lib/http/auth").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and not match.group(1).startswith(ALLOWED):
                bad.append(f"{path.relative_to(root)}:{number}: includes {match.group(1)}")
    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
