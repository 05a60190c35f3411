"""Peer side of the crypto tests: digests through hashlib, ciphers through the
cryptography package. Reads a JSON list of cases from argv[1], writes a JSON
list of hex results to stdout."""
import base64
import hashlib
import hmac
import json
import sys
import zlib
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


def ctr_by_ecb(alg, iv, data):
    """CTR over a 64-bit block cipher, which OpenSSL's backend does not offer."""
    block = alg.block_size // 8
    e = Cipher(alg, modes.ECB()).encryptor()
    counter = int.from_bytes(iv, "big")
    stream = b""
    while len(stream) < len(data):
        stream += e.update((counter % (1 << (8 * block))).to_bytes(block, "big"))
        counter += 1
    return bytes(a ^ b for a, b in zip(data, stream))


def cbc_encrypt(alg, iv, data, block):
    e = Cipher(alg, modes.CBC(iv)).encryptor()
    return (e.update(pad(0, data, block)) + e.finalize()).hex()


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
    if kind == "adler32":
        return "%08x" % zlib.adler32(data, case["start"])
    if kind == "digest":
        return hashlib.new(case["alg"], data).hexdigest()
    if kind == "hmac":
        return hmac.new(key, data, case["alg"]).hexdigest()
    if kind == "pbkdf2":
        return hashlib.pbkdf2_hmac(case["alg"], key, bytes.fromhex(case["salt"]), case["iterations"],
                                   case["length"]).hex()
    if kind == "pbkdf1":
        t = hashlib.new(case["alg"], key + bytes.fromhex(case["salt"])).digest()
        for _ in range(case["iterations"] - 1):
            t = hashlib.new(case["alg"], t).digest()
        return t[:case["length"]].hex()
    if kind == "pbes1":  # PBKDF1 (16 bytes: DES key, then IV), DES-CBC with PKCS#7 padding
        dk = bytes.fromhex(run(dict(case, kind="pbkdf1", length=16)))
        return cbc_encrypt(algorithms.TripleDES(dk[:8] * 3), dk[8:], data, 8)
    if kind == "pbes2":  # PBKDF2-HMAC, then AES-CBC or DES-EDE3-CBC with the given IV
        dk = hashlib.pbkdf2_hmac(case["alg"], key, bytes.fromhex(case["salt"]), case["iterations"],
                                 case["length"])
        alg = algorithms.AES(dk) if case["cipher"] == "aes" else algorithms.TripleDES(dk)
        return cbc_encrypt(alg, iv, data, alg.block_size // 8)
    if kind == "pbe_md5_3des":  # the Java extension's PBEWithMD5AndTripleDES
        salt = bytearray(bytes.fromhex(case["salt"]))
        if salt[:4] == salt[4:]:
            for k in range(2):
                salt[k], salt[2] = salt[3 - k], salt[k]
        dk = b""
        for half in (bytes(salt[:4]), bytes(salt[4:])):
            for _ in range(case["iterations"]):
                half = hashlib.md5(half + key).digest()
            dk += half
        return cbc_encrypt(algorithms.TripleDES(dk[:24]), dk[24:], data, 8)
    if kind == "passphrase":  # MD5 of the phrase, then MD5 of its base64 text
        return (hashlib.md5(data).digest() + hashlib.md5(base64.b64encode(data)).digest()).hex()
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
        if case["mode"] == "ctr" and block == 8:
            return ctr_by_ecb(alg, iv, data).hex()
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
