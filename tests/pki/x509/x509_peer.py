#!/usr/bin/env python3
"""One tab-separated line of fields per certificate of a PEM bundle, as Python's cryptography reads them."""
import base64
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


data = open(sys.argv[1], "rb").read()
for cert in x509.load_pem_x509_certificates(data):
    n = cert.serial_number
    serial = n.to_bytes((n.bit_length() + 8) // 8, "big", signed=True).hex().upper()
    ski = ext(cert, ExtensionOID.SUBJECT_KEY_IDENTIFIER)
    aki = ext(cert, ExtensionOID.AUTHORITY_KEY_IDENTIFIER)
    spki = cert.public_key().public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    print("\t".join([
        serial,
        hashlib.sha1(cert.public_bytes(serialization.Encoding.DER)).hexdigest().upper(),
        str(int(cert.not_valid_before_utc.timestamp())),
        str(int(cert.not_valid_after_utc.timestamp())),
        b64(ski.digest if ski else None),
        b64(aki.key_identifier if aki else None),
        cn(cert.subject), cn(cert.issuer),
        base64.b64encode(hashlib.sha256(spki).digest()).decode(),
    ]))
