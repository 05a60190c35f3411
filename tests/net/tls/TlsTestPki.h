// The certificates of the TLS tests, made with OpenSSL in a folder: a test
// CA (ca.pem, ca.der) and, signed by it for localhost and 127.0.0.1, an RSA
// (rsa.*) and a P-256 (ec.*) server; one for other.test only (other.*), one
// that expired in 2020 (expired.*), a self-signed leaf (self.*) and the
// ffdhe2048 group (dh2048.pem); a client certificate (client.*, with its key
// in client.both.pem); an intermediate CA under the test CA (inter.*) and a
// localhost server issued by it (chained.*).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "tests/net/tls/TlsTestBytes.h"
#include "tests/support/Command.h"

namespace tlstest {

inline void makeTestPki(const std::string &dir)
{
    const std::string d = zdtest::shellQuote(dir);
    const std::string script = "set -e; cd " + d + R"SH(
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "/CN=Interop Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl x509 -in ca.pem -outform DER -out ca.der
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > leaf.ext
printf 'subjectAltName=DNS:other.test\nextendedKeyUsage=serverAuth\n' > other.ext
issue() { openssl x509 -req -in $1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $1.pem -days ${3:-30} -extfile $2 2>/dev/null; }
openssl req -newkey rsa:2048 -nodes -keyout rsa.key -out rsa.csr -subj "/CN=localhost" 2>/dev/null
issue rsa leaf.ext
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -out ec.csr -subj "/CN=localhost" 2>/dev/null
issue ec leaf.ext
cp rsa.csr other.csr; cp rsa.key other.key; issue other other.ext
cp rsa.csr expired.csr; cp rsa.key expired.key
faketime '2020-01-01 00:00:00' openssl x509 -req -in expired.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
  -out expired.pem -days 2 -extfile leaf.ext 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost" 2>/dev/null
openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out dh2048.pem 2>/dev/null
printf 'extendedKeyUsage=clientAuth\nbasicConstraints=CA:FALSE\n' > client.ext
openssl req -newkey rsa:2048 -nodes -keyout client.key -out client.csr -subj "/CN=Test Client" 2>/dev/null
issue client client.ext
cat client.pem client.key > client.both.pem
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' > inter.ext
openssl req -newkey rsa:2048 -nodes -keyout inter.key -out inter.csr -subj "/CN=Interop Test Intermediate" 2>/dev/null
issue inter inter.ext
cp rsa.csr chained.csr; cp rsa.key chained.key
openssl x509 -req -in chained.csr -CA inter.pem -CAkey inter.key -CAcreateserial -out chained.pem -days 30 \
  -extfile leaf.ext 2>/dev/null
)SH";
    zdtest::mustRun(script);
}

inline Bytes readFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tlstest
