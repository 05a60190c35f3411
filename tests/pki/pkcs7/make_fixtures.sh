#!/bin/sh
# The PKCS#7 test fixtures, made once per test run with OpenSSL into the folder
# given: a CA with RSA, RSA-PSS, ECDSA and DSA signers and an RSA recipient,
# contents of 200 bytes, 300 bytes and 3 MB, and what `openssl cms` makes of them.
set -eu
. "$(dirname "$0")/../fixture_steps.sh"
d="$1"
cd "$d"
rm -f unmade.txt
o() { run openssl "$@"; }
m() { may openssl "$@"; }

o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Test PKCS7 CA/O=Zandrel Tests"
signer() { # o or m, name, key arguments
    r="$1"; name="$2"; shift 2
    $r genpkey "$@" -out "$name.key"
    $r req -new -key "$name.key" -out "$name.csr" -subj "/CN=$name signer/O=Zandrel Tests"
    $r x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" -days 3650
    $r x509 -in "$name.pem" -outform DER -out "$name.der"
    $r pkey -in "$name.key" -outform DER -out "$name.key.der"
}
signer o rsa -algorithm RSA -pkeyopt rsa_keygen_bits:2048
signer o rsa2 -algorithm RSA -pkeyopt rsa_keygen_bits:2048
signer o ec -algorithm EC -pkeyopt ec_paramgen_curve:P-256
m genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params
signer m dsa -paramfile dsa.params
# A self-signed signer whose serial starts with a zero byte in DER (top bit set).
o req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 3650 -subj "/CN=self signer" -set_serial 0x80112233
o x509 -in ca.pem -outform DER -out ca.der

head -c 200 /dev/urandom > c200.bin
head -c 300 /dev/urandom > c300.bin
head -c 3000000 /dev/urandom > c3m.bin

sign() { # o or m, output, content, extra arguments
    r="$1"; out="$2"; in="$3"; shift 3
    $r cms -sign -binary -in "$in" -outform DER -out "$out" "$@"
}
sign o rsa_sha256_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha256
sign o rsa_sha1_opaque200.p7m c200.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha1
sign o rsa_sha512_opaque300.p7m c300.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha512
sign o rsa_opaque3m.p7m c3m.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha256
sign o rsa_noattr_detached.p7s c300.bin -noattr -signer rsa.pem -inkey rsa.key -md sha256
sign o pss_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha256 -keyopt rsa_padding_mode:pss
sign o ec_detached.p7s c300.bin -signer ec.pem -inkey ec.key -md sha256
sign o ec_noattr_detached.p7s c300.bin -noattr -signer ec.pem -inkey ec.key -md sha384
sign m dsa_detached.p7s c300.bin -signer dsa.pem -inkey dsa.key -md sha256
sign o two_signers.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha1 -signer ec.pem -inkey ec.key -md sha256
sign o self_detached.p7s c300.bin -signer self.pem -inkey self.key -md sha256
sign o md5_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md md5
sign o sha224_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha224

enc() { # o or m, output, cipher arguments
    r="$1"; out="$2"; shift 2
    $r cms -encrypt -binary -in c300.bin -outform DER -out "$out" -recip rsa.pem "$@"
}
enc o env_aes128.p7m -aes128
enc o env_aes256.p7m -aes256
enc o env_des3.p7m -des3
enc m env_rc2_40.p7m -rc2-40-cbc -provider legacy -provider default
enc m env_rc2_128.p7m -rc2 -provider legacy -provider default
enc o env_oaep_sha1.p7m -keyopt rsa_padding_mode:oaep
enc o env_oaep_sha256.p7m -keyopt rsa_padding_mode:oaep -keyopt rsa_oaep_md:sha256
o cms -encrypt -binary -in c200.bin -outform DER -out env_two.p7m -aes256 -recip rsa2.pem -recip rsa.pem

# PFX files whose certificate bag is PKCS#7 EncryptedData under each PKCS#12
# PBE, with the 3DES key bag and SHA-1 MAC of `pkcs12 -legacy`, which only the
# RC2 and RC4 ones need.
pfx() { # o or m, output, password, cert PBE, extra arguments
    r="$1"; out="$2"; pw="$3"; pbe="$4"; shift 4
    $r pkcs12 -export -in rsa.pem -inkey rsa.key -out "$out" -passout "pass:$pw" -certpbe "$pbe" \
        -keypbe PBE-SHA1-3DES -macalg sha1 "$@"
}
for pbe in PBE-SHA1-RC2-40 PBE-SHA1-RC2-128 PBE-SHA1-RC4-128 PBE-SHA1-RC4-40; do
    pfx m "pbe_$pbe.pfx" "secret" "$pbe" -legacy
done
for pbe in PBE-SHA1-3DES PBE-SHA1-2DES; do
    pfx o "pbe_$pbe.pfx" "secret" "$pbe"
done
pfx o pw0.pfx "" PBE-SHA1-3DES
pfx o pw31.pfx "abcdefghijklmnopqrstuvwxyz01234" PBE-SHA1-3DES
pfx o pw32.pfx "abcdefghijklmnopqrstuvwxyz012345" PBE-SHA1-3DES
pfx o pw40.pfx "abcdefghijklmnopqrstuvwxyz0123456789ABCD" PBE-SHA1-3DES
pfx o pwutf8.pfx "pässwörd-ünïcødé" PBE-SHA1-3DES
ls *.p7s *.p7m *.pfx > list.txt
