#!/usr/bin/env python3
"""A client that speaks just enough TLS to misbehave, for TlsServerHostileTest.cpp:
it connects to 127.0.0.1:PORT, sends one misdeed (the mode) and prints every
alert the server answers with as 'ALERT <level> <description>', then 'EOF'.
Bounded: it gives up after 20 seconds."""
import socket
import struct
import sys


def record(ctype, body, minor=3):
    return struct.pack('>BBBH', ctype, 3, minor, len(body)) + body


def handshake(htype, body):
    return struct.pack('>B', htype) + len(body).to_bytes(3, 'big') + body


def ext(etype, data):
    return struct.pack('>HH', etype, len(data)) + data


def hello(exts):
    return handshake(1, bytes.fromhex('0303') + bytes(range(32)) + bytes.fromhex('00' '0004c02f002f' '0100') +
                     struct.pack('>H', len(exts)) + exts)


EXTS = ext(0xFF01, b'\x00') + ext(10, bytes.fromhex('00020017'))
HELLO = hello(EXTS)
HELLO_RECORD = record(22, HELLO, 1)

MODES = {
    # Application data before any Finished: anyone on the path could inject it.
    'appdata': HELLO_RECORD + record(23, b'injected'),
    # ChangeCipherSpec before the key exchange.
    'ccs_early': HELLO_RECORD + record(20, b'\x01'),
    # A Finished where the ClientKeyExchange belongs.
    'finished_early': HELLO_RECORD + record(22, handshake(20, bytes(12))),
    # A handshake message announcing a megabyte.
    'huge_handshake': HELLO_RECORD + record(22, b'\x10\x10\x00\x00' + bytes(16)),
    # An alert of one byte.
    'short_alert': HELLO_RECORD + record(21, b'\x02'),
    # An SSL 2.0 hello whose cipher-spec length points past its end.
    'ssl2_outside': bytes.fromhex('8015' '010301' '00c0' '0000' '0010') + bytes(16),
    # A ClientHello whose extension block claims more than there is.
    'hello_overrun': record(22, HELLO[:-len(EXTS) - 2] + struct.pack('>H', len(EXTS) + 40) + EXTS, 1),
    # A ClientHello naming elliptic_curves twice.
    'hello_repeated': record(22, hello(EXTS + ext(10, bytes.fromhex('00020018'))), 1),
}


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    s = socket.create_connection(('127.0.0.1', port), timeout=20)
    s.sendall(MODES[mode])
    buf = b''
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            buf += chunk
    except (ConnectionResetError, socket.timeout):
        pass
    while len(buf) >= 5:
        ctype, _, _, n = struct.unpack('>BBBH', buf[:5])
        body, buf = buf[5:5 + n], buf[5 + n:]
        if ctype == 21 and len(body) == 2:
            print('ALERT %d %d' % (body[0], body[1]), flush=True)
    print('EOF', flush=True)


main()
