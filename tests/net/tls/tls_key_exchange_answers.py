#!/usr/bin/env python3
"""Key-exchange answers for TlsKeyExchangeTest.cpp, from python3-cryptography:
an RSA-2048 and an EC P-256 server certificate with their keys, ServerKeyExchange
signatures over fixed parameters (TLS 1.0 MD5+SHA-1 and TLS 1.2 forms), RSA
encrypted pre-master secrets good and bad, and ECDH shared secrets on P-256,
P-384 and P-521. Randoms are pattern(32, 1) for the client and pattern(32, 101)
for the server. Writes TlsKeyExchangeAnswers.h beside this script."""
import datetime
import hashlib
import os
from cryptography import x509
from cryptography.x509.oid import NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa


def pattern(n, start):
    return bytes((start + 7 * i) & 0xFF for i in range(n))


CR, SR = pattern(32, 1), pattern(32, 101)
DER = serialization.Encoding.DER


def cert_for(key):
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'localhost')])
    return (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(1000)
            .not_valid_before(datetime.datetime(2020, 1, 1))
            .not_valid_after(datetime.datetime(2049, 12, 31))
            .sign(key, hashes.SHA256()))


def pkcs8(key):
    return key.private_bytes(DER, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())


rsa_key = rsa.generate_private_key(65537, 2048)
ec_key = ec.generate_private_key(ec.SECP256R1())
ephemeral = ec.generate_private_key(ec.SECP256R1()).public_key().public_bytes(
    serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
PARAMS = bytes([3, 0, 23, len(ephemeral)]) + ephemeral
SIGNED = CR + SR + PARAMS


def rsa_raw_sign(key, data):
    """PKCS #1 v1.5 type 1 over the bytes as they are (the TLS 1.0 form)."""
    k = (key.key_size + 7) // 8
    block = b'\x00\x01' + b'\xff' * (k - 3 - len(data)) + b'\x00' + data
    n = key.private_numbers()
    return pow(int.from_bytes(block, 'big'), n.d, n.public_numbers.n).to_bytes(k, 'big')


def rsa_raw_encrypt(key, block):
    n = key.public_key().public_numbers()
    return pow(int.from_bytes(block, 'big'), n.e, n.n).to_bytes(len(block), 'big')


md5sha1 = hashlib.md5(SIGNED).digest() + hashlib.sha1(SIGNED).digest()
# (name, minor version, hash byte, signature byte, certificate, signature)
SIGS = [
    ('rsa_tls10', 1, 0, 0, 'rsa', rsa_raw_sign(rsa_key, md5sha1)),
    ('rsa_tls12_sha256', 3, 4, 1, 'rsa', rsa_key.sign(SIGNED, padding.PKCS1v15(), hashes.SHA256())),
    ('rsa_tls12_sha384', 3, 5, 1, 'rsa', rsa_key.sign(SIGNED, padding.PKCS1v15(), hashes.SHA384())),
    ('rsa_tls12_sha1', 3, 2, 1, 'rsa', rsa_key.sign(SIGNED, padding.PKCS1v15(), hashes.SHA1())),
    ('ecdsa_tls10_sha1', 1, 0, 0, 'ec', ec_key.sign(SIGNED, ec.ECDSA(hashes.SHA1()))),
    ('ecdsa_tls12_sha256', 3, 4, 3, 'ec', ec_key.sign(SIGNED, ec.ECDSA(hashes.SHA256()))),
    ('ecdsa_tls12_sha1', 3, 2, 3, 'ec', ec_key.sign(SIGNED, ec.ECDSA(hashes.SHA1()))),
]
MD5_SIG = rsa_key.sign(SIGNED, padding.PKCS1v15(), hashes.MD5())

PRE = bytes([3, 3]) + pattern(46, 9)
k = 256
# (name, ciphertext, whether it decrypts to PRE)
CIPHERS = [
    ('good', rsa_key.public_key().encrypt(PRE, padding.PKCS1v15()), True),
    ('short_message', rsa_key.public_key().encrypt(PRE[:47], padding.PKCS1v15()), False),
    ('long_message', rsa_key.public_key().encrypt(PRE + b'\x01', padding.PKCS1v15()), False),
    ('no_separator', rsa_raw_encrypt(rsa_key, b'\x00\x02' + b'\x55' * (k - 2)), False),
    ('type_one', rsa_raw_encrypt(rsa_key, b'\x00\x01' + b'\xff' * (k - 51) + b'\x00' + PRE), False),
    ('short_padding', rsa_raw_encrypt(rsa_key, b'\x00\x02' + b'\x55' * 5 + b'\x00' + b'\x66' * (k - 56) + PRE[:48])[:k],
     False),
]

ECDH = []
for name, curve in (('secp256r1', ec.SECP256R1()), ('secp384r1', ec.SECP384R1()), ('secp521r1', ec.SECP521R1())):
    server = ec.generate_private_key(curve)
    client = ec.generate_private_key(curve)
    size = (curve.key_size + 7) // 8
    scalar = server.private_numbers().private_value.to_bytes(size, 'big')
    point = client.public_key().public_bytes(serialization.Encoding.X962,
                                             serialization.PublicFormat.UncompressedPoint)
    ECDH.append((name, scalar, point, server.exchange(ec.ECDH(), client.public_key())))


def hx(b):
    return '"' + b.hex() + '"'


out = ['// Made by tls_key_exchange_answers.py (python3-cryptography); do not edit.', '#pragma once', '',
       'namespace kxanswers {', '']
out.append('inline const char *kRsaCert = ' + hx(cert_for(rsa_key).public_bytes(DER)) + ';')
out.append('inline const char *kRsaKey = ' + hx(pkcs8(rsa_key)) + ';')
out.append('inline const char *kEcCert = ' + hx(cert_for(ec_key).public_bytes(DER)) + ';')
out.append('inline const char *kEcKey = ' + hx(pkcs8(ec_key)) + ';')
out.append('inline const char *kParams = ' + hx(PARAMS) + ';')
out.append('inline const char *kMd5Sig = ' + hx(MD5_SIG) + ';')
out.append('inline const char *kPreMaster = ' + hx(PRE) + ';')
out.append('')
out.append('struct SigRow { const char *name; int minor; int hashAlg; int sigAlg; bool ec; const char *sig; };')
out.append('inline const SigRow kSigs[] = {')
for name, minor, h, s, cert, sig in SIGS:
    out.append(f'    {{"{name}", {minor}, {h}, {s}, {"true" if cert == "ec" else "false"}, {hx(sig)}}},')
out.append('};')
out.append('struct CipherRow { const char *name; const char *cipher; bool good; };')
out.append('inline const CipherRow kCiphers[] = {')
for name, c, good in CIPHERS:
    out.append(f'    {{"{name}", {hx(c)}, {"true" if good else "false"}}},')
out.append('};')
out.append('struct EcdhRow { const char *curve; const char *scalar; const char *point; const char *secret; };')
out.append('inline const EcdhRow kEcdh[] = {')
for name, scalar, point, secret in ECDH:
    out.append(f'    {{"{name}", {hx(scalar)}, {hx(point)}, {hx(secret)}}},')
out.append('};')
out.append('')
out.append('} // namespace kxanswers')
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'TlsKeyExchangeAnswers.h'), 'w') as f:
    f.write('\n'.join(out) + '\n')
