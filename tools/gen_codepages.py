#!/usr/bin/python3
"""Writes platform/codepages/CodePageData.cpp: the stored mapping list of
every code page the library converts with its own tables. The platform's
Win32 conversions read the same lists, so they live beneath both.

Mappings come from Python's codecs, or from glibc's iconv (through ctypes)
for pages Python lacks, or from ICU's uconv for the one page neither knows
(20838), with the Windows deviations the library documents:
28591 carries the list of 1252; 28592..28596, 28598 and 28599 also map 0x80
to U+20AC, and so does 936 (Python's GBK lacks it); 20127 holds only the best-fit U+00A0 -> 0x20, which the multi-byte
lists carry too; 932 and 51932 map U+00A5 to 0x5C from UTF-16; the lists of
ISO 6937 (20269) and T.61 (20261) carry each accent + letter pair that iconv
reads as one character as a two-byte code.

Each list is stored as "x" followed by the base64 of the list: plain, since
the platform layer, which reads them too, sits below the decompressor (the
library's loader also reads the compressed "c" form). The list itself is
byte 0 "a" (ASCII identity) or
"x", byte 1 "u" (delta list) or "d" (difference list), then the entries.

Record order makes "first entry found wins" give the source's behaviour in
both directions: round-trip pairs first, then bytes that decode to a character
whose preferred encoding is elsewhere, then encode-only (best-fit) pairs.
"""
import base64
import codecs
import ctypes
import os
import struct
import subprocess
import sys

SINGLE_IDENTITY = [437, 708, 720, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864,
                   865, 866, 869, 874] + list(range(1250, 1259)) + [
                   10000, 10004, 10005, 10006, 10007, 10010, 10017, 10029, 10079, 10081, 10082,
                   20127, 20261, 20269, 20866, 21866] + list(range(28591, 28600)) + [
                   28600, 28601, 28603, 28605, 38598]
SINGLE_PLAIN = [37, 500, 870, 875, 1026, 1047] + list(range(1140, 1150)) + [
                10021, 20105, 20106, 20107, 20108, 20273, 20277, 20278, 20280, 20284, 20285,
                20290, 20297, 20420, 20423, 20424, 20838, 20871, 20880, 20905, 20924, 21025]
MULTI = [932, 936, 949, 950, 1361, 51932, 51949]
# Pages whose non-spacing accent byte (0xC1..0xCF) and the letter after it
# make one precomposed character: their lists carry the pairs as two-byte codes.
COMBINING = [20261, 20269]

PY = {437: 'cp437', 720: 'cp720', 737: 'cp737', 775: 'cp775', 850: 'cp850', 852: 'cp852',
      855: 'cp855', 857: 'cp857', 858: 'cp858', 860: 'cp860', 861: 'cp861', 862: 'cp862',
      863: 'cp863', 864: 'cp864', 865: 'cp865', 866: 'cp866', 869: 'cp869', 874: 'cp874',
      10000: 'mac_roman', 10004: 'mac_arabic', 10006: 'mac_greek', 10007: 'mac_cyrillic',
      10010: 'mac_romanian', 10029: 'mac_latin2', 10079: 'mac_iceland', 10081: 'mac_turkish',
      10082: 'mac_croatian', 20866: 'koi8_r', 21866: 'koi8_u', 28600: 'iso8859_10',
      28601: 'iso8859_11', 28603: 'iso8859_13', 28605: 'iso8859_15', 38598: 'iso8859_8',
      37: 'cp037', 500: 'cp500', 875: 'cp875', 1026: 'cp1026', 1140: 'cp1140', 20273: 'cp273',
      932: 'cp932', 936: 'gbk', 949: 'cp949', 950: 'cp950', 1361: 'johab', 51932: 'euc_jp',
      51949: 'euc_kr'}
PY.update({cp: 'cp%d' % cp for cp in range(1250, 1259)})
PY.update({cp: 'iso8859_%d' % (cp - 28590) for cp in range(28592, 28600)})
ICONV = {708: 'ASMO-708', 10017: 'MAC-UK', 20261: 'T.61-8BIT', 20269: 'ISO_6937',
         870: 'IBM870', 1047: 'IBM1047', 20105: 'ISO_646.IRV:1991', 20106: 'DIN_66003',
         20107: 'SEN_850200_B', 20108: 'NS_4551-1', 20277: 'IBM277', 20278: 'IBM278',
         20280: 'IBM280', 20284: 'IBM284', 20285: 'IBM285', 20290: 'IBM290', 20297: 'IBM297',
         20420: 'IBM420', 20423: 'IBM423', 20424: 'IBM424', 20871: 'IBM871', 20880: 'IBM880',
         20905: 'IBM905', 21025: 'IBM1025'}
ICONV.update({cp: 'IBM%d' % cp for cp in range(1141, 1150)})
UCONV = {20838: 'ibm-838'}
EURO_AT_80 = [28592, 28593, 28594, 28595, 28596, 28598, 28599]


class Iconv:
    """Single conversions through glibc's iconv."""
    libc = ctypes.CDLL('libc.so.6', use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t)]

    def __init__(self, frm, to):
        self.cd = self.libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise LookupError(frm)

    def run(self, data):
        self.libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        pin, pout = ctypes.c_char_p(ctypes.addressof(inbuf)), ctypes.c_char_p(ctypes.addressof(out))
        nin, nout = ctypes.c_size_t(len(data)), ctypes.c_size_t(64)
        r = self.libc.iconv(self.cd, ctypes.byref(pin), ctypes.byref(nin), ctypes.byref(pout),
                            ctypes.byref(nout))
        if r == ctypes.c_size_t(-1).value or nin.value:
            return None
        return out.raw[:64 - nout.value]


class Uconv:
    """A single-byte page through ICU's uconv, read whole in two runs."""

    def __init__(self, name):
        def run(args, data):
            return subprocess.run(['uconv'] + args, input=data, stdout=subprocess.PIPE, check=True).stdout
        raw = run(['-f', name, '-t', 'UTF-32LE', '--from-callback', 'substitute'], bytes(range(256)))
        units = struct.unpack('<256I', raw)
        self.to_u = {bytes([b]): chr(u) for b, u in enumerate(units) if u != 0xFFFD}
        chars = ''.join(self.to_u.values())
        enc = run(['-f', 'UTF-32LE', '-t', name, '--to-callback', 'substitute'], chars.encode('utf-32-le'))
        assert len(enc) == len(chars)
        sub = run(['-f', 'UTF-32LE', '-t', name], '\x1a'.encode('utf-32-le'))
        # The substitution byte stands for a character the page lacks, unless
        # it is the page's own SUB.
        self.from_u = {c: bytes([e]) for c, e in zip(chars, enc) if bytes([e]) != sub or c == '\x1a'}


class Source:
    """decode(bytes) -> str or None; encode(str) -> bytes or None."""

    def __init__(self, cp):
        if cp in UCONV:
            table = Uconv(UCONV[cp])
            self.decode = table.to_u.get
            self.encode = table.from_u.get
        elif cp in PY:
            name = PY[cp]
            self.decode = lambda b: self._try(lambda: b.decode(name))
            self.encode = lambda s: self._try(lambda: s.encode(name))
        else:
            to_u = Iconv(ICONV[cp], 'UTF-16LE')
            from_u = Iconv('UTF-16LE', ICONV[cp])
            self.decode = lambda b: self._utf16(to_u.run(b))
            self.encode = lambda s: from_u.run(s.encode('utf-16-le'))

    @staticmethod
    def _try(fn):
        try:
            return fn()
        except (UnicodeDecodeError, UnicodeEncodeError):
            return None

    @staticmethod
    def _utf16(raw):
        return None if raw is None else raw.decode('utf-16-le')


def available(cp):
    return cp in PY or cp in ICONV or cp in UCONV


def single_unit(text):
    if text is None or len(text) != 1 or ord(text) > 0xFFFF:
        return None
    return ord(text)


def single_byte_pairs(cp, identity):
    """(byte, unit) records in priority order."""
    if cp == 20127:
        return [(0x20, 0xA0)]
    src = Source(1252 if cp == 28591 else cp)
    low = 0x80 if identity else 0x01
    decoded = {}
    for b in range(low, 256):
        u = single_unit(src.decode(bytes([b])))
        if u is not None and u != 0:
            decoded[b] = u
    # Windows reads 0x80 as the euro sign in these pages; U+0080 still writes 0x80.
    control80 = cp in EURO_AT_80 and decoded.get(0x80) == 0x80
    if cp in EURO_AT_80:
        decoded[0x80] = 0x20AC
    round_trip, decode_only = [], []
    for b, u in sorted(decoded.items()):
        enc = src.encode(chr(u))
        preferred = enc == bytes([b]) or (cp in EURO_AT_80 and b == 0x80)
        (round_trip if preferred or enc is None else decode_only).append((b, u))
    return round_trip + decode_only + ([(0x80, 0x80)] if control80 else [])


def multi_byte_pairs(cp):
    """(single records, double records) of a multi-byte page."""
    src = Source(cp)
    singles = {}
    for b in range(0x80, 256):
        u = single_unit(src.decode(bytes([b])))
        if u is not None:
            singles[b] = u
    leads = [lead for lead in range(0x81, 0xFF) if lead not in singles or cp == 51932]
    doubles = decoded_doubles(src, leads, range(0x21, 0xFF))
    if cp == 51932:
        # EUC-JP's 8E xx half-width katakana are two bytes, not single ones.
        singles = {}
    if cp == 936:
        # Windows reads 0x80 as the euro sign in 936; Python's GBK does not.
        singles[0x80] = 0x20AC
    s_rt, s_dec, d_rt, d_dec = [], [], [], []
    for b, u in sorted(singles.items()):
        (s_rt if src.encode(chr(u)) in (bytes([b]), None) else s_dec).append((b, u))
    for c, u in sorted(doubles.items()):
        enc = preferred_code(cp, src, u, doubles)
        (d_rt if enc in (bytes([c >> 8, c & 0xFF]), None) else d_dec).append((c, u))
    best = [(0x20, 0xA0)]
    if cp in (932, 51932):
        best.append((0x5C, 0xA5))
    return s_rt + s_dec + best, d_rt + d_dec


def decoded_doubles(src, leads, trails):
    """{code: unit} of the two-byte codes that decode to one character."""
    doubles = {}
    for lead in leads:
        for trail in trails:
            u = single_unit(src.decode(bytes([lead, trail])))
            if u is not None:
                doubles[(lead << 8) | trail] = u
    return doubles


def accent_pairs(cp):
    """(code, unit) records of the accent + letter pairs, round trips first."""
    src = Source(cp)
    doubles = decoded_doubles(src, range(0xC1, 0xD0), range(0x20, 0x100))
    round_trip, decode_only = [], []
    for c, u in sorted(doubles.items()):
        (round_trip if src.encode(chr(u)) in (bytes([c >> 8, c & 0xFF]), None) else decode_only).append((c, u))
    return round_trip + decode_only


def preferred_code(cp, src, unit, doubles):
    """The code Windows writes for unit. Windows never writes the
    NEC-selected IBM extensions ED40..EEFC of 932; it writes the IBM
    extension FA40..FC4B that stands for the same character."""
    enc = src.encode(chr(unit))
    if cp == 932 and enc is not None and len(enc) == 2 and 0xED40 <= (enc[0] << 8 | enc[1]) <= 0xEEFC:
        for code in range(0xFA40, 0xFC4C):
            if doubles.get(code) == unit:
                return bytes([code >> 8, code & 0xFF])
    return enc


def delta_list(identity, singles, doubles):
    out = bytearray(b'a' if identity else b'x')
    out += b'u'
    rb = ru = 0
    for b, u in singles:
        db = (b - rb) & 0xFF
        if db == 0:
            sys.exit('repeated byte in single-byte part')
        out += struct.pack('<BH', db, (u - ru) & 0xFFFF)
        rb, ru = b, u
    out += b'\0'
    rc = ru = 0
    for c, u in doubles:
        dc = (c - rc) & 0xFFFF
        if dc == 0:
            sys.exit('repeated code in double-byte part')
        out += struct.pack('<HH', dc, (u - ru) & 0xFFFF)
        rc, ru = c, u
    out += b'\0\0'
    return bytes(out)


def ibm_extension_table():
    """Shift-JIS code of each cell of the JIS rows 0x79..0x7C (NEC-selected
    IBM extensions), as cp932 encodes the character the cell holds."""
    src = Source(932)
    doubles = decoded_doubles(src, range(0xFA, 0xFD), range(0x40, 0xFD))
    codes = bytearray()
    for row in range(0x79, 0x7D):
        for cell in range(0x21, 0x7F):
            s1 = ((row + 1) >> 1) + (0x70 if row < 0x5F else 0xB0)
            s2 = cell + ((0x1F if cell < 0x60 else 0x20) if row & 1 else 0x7E)
            try:
                unit = ord(bytes([s1 & 0xFF, s2 & 0xFF]).decode('cp932'))
                code = preferred_code(932, src, unit, doubles)
            except UnicodeError:
                code = b'\0\0'
            codes += code if len(code) == 2 else b'\0\0'
    return bytes(codes)


def stored(data):
    return 'x' + base64.b64encode(data).decode()


def literal(name, text):
    pieces = [text[i:i + 96] for i in range(0, len(text), 96)] or ['']
    body = '\n'.join('    "%s"' % p for p in pieces)
    return 'const char %s[] =\n%s;\n' % (name, body)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    entries, missing, body = [], [], []
    for cp in SINGLE_IDENTITY + SINGLE_PLAIN:
        source_cp = 1252 if cp == 28591 else cp
        if cp != 20127 and not available(source_cp):
            missing.append(cp)
            continue
        identity = cp in SINGLE_IDENTITY
        data = delta_list(identity, single_byte_pairs(cp, identity), accent_pairs(cp) if cp in COMBINING else [])
        body.append(literal('kPage%d' % cp, stored(data)))
        entries.append(cp)
    for cp in MULTI:
        singles, doubles = multi_byte_pairs(cp)
        body.append(literal('kPage%d' % cp, stored(delta_list(True, singles, doubles))))
        entries.append(cp)
    # No faithful source of Mac Japanese is at hand: its difference list is
    # empty, so 10001 converts as 932.
    body.append(literal('kMacJapaneseDiff', stored(b'xd\0\0\0\0\0')))
    body.append(literal('kIbmExtension', base64.b64encode(ibm_extension_table()).decode()))
    table = ',\n'.join('    {%d, kPage%d}' % (cp, cp) for cp in sorted(entries))
    path = os.path.join(root, 'platform', 'codepages', 'CodePageData.cpp')
    with open(path, 'w') as f:
        f.write('// Generated by tools/gen_codepages.py; do not edit.\n')
        f.write('// Pages without a faithful source here: %s.\n' % ', '.join(map(str, missing)))
        f.write('#include "platform/codepages/CodePageData.h"\n\nnamespace codepagedata {\nnamespace {\n\n')
        f.write('\n'.join(body))
        f.write('\n} // namespace\n\nconst StoredPage kStoredPages[] = {\n%s,\n};\n' % table)
        f.write('const size_t kNumStoredPages = sizeof(kStoredPages) / sizeof(kStoredPages[0]);\n')
        f.write('const char *const kMacJapaneseDifferences = kMacJapaneseDiff;\n')
        f.write('const char *const kIbmExtensionBase64 = kIbmExtension;\n\n} // namespace codepagedata\n')
    print('stored %d pages; missing %s' % (len(entries), missing))


if __name__ == '__main__':
    main()
