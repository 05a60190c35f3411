# The peer side of the public-key tests: one command per input line, one hex
# answer per output line, through python3-cryptography.
import subprocess
import sys
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat, load_pem_parameters
from cryptography.hazmat.primitives.asymmetric import dh, dsa, ec, x25519, ed25519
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
    if op == 'dsasign':  # p q g y x hash -> DER
        pn = dsa.DSAParameterNumbers(*(int(v, 16) for v in args[1:4]))
        k = dsa.DSAPrivateNumbers(int(args[5], 16), dsa.DSAPublicNumbers(int(args[4], 16), pn)).private_key()
        h = bytes.fromhex(args[6])
        return k.sign(h, Prehashed(HASHES[len(h)])).hex()
    if op == 'dsaverify':  # p q g y hash der -> 1/0
        pn = dsa.DSAParameterNumbers(*(int(v, 16) for v in args[1:4]))
        k = dsa.DSAPublicNumbers(int(args[4], 16), pn).public_key()
        h = bytes.fromhex(args[5])
        try:
            k.verify(bytes.fromhex(args[6]), h, Prehashed(HASHES[len(h)]))
            return '1'
        except InvalidSignature:
            return '0'
    if op == 'dhparam':  # bits -> p g, a fresh group from openssl dhparam
        pem = subprocess.run(['openssl', 'dhparam', args[1]], capture_output=True, check=True).stdout
        n = load_pem_parameters(pem).parameter_numbers()
        return '%x %x' % (n.p, n.g)
    if op == 'dh':  # p g e -> f K
        params = dh.DHParameterNumbers(int(args[1], 16), int(args[2], 16)).parameters()
        k = params.generate_private_key()
        peer = dh.DHPublicNumbers(int(args[3], 16), params.parameter_numbers()).public_key()
        return '%x %s' % (k.public_key().public_numbers().y, k.exchange(peer).lstrip(b'\0').hex())
    raise ValueError(op)


for line in sys.stdin:
    parts = line.split()
    if parts:
        print(run(parts), flush=True)
