"""Peer side of the ASN.1 tests.
  ber: prints 'BER DER' hex pairs of values made by pyasn1 (indefinite
       lengths, constructed OCTET STRINGs in chunks of 7 bytes).
  strict FILE: parses the DER with asn1crypto in strict mode and prints 'ok'
       when re-encoding gives the same bytes (minimal lengths and INTEGERs,
       SET OF order)."""
import sys

from pyasn1.codec.ber import encoder as ber
from pyasn1.codec.der import encoder as der
from pyasn1.type import char, univ


def values():
    seq = univ.Sequence()
    seq.setComponentByPosition(0, univ.Integer(-129))
    seq.setComponentByPosition(1, univ.OctetString(b"x" * 100))
    seq.setComponentByPosition(2, univ.ObjectIdentifier("1.2.840.113549.1.1.11"))
    seq.setComponentByPosition(3, univ.Boolean(True))
    seq.setComponentByPosition(4, univ.Null(""))
    seq.setComponentByPosition(5, univ.Integer(2 ** 2048 - 1))
    seq.setComponentByPosition(6, char.UTF8String("caf\u00e9 \U0001F600"))
    inner = univ.Sequence()
    inner.setComponentByPosition(0, univ.OctetString(bytes(range(256)) * 3))
    inner.setComponentByPosition(1, char.PrintableString("Example CA"))
    seq.setComponentByPosition(7, inner)
    yield seq
    s = univ.SetOf(componentType=univ.OctetString())
    for i, v in enumerate([b"\x02", b"\x01\x00", b"\x01", b"zz" * 80]):
        s.setComponentByPosition(i, univ.OctetString(v))
    yield s


def indefinite(v):
    """BER with indefinite lengths; only OCTET STRINGs are chunked (the item
    model joins chunks of OCTET STRINGs alone)."""
    if isinstance(v, (univ.Sequence, univ.SetOf)):
        head = b"\x30\x80" if isinstance(v, univ.Sequence) else b"\x31\x80"
        return head + b"".join(indefinite(v[i]) for i in range(len(v))) + b"\x00\x00"
    if isinstance(v, univ.OctetString) and not isinstance(v, char.AbstractCharacterString):
        return ber.encode(v, defMode=False, maxChunkSize=7)
    return ber.encode(v)


if sys.argv[1] == "ber":
    for v in values():
        print(indefinite(v).hex(), der.encode(v).hex())
elif sys.argv[1] == "strict":
    from asn1crypto import parser

    def canonical(data):
        """Re-emits every level with asn1crypto's minimal lengths; INTEGERs
        must be minimal and SET members in ascending order."""
        out, pos = b"", 0
        while pos < len(data):
            cls, method, tag, header, contents, trailer = parser.parse(data[pos:], strict=False)[:6]
            size = len(header) + len(contents) + len(trailer)
            if trailer:
                raise ValueError("indefinite length")
            if method == 1:
                inner = canonical(contents)
                if cls == 0 and tag == 17:
                    members, p2 = [], 0
                    while p2 < len(inner):
                        h = parser.parse(inner[p2:])
                        n = len(h[3]) + len(h[4])
                        members.append(inner[p2:p2 + n])
                        p2 += n
                    if members != sorted(members):
                        raise ValueError("SET OF not sorted")
                contents = inner
            elif cls == 0 and tag == 2 and len(contents) > 1:
                if (contents[0] == 0 and contents[1] < 0x80) or (contents[0] == 0xFF and contents[1] >= 0x80):
                    raise ValueError("INTEGER not minimal")
            out += parser.emit(cls, method, tag, contents)
            pos += size
        return out

    data = open(sys.argv[2], "rb").read()
    try:
        print("ok" if canonical(data) == data else "not DER")
    except ValueError as e:
        print(e)
