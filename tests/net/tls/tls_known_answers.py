#!/usr/bin/env python3
"""Known answers for TlsKeyDerivationTest.cpp, from python3-cryptography's
HMAC and hashes. Prints the C++ rows; paste them over the table in the test."""
from cryptography.hazmat.primitives import hashes, hmac

H = {'md5': hashes.MD5, 'sha1': hashes.SHA1, 'sha256': hashes.SHA256, 'sha384': hashes.SHA384}


def mac(name, key, data):
    h = hmac.HMAC(key, H[name]())
    h.update(data)
    return h.finalize()


def digest(name, data):
    h = hashes.Hash(H[name]())
    h.update(data)
    return h.finalize()


def p_hash(name, secret, seed, n):
    out, a = b'', mac(name, secret, seed)
    while len(out) < n:
        out += mac(name, secret, a + seed)
        a = mac(name, secret, a)
    return out[:n]


def prf12(name, secret, label, seed, n):
    return p_hash(name, secret, label + seed, n)


def prf10(secret, label, seed, n):
    half = (len(secret) + 1) // 2
    a = p_hash('md5', secret[:half], label + seed, n)
    b = p_hash('sha1', secret[len(secret) - half:], label + seed, n)
    return bytes(x ^ y for x, y in zip(a, b))


def ssl3_expand(secret, first, second, n):
    out, i = b'', 0
    while len(out) < n:
        label = bytes([ord('A') + i]) * (i + 1)
        out += digest('md5', secret + digest('sha1', label + secret + first + second))
        i += 1
    return out[:n]


def ssl3_finished(master, transcript, sender):
    md5 = digest('md5', master + b'\x5c' * 48 + digest('md5', transcript + sender + master + b'\x36' * 48))
    sha = digest('sha1', master + b'\x5c' * 40 + digest('sha1', transcript + sender + master + b'\x36' * 40))
    return md5 + sha


def pattern(n, start):
    return bytes((start + 7 * i) & 0xFF for i in range(n))


CR, SR = pattern(32, 0x11), pattern(32, 0x80)
PRE = bytes([3, 3]) + pattern(46, 0x40)
MASTER = pattern(48, 0x23)
TRANSCRIPT = pattern(300, 0x05)


def row(name, data):
    print('    {"%s", "%s"},' % (name, data.hex()))


row('tls1 prf even', prf10(pattern(48, 1), b'test label', pattern(64, 9), 100))
row('tls1 prf odd', prf10(pattern(47, 1), b'test label', pattern(64, 9), 100))
row('tls12 prf sha256 long seed', prf12('sha256', pattern(48, 3), b'a label longer than the usual ones',
                                        pattern(200, 5), 200))
row('tls12 prf sha384 long seed', prf12('sha384', pattern(48, 3), b'a label longer than the usual ones',
                                        pattern(200, 5), 200))
row('ssl3 master', ssl3_expand(PRE, CR, SR, 48))
row('tls10 master', prf10(PRE, b'master secret', CR + SR, 48))
row('tls12 master sha256', prf12('sha256', PRE, b'master secret', CR + SR, 48))
row('tls12 master sha384', prf12('sha384', PRE, b'master secret', CR + SR, 48))
row('ssl3 key block', ssl3_expand(MASTER, SR, CR, 256))
row('tls11 key block', prf10(MASTER, b'key expansion', SR + CR, 256))
row('tls12 key block sha256', prf12('sha256', MASTER, b'key expansion', SR + CR, 256))
row('tls12 key block sha384', prf12('sha384', MASTER, b'key expansion', SR + CR, 256))
row('ssl3 finished client', ssl3_finished(MASTER, TRANSCRIPT, b'CLNT'))
row('ssl3 finished server', ssl3_finished(MASTER, TRANSCRIPT, b'SRVR'))
seed10 = digest('md5', TRANSCRIPT) + digest('sha1', TRANSCRIPT)
row('tls10 finished client', prf10(MASTER, b'client finished', seed10, 12))
row('tls10 finished server', prf10(MASTER, b'server finished', seed10, 12))
row('tls12 finished client sha256', prf12('sha256', MASTER, b'client finished', digest('sha256', TRANSCRIPT), 12))
row('tls12 finished server sha384', prf12('sha384', MASTER, b'server finished', digest('sha384', TRANSCRIPT), 12))
# The extended master secret (RFC 7627 §4) over the session hash of the transcript.
row('tls10 extended master', prf10(PRE, b'extended master secret', seed10, 48))
row('tls12 extended master sha256', prf12('sha256', PRE, b'extended master secret', digest('sha256', TRANSCRIPT), 48))
row('tls12 extended master sha384', prf12('sha384', PRE, b'extended master secret', digest('sha384', TRANSCRIPT), 48))
# The TLS 1.2 PRF vectors published with RFC 5246.
row('tls12 prf sha256 vector', prf12('sha256', bytes.fromhex('9bbe436ba940f017b17652849a71db35'), b'test label',
                                     bytes.fromhex('a0ba9f936cda311827a6f796ffd5198c'), 100))
row('tls12 prf sha384 vector', prf12('sha384', bytes.fromhex('b80b733d6ceefcdc71566ea48e5567df'), b'test label',
                                     bytes.fromhex('cd665cf6a8447dd6ff8b27555edb7465'), 148))
