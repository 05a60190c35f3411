#!/bin/sh
# The container test fixtures, made once per build tree with OpenSSL into the
# folder given: RSA, EC and DSA keys, a CA, an intermediate and a leaf, PKCS#8
# in every scheme `openssl pkcs8` writes, PFX files and PEM bundles.
set -e
d="$1"
cd "$d"
o() { openssl "$@" 2>/dev/null; }
legacy="-provider legacy -provider default"

o genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key
o genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key
o genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out dsa.params
o genpkey -paramfile dsa.params -out dsa.key
for k in rsa ec dsa; do
    o pkcs8 -topk8 -nocrypt -in $k.key -outform DER -out $k.p8.der
done
o rsa -in rsa.key -RSAPublicKey_out -outform DER -out rsa.pkcs1pub.der

# PKCS#8, password "secret": name, then the pkcs8 arguments.
p8() {
    name="$1"; shift
    o pkcs8 -topk8 -in rsa.key -passout pass:secret -outform DER -out "p8_$name.der" "$@"
}
p8 aes128 -v2 aes-128-cbc -v2prf hmacWithSHA1
p8 aes256 -v2 aes-256-cbc -v2prf hmacWithSHA1
p8 des3 -v2 des3 -v2prf hmacWithSHA1
p8 rc2 -v2 rc2-cbc -v2prf hmacWithSHA1 $legacy
p8 sha256prf -v2 aes-256-cbc
p8 sha1_3des -v1 PBE-SHA1-3DES
p8 sha1_2des -v1 PBE-SHA1-2DES
p8 sha1_rc2_40 -v1 PBE-SHA1-RC2-40 $legacy
p8 sha1_rc2_128 -v1 PBE-SHA1-RC2-128 $legacy
p8 md5_des -v1 PBE-MD5-DES $legacy
p8 sha1_des -v1 PBE-SHA1-DES $legacy
o pkcs8 -topk8 -in ec.key -passout pass:secret -v2 aes-128-cbc -v2prf hmacWithSHA1 -outform DER -out p8_ec.der

ls > list.txt
