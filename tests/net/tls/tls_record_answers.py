#!/usr/bin/env python3
"""Protected records for TlsRecordProtectionTest.cpp, from python3-cryptography
(AES-CBC/GCM, ChaCha20-Poly1305, 3DES, RC4, HMAC). The client's write keys come
from the key block whose byte i is (13 i + 1) mod 256. Prints the C++ rows."""
import struct
from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4, TripleDES

BLOCK = bytes((13 * i + 1) & 0xFF for i in range(256))
# id: (cipher, mode, mac hash, mac key, key, fixed iv, block)
SUITES = {
    0x002F: ('aes', 'cbc', 'sha1', 20, 16, 16, 16),
    0xC028: ('aes', 'cbc', 'sha384', 48, 32, 16, 16),
    0x003C: ('aes', 'cbc', 'sha256', 32, 16, 16, 16),
    0x000A: ('3des', 'cbc', 'sha1', 20, 24, 8, 8),
    0x0009: ('des', 'cbc', 'sha1', 20, 8, 8, 8),
    0x0005: ('rc4', 'stream', 'sha1', 20, 16, 0, 0),
    0x0004: ('rc4', 'stream', 'md5', 16, 16, 0, 0),
    0xC02F: ('aes', 'gcm', None, 0, 16, 4, 0),
    0xC030: ('aes', 'gcm', None, 0, 32, 4, 0),
    0xCCA8: ('chacha', 'aead', None, 0, 32, 12, 0),
}
H = {'md5': hashes.MD5, 'sha1': hashes.SHA1, 'sha256': hashes.SHA256, 'sha384': hashes.SHA384}


def digest(name, data):
    h = hashes.Hash(H[name]())
    h.update(data)
    return h.finalize()


def record_mac(name, secret, minor, seq, typ, data):
    if minor == 0:
        pad = 48 if name == 'md5' else 40
        inner = digest(name, secret + b'\x36' * pad + struct.pack('>QBH', seq, typ, len(data)) + data)
        return digest(name, secret + b'\x5c' * pad + inner)
    h = hmac.HMAC(secret, H[name]())
    h.update(struct.pack('>QBBBH', seq, typ, 3, minor, len(data)) + data)
    return h.finalize()


def block_cipher(kind, key, iv):
    if kind == 'aes':
        return Cipher(algorithms.AES(key), modes.CBC(iv))
    if kind == 'des':
        key = key * 3
    return Cipher(TripleDES(key), modes.CBC(iv))


class Writer:
    def __init__(self, sid):
        self.kind, self.mode, self.mac, m, k, v, self.b = SUITES[sid]
        self.mac_key, self.key, self.iv = BLOCK[:m], BLOCK[2 * m:2 * m + k], BLOCK[2 * m + 2 * k:2 * m + 2 * k + v]
        self.enc = None
        if self.mode == 'cbc':
            self.enc = block_cipher(self.kind, self.key, self.iv).encryptor()
        elif self.mode == 'stream':
            self.enc = Cipher(ARC4(self.key), mode=None).encryptor()
        self.seq = 0

    def seal(self, minor, typ, data, explicit_iv):
        seq = self.seq
        self.seq += 1
        if self.mode == 'gcm':
            nonce = self.iv + struct.pack('>Q', seq)
            aad = struct.pack('>QBBBH', seq, typ, 3, minor, len(data))
            return struct.pack('>Q', seq) + AESGCM(self.key).encrypt(nonce, data, aad)
        if self.mode == 'aead':
            nonce = bytes(a ^ b for a, b in zip(b'\0' * 4 + struct.pack('>Q', seq), self.iv))
            aad = struct.pack('>QBBBH', seq, typ, 3, minor, len(data))
            return ChaCha20Poly1305(self.key).encrypt(nonce, data, aad)
        plain = data + record_mac(self.mac, self.mac_key, minor, seq, typ, data)
        if self.mode == 'stream':
            return self.enc.update(plain)
        pad = self.b - (len(plain) + 1) % self.b
        pad = 0 if pad == self.b else pad
        plain += bytes([pad]) * (pad + 1)
        if explicit_iv is not None:
            # An explicit IV: its own CBC run from the IV block (zero chaining block).
            return block_cipher(self.kind, self.key, bytes(self.b)).encryptor().update(explicit_iv + plain)
        return self.enc.update(plain)


def pattern(n, start):
    return bytes((start + 7 * i) & 0xFF for i in range(n))


CASES = [(0x002F, 1), (0x002F, 3), (0xC028, 3), (0x003C, 3), (0x000A, 0), (0x000A, 2), (0x0009, 1),
         (0x0005, 3), (0x0004, 0), (0xC02F, 3), (0xC030, 3), (0xCCA8, 3)]
for sid, minor in CASES:
    w = Writer(sid)
    explicit = w.mode == 'cbc' and minor >= 2
    # 100 bytes, then a length whose MAC and padding byte fill the last block exactly (one 0 padding byte).
    second = 11 if w.b == 16 else 3
    recs = [w.seal(minor, 23, pattern(100, 0x30), pattern(w.b, 0xA0) if explicit else None),
            w.seal(minor, 23, pattern(second, 0x90), pattern(w.b, 0xB0) if explicit else None)]
    print('    {0x%04X, %d, %d, "%s", "%s"},' % (sid, minor, second, recs[0].hex(), recs[1].hex()))
