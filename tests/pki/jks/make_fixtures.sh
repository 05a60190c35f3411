#!/bin/sh
# The key store test fixtures, made once per build tree into the folder
# given: stores written by keytool (JKS and JCEKS with RSA, EC and DSA keys,
# trusted certificates and an AES secret key), certificates and PFX files
# made with OpenSSL (a leaf and the same leaf renewed), the Java reader
# compiled, and its dump of keytool's stores.
set -eu
. "$(dirname "$0")/../fixture_steps.sh"
d="$1"
src="$(cd "$(dirname "$0")" && pwd)"
cd "$d"
rm -f ./*.jks ./*.jceks
o() { run openssl "$@"; }
kt() { run keytool "$@" -storepass storepw -keypass storepw -noprompt; }

# A CA and a leaf signed by it, as PEM, and the leaf with its key and the CA as a PFX.
o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Jks Test CA/O=Zandrel Tests"
o req -new -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj "/CN=Jks Leaf/O=Zandrel Tests"
o x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 -out leaf.pem
o pkcs12 -export -legacy -in leaf.pem -inkey leaf.key -certfile ca.pem -name "leaf key" -passout pass:pfxpw -out leaf.pfx
cat leaf.key leaf.pem ca.pem > leaf_bundle.pem
# The leaf renewed: the same subject with a new key and serial number.
o req -new -newkey rsa:2048 -nodes -keyout renewed.key -out renewed.csr -subj "/CN=Jks Leaf/O=Zandrel Tests"
o x509 -req -in renewed.csr -CA ca.pem -CAkey ca.key -set_serial 0x0abc -days 3650 -out renewed.pem
o pkcs12 -export -legacy -in renewed.pem -inkey renewed.key -certfile ca.pem -passout pass:pfxpw -out renewed.pfx

for type in JKS JCEKS; do
    f=keytool_$(echo $type | tr A-Z a-z).jks
    kt -genkeypair -storetype $type -keystore $f -alias RsaKey -keyalg RSA -keysize 2048 -dname "CN=Rsa Key,O=Zandrel Tests" -validity 3650
    kt -genkeypair -storetype $type -keystore $f -alias eckey -keyalg EC -groupname secp256r1 -dname "CN=Ec Key,O=Zandrel Tests" -validity 3650
    kt -importcert -storetype $type -keystore $f -alias trustedca -file ca.pem
done
kt -genkeypair -storetype JKS -keystore keytool_jks.jks -alias dsakey -keyalg DSA -keysize 2048 -dname "CN=Dsa Key,O=Zandrel Tests" -validity 3650
kt -genseckey -storetype JCEKS -keystore keytool_jceks.jks -alias aeskey -keyalg AES -keysize 128

javac -d . "$src/JksPeer.java"
java -cp . JksPeer JKS keytool_jks.jks storepw storepw JCEKS keytool_jceks.jks storepw storepw > keytool_dump.txt
# A store the Java reader cannot open, or none listed, stops the script.
if grep "^error " keytool_dump.txt >&2 || ! grep -q "^alias=" keytool_dump.txt; then
    echo "make_fixtures.sh: the Java reader did not list keytool's stores" >&2
    exit 1
fi
ls > list.txt
