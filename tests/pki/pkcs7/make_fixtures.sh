#!/bin/sh
# The PKCS#7 test fixtures, made once per test run with OpenSSL into the folder
# given: a CA with RSA, RSA-PSS, ECDSA and DSA signers and an RSA recipient,
# contents of 200 bytes, 300 bytes and 3 MB, and what `openssl cms` makes of them.
set -eu
# A tool that fails stops the script with its command line and output.
run() {
    if ! out=$("$@" 2>&1); then
        printf 'make_fixtures.sh: %s failed:\n%s\n' "$*" "$out" >&2
        exit 1
    fi
}
d="$1"
cd "$d"
o() { run openssl "$@"; }

o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Test PKCS7 CA/O=Zandrel Tests"
signer() { # name, key arguments
    name="$1"; shift
    o genpkey "$@" -out "$name.key"
    o req -new -key "$name.key" -out "$name.csr" -subj "/CN=$name signer/O=Zandrel Tests"
    o x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" -days 3650
    o x509 -in "$name.pem" -outform DER -out "$name.der"
    o pkey -in "$name.key" -outform DER -out "$name.key.der"
}
signer rsa -algorithm RSA -pkeyopt rsa_keygen_bits:2048
signer rsa2 -algorithm RSA -pkeyopt rsa_keygen_bits:2048
signer ec -algorithm EC -pkeyopt ec_paramgen_curve:P-256
o genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params
signer dsa -paramfile dsa.params
# A self-signed signer whose serial starts with a zero byte in DER (top bit set).
o req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 3650 -subj "/CN=self signer" -set_serial 0x80112233
o x509 -in ca.pem -outform DER -out ca.der

head -c 200 /dev/urandom > c200.bin
head -c 300 /dev/urandom > c300.bin
head -c 3000000 /dev/urandom > c3m.bin

sign() { # output, content, extra arguments
    out="$1"; in="$2"; shift 2
    o cms -sign -binary -in "$in" -outform DER -out "$out" "$@"
}
sign rsa_sha256_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha256
sign rsa_sha1_opaque200.p7m c200.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha1
sign rsa_sha512_opaque300.p7m c300.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha512
sign rsa_opaque3m.p7m c3m.bin -nodetach -signer rsa.pem -inkey rsa.key -md sha256
sign rsa_noattr_detached.p7s c300.bin -noattr -signer rsa.pem -inkey rsa.key -md sha256
sign pss_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha256 -keyopt rsa_padding_mode:pss
sign ec_detached.p7s c300.bin -signer ec.pem -inkey ec.key -md sha256
sign ec_noattr_detached.p7s c300.bin -noattr -signer ec.pem -inkey ec.key -md sha384
sign dsa_detached.p7s c300.bin -signer dsa.pem -inkey dsa.key -md sha256
sign two_signers.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha1 -signer ec.pem -inkey ec.key -md sha256
sign self_detached.p7s c300.bin -signer self.pem -inkey self.key -md sha256
sign md5_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md md5
sign sha224_detached.p7s c300.bin -signer rsa.pem -inkey rsa.key -md sha224

enc() { # output, cipher arguments
    out="$1"; shift
    o cms -encrypt -binary -in c300.bin -outform DER -out "$out" -recip rsa.pem "$@"
}
enc env_aes128.p7m -aes128
enc env_aes256.p7m -aes256
enc env_des3.p7m -des3
enc env_rc2_40.p7m -rc2-40-cbc -provider legacy -provider default
enc env_rc2_128.p7m -rc2 -provider legacy -provider default
enc env_oaep_sha1.p7m -keyopt rsa_padding_mode:oaep
enc env_oaep_sha256.p7m -keyopt rsa_padding_mode:oaep -keyopt rsa_oaep_md:sha256
o cms -encrypt -binary -in c200.bin -outform DER -out env_two.p7m -aes256 -recip rsa2.pem -recip rsa.pem

# PFX files whose certificate bag is PKCS#7 EncryptedData under each PKCS#12 PBE.
pfx() { # output, password, cert PBE
    o pkcs12 -export -legacy -in rsa.pem -inkey rsa.key -out "$1" -passout "pass:$2" -certpbe "$3" -keypbe PBE-SHA1-3DES
}
for pbe in PBE-SHA1-RC2-40 PBE-SHA1-RC2-128 PBE-SHA1-RC4-128 PBE-SHA1-RC4-40 PBE-SHA1-3DES PBE-SHA1-2DES; do
    pfx "pbe_$pbe.pfx" "secret" "$pbe"
done
pfx pw0.pfx "" PBE-SHA1-3DES
pfx pw31.pfx "abcdefghijklmnopqrstuvwxyz01234" PBE-SHA1-3DES
pfx pw32.pfx "abcdefghijklmnopqrstuvwxyz012345" PBE-SHA1-3DES
pfx pw40.pfx "abcdefghijklmnopqrstuvwxyz0123456789ABCD" PBE-SHA1-3DES
pfx pwutf8.pfx "pässwörd-ünïcødé" PBE-SHA1-3DES
ls *.p7s *.p7m *.pfx > list.txt
