#!/bin/sh
# The container test fixtures, made once per build tree with OpenSSL into the
# folder given: RSA, EC and DSA keys, a CA, an intermediate and a leaf, PKCS#8
# in every scheme `openssl pkcs8` writes, PFX files and PEM bundles.
set -eu
. "$(dirname "$0")/../fixture_steps.sh"
d="$1"
cd "$d"
rm -f unmade.txt
o() { run openssl "$@"; }
m() { may openssl "$@"; }
legacy="-provider legacy -provider default"

o genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key
o genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key
m genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params
m genpkey -paramfile dsa.params -out dsa.key
for k in rsa ec; do
    o pkcs8 -topk8 -nocrypt -in $k.key -outform DER -out $k.p8.der
done
m pkcs8 -topk8 -nocrypt -in dsa.key -outform DER -out dsa.p8.der
o rsa -in rsa.key -RSAPublicKey_out -outform DER -out rsa.pkcs1pub.der

# PKCS#8, password "secret": o or m, name, then the pkcs8 arguments.
p8() {
    r="$1"; name="$2"; shift 2
    $r pkcs8 -topk8 -in rsa.key -passout pass:secret -outform DER -out "p8_$name.der" "$@"
}
p8 o aes128 -v2 aes-128-cbc -v2prf hmacWithSHA1
p8 o aes256 -v2 aes-256-cbc -v2prf hmacWithSHA1
p8 o des3 -v2 des3 -v2prf hmacWithSHA1
p8 m rc2 -v2 rc2-cbc -v2prf hmacWithSHA1 $legacy
p8 o sha256prf -v2 aes-256-cbc
p8 o sha1_3des -v1 PBE-SHA1-3DES
p8 o sha1_2des -v1 PBE-SHA1-2DES
p8 m sha1_rc2_40 -v1 PBE-SHA1-RC2-40 $legacy
p8 m sha1_rc2_128 -v1 PBE-SHA1-RC2-128 $legacy
p8 m md5_des -v1 PBE-MD5-DES $legacy
p8 m sha1_des -v1 PBE-SHA1-DES $legacy
o pkcs8 -topk8 -in ec.key -passout pass:secret -v2 aes-128-cbc -v2prf hmacWithSHA1 -outform DER -out p8_ec.der

# A CA, an intermediate and a leaf for the RSA key.
o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Test Container CA/O=Zandrel Tests"
o req -new -newkey rsa:2048 -nodes -keyout int.key -out int.csr -subj "/CN=Test Intermediate/O=Zandrel Tests"
printf 'basicConstraints=critical,CA:TRUE\n' > ca.ext
o x509 -req -in int.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out int.pem -days 3650 -extfile ca.ext
o req -new -key rsa.key -out leaf.csr -subj "/CN=Test Leaf/O=Zandrel Tests/OU=A/OU=B"
o x509 -req -in leaf.csr -CA int.pem -CAkey int.key -CAcreateserial -out leaf.pem -days 3650
cat int.pem ca.pem > chain.pem
cat ca.pem int.pem > chain_rootfirst.pem

# PFX files: o or m, name, then the pkcs12 arguments (password "secret" unless given).
pfx() {
    r="$1"; name="$2"; shift 2
    $r pkcs12 -export -in leaf.pem -inkey rsa.key -out "$name.pfx" "$@"
}
pfx m legacy -legacy -certfile chain.pem -name "my key" -CSP "Microsoft Enhanced Cryptographic Provider v1.0" -passout pass:secret
pfx m rootfirst -legacy -certfile chain_rootfirst.pem -passout pass:secret
# The legacy.pfx contents under the 3DES and SHA-1 MAC the default provider has.
pfx o chain_3des -certpbe PBE-SHA1-3DES -keypbe PBE-SHA1-3DES -macalg sha1 -certfile chain.pem -name "my key" \
    -CSP "Microsoft Enhanced Cryptographic Provider v1.0" -passout pass:secret
pfx o default -certfile chain.pem -passout pass:secret
pfx o sha1_3des -keypbe PBE-SHA1-3DES -certpbe NONE -macalg sha1 -passout pass:secret
pfx m nomac -legacy -nomac -passout pass:secret
pfx m empty -legacy -passout pass:
# The SHA-1 MAC of -legacy, with what the default provider has where the
# file is about something else than the legacy ciphers.
pfx o keybag -keypbe NONE -certpbe NONE -macalg sha1 -passout pass:secret
o pkcs12 -export -nokeys -certpbe PBE-SHA1-3DES -macalg sha1 -in leaf.pem -certfile chain.pem -out nokey.pfx \
    -passout pass:secret
o genpkey -algorithm ed25519 -out ed.key
o req -x509 -new -key ed.key -out ed.pem -days 3650 -subj "/CN=Ed Leaf"
o pkcs12 -export -certpbe PBE-SHA1-3DES -keypbe PBE-SHA1-3DES -macalg sha1 -in ed.pem -inkey ed.key -out ed.pfx \
    -passout pass:secret

# PEM: traditional encrypted keys (LF, and CR LF for one), bundles, p7b, pkcs12 -nodes.
for c in des3 aes128 aes192 aes256; do
    o rsa -in rsa.key -traditional -$c -passout pass:secret -out "trad_rsa_$c.pem"
    m dsa -in dsa.key -$c -passout pass:secret -out "trad_dsa_$c.pem"
    o ec -in ec.key -$c -passout pass:secret -out "trad_ec_$c.pem"
done
sed 's/$/\r/' trad_rsa_aes256.pem > trad_rsa_aes256_crlf.pem
o req -new -key ec.key -out ec.csr -subj "/CN=Request"
o pkey -in ec.key -pubout -out ec.pub.pem
cat leaf.pem int.pem rsa.key ec.csr ec.pub.pem ca.pem > bundle.pem
o crl2pkcs7 -nocrl -certfile chain.pem -out chain.p7b.pem
o crl2pkcs7 -nocrl -certfile chain.pem -outform DER -out chain.p7b
o pkcs12 -in chain_3des.pfx -passin pass:secret -nodes -out nodes.pem
for f in leaf int ca; do o x509 -in $f.pem -outform DER -out $f.der; done

ls > list.txt
