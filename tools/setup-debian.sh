#!/usr/bin/env bash
# Installs everything the project builds, tests and benchmarks with on Debian 12.
# Idempotent: prints nothing and touches nothing when all packages are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # application
  qt6-base-dev fonts-noto-cjk
  xvfb  # xvfb-run: the program on a machine without a display
  xdotool  # the demo drives the window itself when there is no display
  # test peers
  dosfstools mtools fusefat fuse3 fdisk gzip bzip2 p7zip-full
  python3 python3-cryptography openssl gnutls-bin openssh-server openssh-client python3-asyncssh
  default-jdk-headless libxml2-utils python3-lxml jq curl socat microsocks dante-server tinyproxy
  tzdata faketime locales icu-devtools
  # HTTP authentication peers: NTLM, OAuth 1.0a, a throw-away Kerberos realm, Digest server
  python3-impacket python3-ntlm-auth python3-oauthlib krb5-kdc krb5-admin-server krb5-user python3-gssapi apache2 apache2-utils
  # ASN.1 and RSA peers
  python3-asn1crypto python3-pyasn1 dumpasn1
  # PKITS certificates and other X.509 vectors
  python3-cryptography-vectors
  # PKCS#12 peer: NSS pk12util and certutil
  libnss3-tools
  # JWK peer
  python3-jwcrypto
  # HTTP engine peers
  nginx-light
  # MIME peers: DKIM relaxed canonicalisation
  python3-dkim
  # HTTP client peers: AWS signers, JWT verification
  python3-botocore python3-jwt
  # cookies: the system's copy of the Public Suffix List
  publicsuffix
  # benchmark peers (Release builds only)
  zlib1g-dev libbz2-dev libssl-dev libxml2-dev rapidjson-dev libgmp-dev
  libcurl4-openssl-dev  # the in-memory download peer: libcurl with a write callback
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
# Servers among the peers are started by the tests themselves, never as services.
$sudo env RUNLEVEL=1 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
