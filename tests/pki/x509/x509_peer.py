#!/usr/bin/env python3
"""One tab-separated line of fields per certificate of a PEM bundle, as Python's cryptography reads them."""
import base64
import datetime
import hashlib
import sys

from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.x509.oid import ExtensionOID, NameOID


def b64(b):
    return base64.b64encode(b).decode() if b else "-"


def ext(cert, oid):
    try:
        return cert.extensions.get_extension_for_oid(oid).value
    except x509.ExtensionNotFound:
        return None


def cn(name):
    values = name.get_attributes_for_oid(NameOID.COMMON_NAME)
    return values[0].value if values else ""


def utc_seconds(cert, field):
    # Newer cryptography names the aware times *_utc; Debian's gives naive UTC ones.
    aware = getattr(cert, field + "_utc", None)
    when = aware if aware is not None else getattr(cert, field).replace(tzinfo=datetime.timezone.utc)
    return str(int(when.timestamp()))


def certificates(data):
    # One PEM block at a time: Debian's cryptography has no bundle loader.
    end = b"-----END CERTIFICATE-----"
    for block in data.split(end)[:-1]:
        start = block.find(b"-----BEGIN CERTIFICATE-----")
        if start >= 0:
            yield x509.load_pem_x509_certificate(block[start:] + end + b"\n")


data = open(sys.argv[1], "rb").read()
for cert in certificates(data):
    n = cert.serial_number
    serial = n.to_bytes((n.bit_length() + 8) // 8, "big", signed=True).hex().upper()
    ski = ext(cert, ExtensionOID.SUBJECT_KEY_IDENTIFIER)
    aki = ext(cert, ExtensionOID.AUTHORITY_KEY_IDENTIFIER)
    spki = cert.public_key().public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    print("\t".join([
        serial,
        hashlib.sha1(cert.public_bytes(serialization.Encoding.DER)).hexdigest().upper(),
        utc_seconds(cert, "not_valid_before"),
        utc_seconds(cert, "not_valid_after"),
        b64(ski.digest if ski else None),
        b64(aki.key_identifier if aki else None),
        cn(cert.subject), cn(cert.issuer),
        base64.b64encode(hashlib.sha256(spki).digest()).decode(),
    ]))
