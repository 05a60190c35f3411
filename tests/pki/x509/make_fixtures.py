#!/usr/bin/env python3
"""Writes the certificates the X.509 tests read into the folder named by argv[1]."""
import datetime
import hashlib
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import dsa, ec, ed25519, rsa
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

OUT = sys.argv[1]
NOW = datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)


def key(e=65537):
    return rsa.generate_private_key(public_exponent=e, key_size=2048)


def name(*attrs):
    return x509.Name([x509.NameAttribute(o, v) for o, v in attrs])


def build(subject, issuer, pub, sign_key, serial=1000, days=3650, ca=False, exts=(), ski=True, aki_of=None,
          algo=None, not_before=NOW):
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(pub)
         .serial_number(serial).not_valid_before(not_before).not_valid_after(not_before + datetime.timedelta(days=days)))
    if ca:
        b = b.add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
    if ski:
        b = b.add_extension(x509.SubjectKeyIdentifier.from_public_key(pub), critical=False)
    if aki_of is not None:
        b = b.add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(aki_of), critical=False)
    for e, crit in exts:
        b = b.add_extension(e, critical=crit)
    return b.sign(sign_key, algo if algo is not None else hashes.SHA256())


def save(cert, stem):
    with open(f"{OUT}/{stem}.pem", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(f"{OUT}/{stem}.der", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.DER))


def save_der(der, stem):
    with open(f"{OUT}/{stem}.der", "wb") as f:
        f.write(der)


root_key, inter_key, leaf_key = key(), key(), key()
root_name = name((NameOID.COUNTRY_NAME, "US"), (NameOID.ORGANIZATION_NAME, "Test Roots, Inc."),
                 (NameOID.COMMON_NAME, "Test Root CA"))
root = build(root_name, root_name, root_key.public_key(), root_key, serial=1, ca=True)
save(root, "root")
with open(f"{OUT}/root.key", "wb") as f:
    f.write(root_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                   serialization.NoEncryption()))
inter_name = name((NameOID.COUNTRY_NAME, "US"), (NameOID.COMMON_NAME, "Test Intermediate"))
inter = build(inter_name, root_name, inter_key.public_key(), root_key, serial=2, ca=True,
              aki_of=root_key.public_key())
save(inter, "inter")
leaf_name = name((NameOID.COUNTRY_NAME, "DE"), (NameOID.ORGANIZATION_NAME, "A&B <x>"),
                 (NameOID.COMMON_NAME, "leaf \U0001F600 \u00e9"),
                 (NameOID.EMAIL_ADDRESS, "leaf@example.com"))
leaf = build(leaf_name, inter_name, leaf_key.public_key(), inter_key, serial=0x8F00AA, aki_of=inter_key.public_key(),
             exts=[(x509.SubjectAlternativeName([x509.DNSName("a.example"), x509.RFC822Name("mail@example.com")]),
                    False),
                   (x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), False),
                   (x509.KeyUsage(True, False, True, False, False, False, False, False, False), True)])
save(leaf, "leaf")

# Names in other string types and shapes.
bmp_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "BMP \u00fcber", _type=x509.name._ASN1Type.BMPString),
                      x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Plain", _type=x509.name._ASN1Type.PrintableString)])
save(build(bmp_name, bmp_name, leaf_key.public_key(), leaf_key, serial=3), "bmp")
multi_name = x509.Name([x509.RelativeDistinguishedName([x509.NameAttribute(NameOID.COMMON_NAME, "Multi"),
                                                        x509.NameAttribute(NameOID.ORGANIZATIONAL_UNIT_NAME, "Unit")]),
                        x509.RelativeDistinguishedName([x509.NameAttribute(NameOID.GIVEN_NAME, "Ann")])])
save(build(multi_name, root_name, leaf_key.public_key(), root_key, serial=4, ski=False), "multi")
dns_only = build(name((NameOID.COMMON_NAME, "dns")), root_name, leaf_key.public_key(), root_key, serial=5,
                 exts=[(x509.SubjectAlternativeName([x509.DNSName("one.example"), x509.DNSName("two.example"),
                                                     x509.RFC822Name("third@example.com")]), False)])
save(dns_only, "dnsonly")
aki_full = build(name((NameOID.COMMON_NAME, "aki full")), root_name, leaf_key.public_key(), root_key, serial=6,
                 exts=[(x509.AuthorityKeyIdentifier(
                     x509.SubjectKeyIdentifier.from_public_key(root_key.public_key()).digest,
                     [x509.DirectoryName(root_name)], 1), False)])
save(aki_full, "akifull")
aki_serial_only = build(name((NameOID.COMMON_NAME, "aki serial")), root_name, leaf_key.public_key(), root_key,
                        serial=7, exts=[(x509.AuthorityKeyIdentifier(None, [x509.DirectoryName(root_name)], 1), False)])
save(aki_serial_only, "akiserial")
late = build(name((NameOID.COMMON_NAME, "late")), root_name, leaf_key.public_key(), root_key, serial=8,
             days=365 * 30)
save(late, "late")
# Both dates after 2049: both GeneralizedTime.
save(build(name((NameOID.COMMON_NAME, "later")), root_name, leaf_key.public_key(), root_key, serial=9,
           days=365, not_before=datetime.datetime(2051, 3, 4, 5, 6, 7, tzinfo=datetime.timezone.utc)), "later")
# Debian's cryptography cannot sign with PSS; openssl makes that leaf.
with open(f"{OUT}/pss.key", "wb") as f:
    f.write(leaf_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                   serialization.NoEncryption()))
subprocess.run(["openssl", "req", "-new", "-key", f"{OUT}/pss.key", "-subj", "/CN=pss", "-out", f"{OUT}/pss.csr"],
               check=True, capture_output=True)
subprocess.run(["openssl", "x509", "-req", "-in", f"{OUT}/pss.csr", "-CA", f"{OUT}/root.pem", "-CAkey", f"{OUT}/root.key",
                "-set_serial", "9", "-days", "3650", "-sha256", "-sigopt", "rsa_padding_mode:pss",
                "-sigopt", "rsa_pss_saltlen:32", "-outform", "DER", "-out", f"{OUT}/pss.der"], check=True, capture_output=True)
ec_key = ec.generate_private_key(ec.SECP256R1())
save(build(name((NameOID.COMMON_NAME, "ec leaf")), root_name, ec_key.public_key(), root_key, serial=10), "ecleaf")
save(build(name((NameOID.COMMON_NAME, "ec root")), name((NameOID.COMMON_NAME, "ec root")), ec_key.public_key(),
           ec_key, serial=11), "ecroot")

# Forgeries. A root with the real root's name and SKI but a key of its own.
fake_key = key()
fake = (x509.CertificateBuilder().subject_name(root_name).issuer_name(root_name).public_key(fake_key.public_key())
        .serial_number(1).not_valid_before(NOW).not_valid_after(NOW + datetime.timedelta(days=3650))
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(root_key.public_key()), critical=False)
        .sign(fake_key, hashes.SHA256()))
save(fake, "fakeroot")
# A root whose name text is a part of the real root's.
part_name = name((NameOID.COMMON_NAME, "Test Root CA"))
save(build(part_name, part_name, fake_key.public_key(), fake_key, serial=1), "partroot")
# A leaf that claims the intermediate's key id but is issued by another name.
save(build(name((NameOID.COMMON_NAME, "planted")), name((NameOID.COMMON_NAME, "Other Issuer")),
           leaf_key.public_key(), fake_key, serial=13, aki_of=inter_key.public_key()), "planted")

# Inner and outer signature algorithms that disagree: the outer OID of a good
# certificate changed from sha256WithRSA to sha384WithRSA.
good = bytearray(build(name((NameOID.COMMON_NAME, "mismatch")), root_name, leaf_key.public_key(), root_key,
                       serial=14).public_bytes(serialization.Encoding.DER))
sha256_oid = bytes.fromhex("06092A864886F70D01010B")
pos = good.rfind(sha256_oid)
good[pos + len(sha256_oid) - 1] = 0x0C
save_der(bytes(good), "mismatch")

# An e=3 issuer and a leaf whose signature block has garbage after the DigestInfo.
e3_key = key(3)
e3_name = name((NameOID.COMMON_NAME, "e3 issuer"))
e3 = build(e3_name, e3_name, e3_key.public_key(), e3_key, serial=15)
save(e3, "e3issuer")
victim = build(name((NameOID.COMMON_NAME, "e3 victim")), e3_name, leaf_key.public_key(), e3_key, serial=16)
der = bytearray(victim.public_bytes(serialization.Encoding.DER))
tbs = victim.tbs_certificate_bytes
k = 256


def e3_signed(digest_info, garbage, stem):
    """The victim with a type-1 block of our own making, signed with the e=3 issuer's key."""
    em = b"\x00\x01" + b"\xff" * (k - 3 - len(digest_info) - len(garbage)) + b"\x00" + digest_info + garbage
    n = e3_key.private_numbers().public_numbers.n
    d = e3_key.private_numbers().d
    sig = pow(int.from_bytes(em, "big"), d, n).to_bytes(k, "big")
    out = bytearray(der)
    pos = out.rfind(victim.signature)
    out[pos:pos + k] = sig
    save_der(bytes(out), stem)


e3_signed(bytes.fromhex("3031300d060960864801650304020105000420") + hashlib.sha256(tbs).digest(), b"\x55" * 8,
          "e3garbage")
# A DigestInfo that names a hash the library does not have (SHA-224) over the right SHA-256 digest.
e3_signed(bytes.fromhex("3031300d060960864801650304020405000420") + hashlib.sha256(tbs).digest(), b"",
          "e3unknownhash")

# A negative serial, through openssl.
subprocess.run(["openssl", "req", "-x509", "-new", "-key", f"{OUT}/root.key", "-subj", "/CN=negative",
                "-set_serial", "-5", "-days", "30", "-out", f"{OUT}/negative.pem"], check=True, capture_output=True)
subprocess.run(["openssl", "x509", "-in", f"{OUT}/negative.pem", "-outform", "DER", "-out", f"{OUT}/negative.der"],
               check=True)
# A self-signed certificate with an MD5 signature by the root's key and name.
subprocess.run(["openssl", "req", "-x509", "-new", "-md5", "-key", f"{OUT}/root.key", "-subj",
                "/C=US/O=Test Roots, Inc./CN=Test Root CA", "-days", "30", "-outform", "DER", "-out", f"{OUT}/md5root.der"],
               check=True, capture_output=True)
# A p7b of three certificates.
subprocess.run(["openssl", "crl2pkcs7", "-nocrl", "-certfile", f"{OUT}/leaf.pem", "-certfile", f"{OUT}/inter.pem",
                "-certfile", f"{OUT}/root.pem", "-outform", "DER", "-out", f"{OUT}/chain.p7b"], check=True)

# Thirty-three certificates, each issued by the next, the last issued by a name nobody has.
keys = [key() for _ in range(4)]
names = [name((NameOID.COMMON_NAME, f"long {i}")) for i in range(34)]
for i in range(33):
    save(build(names[i], names[i + 1], keys[i % 4].public_key(), keys[(i + 1) % 4], serial=100 + i), f"long{i}")
# Two CA certificates issued by each other.
a_name, b_name = name((NameOID.COMMON_NAME, "Loop A")), name((NameOID.COMMON_NAME, "Loop B"))
save(build(a_name, b_name, keys[0].public_key(), keys[1], serial=200, ca=True), "loopa")
save(build(b_name, a_name, keys[1].public_key(), keys[0], serial=201, ca=True), "loopb")

# ECDSA, DSA and Ed25519 chains.
def der_len(n):
    return bytes([n]) if n < 0x80 else (b"\x81" + bytes([n]) if n < 0x100 else b"\x82" + n.to_bytes(2, "big"))


def der_seq(body):
    return b"\x30" + der_len(len(body)) + body


def resign(cert, sig):
    """The certificate with its signature value replaced."""
    tbs = cert.tbs_certificate_bytes
    outer = cert.public_bytes(serialization.Encoding.DER)
    body_start = 2 + (0 if outer[1] < 0x80 else outer[1] & 0x7F)
    rest = outer[body_start + len(tbs):]
    alg_len = rest[1] + 2
    bits = b"\x00" + sig
    return der_seq(tbs + rest[:alg_len] + b"\x03" + der_len(len(bits)) + bits)


def flip_last(stem_in, stem_out):
    with open(f"{OUT}/{stem_in}.der", "rb") as f:
        d = bytearray(f.read())
    d[-1] ^= 0x01
    save(x509.load_der_x509_certificate(bytes(d)), stem_out)


ec_name = name((NameOID.COMMON_NAME, "ec root"))
ec384_key, ec521_key = ec.generate_private_key(ec.SECP384R1()), ec.generate_private_key(ec.SECP521R1())
ec384_name, ec521_name = name((NameOID.COMMON_NAME, "ec p384 root")), name((NameOID.COMMON_NAME, "ec p521 ca"))
save(build(ec384_name, ec384_name, ec384_key.public_key(), ec384_key, serial=300, ca=True, algo=hashes.SHA384()),
     "ec384root")
save(build(ec521_name, ec384_name, ec521_key.public_key(), ec384_key, serial=301, ca=True, algo=hashes.SHA512()),
     "ec521ca")
leaf_ec_key = ec.generate_private_key(ec.SECP256R1())
save(build(name((NameOID.COMMON_NAME, "ec p256 leaf")), ec521_name, leaf_ec_key.public_key(), ec521_key, serial=302),
     "ec256leaf")
for h, stem in ((hashes.SHA224(), "ecsha224"), (hashes.SHA384(), "ecsha384"),
                (hashes.SHA512(), "ecsha512")):
    save(build(name((NameOID.COMMON_NAME, stem)), ec_name, leaf_ec_key.public_key(), ec_key, serial=303, algo=h), stem)
flip_last("ec256leaf", "ecflipped")
# The P-256 root's name with a P-384 key: a signature checked on the wrong curve.
save(build(ec_name, ec_name, ec384_key.public_key(), ec384_key, serial=304), "ecwrongcurve")
# ecdsa-with-SHA384 named, but the digest signed is SHA-256.
named384 = build(name((NameOID.COMMON_NAME, "wrong hash")), ec_name, leaf_ec_key.public_key(), ec_key, serial=305,
                 algo=hashes.SHA384())
save_der(resign(named384, ec_key.sign(named384.tbs_certificate_bytes, ec.ECDSA(hashes.SHA256()))), "ecwronghash")
# The same signature as a bare r || s, which X.509 does not carry.
raw = build(name((NameOID.COMMON_NAME, "raw")), ec_name, leaf_ec_key.public_key(), ec_key, serial=306)
r, s_ = decode_dss_signature(raw.signature)
save_der(resign(raw, r.to_bytes(32, "big") + s_.to_bytes(32, "big")), "ecraw")

dsa_key = dsa.generate_private_key(key_size=2048)
dsa_name = name((NameOID.COMMON_NAME, "dsa root"))
save(build(dsa_name, dsa_name, dsa_key.public_key(), dsa_key, serial=310, ca=True), "dsaroot")
save(build(name((NameOID.COMMON_NAME, "dsa leaf")), dsa_name, leaf_ec_key.public_key(), dsa_key, serial=311),
     "dsaleaf")


def sha1_leaf(ca_stem, ca_key, subject, stem):
    """A leaf signed with SHA-1, which cryptography no longer writes: through openssl."""
    with open(f"{OUT}/{stem}.key", "wb") as f:
        f.write(ca_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                     serialization.NoEncryption()))
    csr = subprocess.run(["openssl", "req", "-new", "-key", f"{OUT}/root.key", "-subj", subject],
                         check=True, capture_output=True).stdout
    subprocess.run(["openssl", "x509", "-req", "-CA", f"{OUT}/{ca_stem}.pem", "-CAkey", f"{OUT}/{stem}.key", "-sha1",
                    "-days", "30", "-set_serial", "312", "-outform", "DER", "-out", f"{OUT}/{stem}.der"],
                   input=csr, check=True, capture_output=True)


sha1_leaf("ecroot", ec_key, "/CN=ecsha1", "ecsha1")
sha1_leaf("dsaroot", dsa_key, "/CN=dsa sha1", "dsasha1")
flip_last("dsaleaf", "dsaflipped")

ed_key = ed25519.Ed25519PrivateKey.generate()
ed_name = name((NameOID.COMMON_NAME, "ed root"))
ed_root = (x509.CertificateBuilder().subject_name(ed_name).issuer_name(ed_name).public_key(ed_key.public_key())
           .serial_number(320).not_valid_before(NOW).not_valid_after(NOW + datetime.timedelta(days=3650))
           .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True).sign(ed_key, None))
save(ed_root, "edroot")
ed_leaf = (x509.CertificateBuilder().subject_name(name((NameOID.COMMON_NAME, "ed leaf"))).issuer_name(ed_name)
           .public_key(leaf_ec_key.public_key()).serial_number(321).not_valid_before(NOW)
           .not_valid_after(NOW + datetime.timedelta(days=3650)).sign(ed_key, None))
save(ed_leaf, "edleaf")
flip_last("edleaf", "edflipped")

# RSASSA-PSS parameter forms, signed by openssl: an empty SEQUENCE (all
# defaults), a hash alone (MGF1 with SHA-1, salt 20), a salt alone, all explicit.
from cryptography.hazmat.primitives.asymmetric import padding  # noqa: E402


def pss_leaf(stem, md, *sigopts):
    opts = ["-sigopt", "rsa_padding_mode:pss"]
    for o in sigopts:
        opts += ["-sigopt", o]
    subprocess.run(["openssl", "x509", "-req", "-in", f"{OUT}/pss.csr", "-CA", f"{OUT}/root.pem", "-CAkey",
                    f"{OUT}/root.key", "-set_serial", "9", "-days", "3650", md] + opts + ["-out", f"{OUT}/{stem}.pem"],
                   check=True, capture_output=True)
    with open(f"{OUT}/{stem}.pem", "rb") as f:
        cert = x509.load_pem_x509_certificate(f.read())
    save(cert, stem)
    return cert


pss_leaf("pssempty", "-sha1", "rsa_pss_saltlen:20")
pss_leaf("psshashonly", "-sha256", "rsa_pss_saltlen:20", "rsa_mgf1_md:sha1")
pss_leaf("psssaltonly", "-sha1", "rsa_pss_saltlen:32")
explicit = pss_leaf("pssexplicit", "-sha384", "rsa_pss_saltlen:48")
# The explicit form's parameters name a 48-byte salt; this signature has 20.
short_salt = root_key.sign(explicit.tbs_certificate_bytes,
                           padding.PSS(mgf=padding.MGF1(hashes.SHA384()), salt_length=20), hashes.SHA384())
save(x509.load_der_x509_certificate(resign(explicit, short_salt)), "psssaltwrong")
