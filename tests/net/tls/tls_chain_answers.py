#!/usr/bin/env python3
"""Certificate chains for TlsCertVerifierTest.cpp, from python3-cryptography,
all EC P-256: a root, an intermediate limited to path length 0 and leaves for
every case of the verification table (good, expired, not yet valid, client
only, CN only, below a non-CA issuer, past a path length, under a root of the
same name but another key, self-signed, MD5-free issuer loop). Writes
TlsChainAnswers.h beside this script."""
import datetime
import ipaddress
import os
from cryptography import x509
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

D = datetime.datetime
OK_FROM, OK_TO = D(2020, 1, 1), D(2049, 12, 31)


def key():
    return ec.generate_private_key(ec.SECP256R1())


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make(subject, subject_key, issuer, issuer_key, ca=False, path_len=None, sans=None, eku=None,
         not_before=OK_FROM, not_after=OK_TO, key_cert_sign=True):
    b = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(name(issuer))
         .public_key(subject_key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(not_before).not_valid_after(not_after))
    b = b.add_extension(x509.BasicConstraints(ca=ca, path_length=path_len if ca else None), critical=True)
    if ca:
        b = b.add_extension(x509.KeyUsage(True, False, False, False, False, key_cert_sign, True, False, False),
                            critical=True)
    if sans is not None:
        b = b.add_extension(x509.SubjectAlternativeName(sans), critical=False)
    if eku is not None:
        b = b.add_extension(x509.ExtendedKeyUsage(eku), critical=False)
    return b.sign(issuer_key, hashes.SHA256())


SERVER = [ExtendedKeyUsageOID.SERVER_AUTH]
SANS = [x509.DNSName('localhost'), x509.DNSName('*.a.test'), x509.DNSName('10.0.0.1'),
        x509.IPAddress(ipaddress.ip_address('127.0.0.1')), x509.IPAddress(ipaddress.ip_address('::1'))]

root_k, inter_k, leaf_k = key(), key(), key()
root = make('Test Root', root_k, 'Test Root', root_k, ca=True)
inter = make('Test Inter', inter_k, 'Test Root', root_k, ca=True, path_len=0)
certs = {
    'root': root,
    'inter': inter,
    'leaf': make('localhost', leaf_k, 'Test Inter', inter_k, sans=SANS, eku=SERVER),
    'expired': make('localhost', leaf_k, 'Test Inter', inter_k, sans=SANS, not_after=D(2021, 1, 1)),
    'future': make('localhost', leaf_k, 'Test Inter', inter_k, sans=SANS, not_before=D(2048, 1, 1)),
    'client_only': make('localhost', leaf_k, 'Test Inter', inter_k, sans=SANS,
                        eku=[ExtendedKeyUsageOID.CLIENT_AUTH]),
    'cn_only': make('cn.test', leaf_k, 'Test Inter', inter_k),
    'self_signed': make('localhost', leaf_k, 'localhost', leaf_k, sans=SANS),
}
# An issuer without the CA mark.
noca_k = key()
certs['inter_noca'] = make('Not A CA', noca_k, 'Test Root', root_k)
certs['below_noca'] = make('localhost', leaf_k, 'Not A CA', noca_k, sans=SANS)
# A CA that may not sign certificates.
nosign_k = key()
certs['inter_nosign'] = make('No Cert Sign', nosign_k, 'Test Root', root_k, ca=True, key_cert_sign=False)
certs['below_nosign'] = make('localhost', leaf_k, 'No Cert Sign', nosign_k, sans=SANS)
# Test Inter allows no intermediate below it.
sub_k = key()
certs['sub_inter'] = make('Sub Inter', sub_k, 'Test Inter', inter_k, ca=True)
certs['below_sub'] = make('localhost', leaf_k, 'Sub Inter', sub_k, sans=SANS)
# A root of the same name under another key, and its chain.
fake_k, fake_inter_k = key(), key()
certs['fake_root'] = make('Test Root', fake_k, 'Test Root', fake_k, ca=True)
certs['fake_inter'] = make('Test Inter', fake_inter_k, 'Test Root', fake_k, ca=True, path_len=0)
certs['fake_leaf'] = make('localhost', leaf_k, 'Test Inter', fake_inter_k, sans=SANS)
# Two CAs that name each other as issuer.
x_k, y_k = key(), key()
certs['loop_x'] = make('Loop X', x_k, 'Loop Y', y_k, ca=True)
certs['loop_y'] = make('Loop Y', y_k, 'Loop X', x_k, ca=True)
certs['below_loop'] = make('localhost', leaf_k, 'Loop X', x_k, sans=SANS)

out = ['// Made by tls_chain_answers.py (python3-cryptography); do not edit.', '#pragma once', '',
       'namespace chainanswers {', '']
for k, c in certs.items():
    out.append(f'inline const char *k_{k} = "{c.public_bytes(serialization.Encoding.DER).hex()}";')
out += ['', '} // namespace chainanswers']
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'TlsChainAnswers.h'), 'w') as f:
    f.write('\n'.join(out) + '\n')
