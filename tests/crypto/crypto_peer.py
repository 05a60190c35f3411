"""Peer side of the crypto tests: digests through hashlib, ciphers through the
cryptography package. Reads a JSON list of cases from argv[1], writes a JSON
list of hex results to stdout."""
import hashlib
import hmac
import json
import sys
import warnings

warnings.filterwarnings("ignore")
from cryptography.hazmat.primitives import padding  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305  # noqa: E402


def algorithm(name, key):
    return {"aes": algorithms.AES, "3des": algorithms.TripleDES, "blowfish": algorithms.Blowfish,
            "arc4": algorithms.ARC4}[name](key)


def mode(name, iv):
    return {"cbc": lambda: modes.CBC(iv), "ecb": lambda: modes.ECB(), "cfb": lambda: modes.CFB(iv),
            "ofb": lambda: modes.OFB(iv), "ctr": lambda: modes.CTR(iv)}[name]()


def pad(scheme, data, block):
    if scheme == 0:
        p = padding.PKCS7(block * 8).padder()
        return p.update(data) + p.finalize()
    if scheme in (3, 4) and len(data) % block:
        return data + bytes([0 if scheme == 3 else 0x20]) * (block - len(data) % block)
    return data


def run(case):
    kind = case["kind"]
    data = bytes.fromhex(case.get("data", ""))
    key = bytes.fromhex(case.get("key", ""))
    iv = bytes.fromhex(case.get("iv", ""))
    if kind == "digest":
        return hashlib.new(case["alg"], data).hexdigest()
    if kind == "hmac":
        return hmac.new(key, data, case["alg"]).hexdigest()
    if kind == "pbkdf2":
        return hashlib.pbkdf2_hmac(case["alg"], key, bytes.fromhex(case["salt"]), case["iterations"],
                                   case["length"]).hex()
    if kind == "gcm":
        return AESGCM(key).encrypt(iv, data, bytes.fromhex(case["aad"])).hex()
    if kind == "chachapoly":
        return ChaCha20Poly1305(key).encrypt(iv, data, bytes.fromhex(case["aad"])).hex()
    if kind == "chacha20":
        nonce = case["counter"].to_bytes(4, "little") + iv
        e = Cipher(algorithms.ChaCha20(key, nonce), None).encryptor()
        return (e.update(data) + e.finalize()).hex()
    if kind == "encrypt":
        alg = algorithm(case["alg"], key)
        block = 1 if case["alg"] == "arc4" else alg.block_size // 8
        body = pad(case["padding"], data, block) if case["mode"] in ("cbc", "ecb") else data
        m = None if case["alg"] == "arc4" else mode(case["mode"], iv)
        e = Cipher(alg, m).encryptor()
        return (e.update(body) + e.finalize()).hex()
    if kind == "decrypt":  # raw decryption, padding left in place
        alg = algorithm(case["alg"], key)
        d = Cipher(alg, mode(case["mode"], iv)).decryptor()
        return (d.update(data) + d.finalize()).hex()
    raise ValueError(kind)


cases = json.load(open(sys.argv[1]))
json.dump([run(c) for c in cases], sys.stdout)
