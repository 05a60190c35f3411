# The peer side of the public-key tests: one command per input line, one hex
# answer per output line, through python3-cryptography.
import sys
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
from cryptography.hazmat.primitives.asymmetric import ec, x25519, ed25519
from cryptography.hazmat.primitives.asymmetric.utils import Prehashed, decode_dss_signature

CURVES = {'secp256r1': ec.SECP256R1(), 'secp384r1': ec.SECP384R1(), 'secp521r1': ec.SECP521R1(),
          'secp256k1': ec.SECP256K1()}
HASHES = {20: hashes.SHA1(), 32: hashes.SHA256(), 48: hashes.SHA384(), 64: hashes.SHA512()}


def point(curve, hexpoint):
    return ec.EllipticCurvePublicKey.from_encoded_point(CURVES[curve], bytes.fromhex(hexpoint))


def run(args):
    op = args[0]
    if op == 'ecpub':  # curve scalar -> 04xy
        k = ec.derive_private_key(int(args[2], 16), CURVES[args[1]])
        return k.public_key().public_bytes(Encoding.X962, PublicFormat.UncompressedPoint).hex()
    if op == 'ecdh':  # curve scalar peerpoint -> shared
        k = ec.derive_private_key(int(args[2], 16), CURVES[args[1]])
        return k.exchange(ec.ECDH(), point(args[1], args[3])).hex()
    if op == 'ecsign':  # curve scalar hash -> DER
        k = ec.derive_private_key(int(args[2], 16), CURVES[args[1]])
        h = bytes.fromhex(args[3])
        return k.sign(h, ec.ECDSA(Prehashed(HASHES[len(h)]))).hex()
    if op == 'ecverify':  # curve point hash der -> 1/0
        h = bytes.fromhex(args[3])
        try:
            point(args[1], args[2]).verify(bytes.fromhex(args[4]), h, ec.ECDSA(Prehashed(HASHES[len(h)])))
            return '1'
        except InvalidSignature:
            return '0'
    if op == 'x25519pub':
        return x25519.X25519PrivateKey.from_private_bytes(bytes.fromhex(args[1])).public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex()
    if op == 'x25519':
        k = x25519.X25519PrivateKey.from_private_bytes(bytes.fromhex(args[1]))
        return k.exchange(x25519.X25519PublicKey.from_public_bytes(bytes.fromhex(args[2]))).hex()
    if op == 'ed25519':  # seed message -> public signature
        k = ed25519.Ed25519PrivateKey.from_private_bytes(bytes.fromhex(args[1]))
        return k.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex() + k.sign(bytes.fromhex(args[2])).hex()
    raise ValueError(op)


for line in sys.stdin:
    parts = line.split()
    if parts:
        print(run(parts), flush=True)
