#!/usr/bin/env bash
# Makes a throw-away certificate authority for the tests, a code-signing
# certificate and a server certificate for 127.0.0.1/localhost, both issued by
# it, plus a server certificate that nothing trusts. Only the test Wine prefix
# ever trusts the authority. The address is a DNS name too: Wine matches the
# host only against DNS names.
#
# Runs on every build and leaves the folder alone while its certificates stay
# valid for two more days and were made by this version of the script: a build
# folder kept for weeks must not fail every download test on expired ones.
set -euo pipefail
out=$1
days=${VIDLARK_TEST_CERTIFICATE_DAYS:-30}
script_digest=$(sha256sum "$0" | cut -d' ' -f1)
mkdir -p "$out"
cd "$out"

still_good() {
  [ "$(cat made-by 2>/dev/null)" = "$script_digest" ] || return 1
  for file in ca.der ca.pem signer.pem signer.key server.pem server.key untrusted.pem untrusted.key; do
    [ -s "$file" ] || return 1
  done
  for certificate in ca.pem signer.pem server.pem untrusted.pem; do
    openssl x509 -checkend $((2 * 86400)) -noout -in "$certificate" >/dev/null 2>&1 || return 1
  done
}
if still_good; then
  exit 0
fi

rm -f ./*.pem ./*.key ./*.der ./*.srl ./*.cnf made-by

quiet() { "$@" >/dev/null 2>&1 || { "$@"; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=Vidlark Test Root" \
  -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout ca.key -out ca.pem
openssl x509 -in ca.pem -outform der -out ca.der

issue() {  # name subject extensions
  printf '%s\n' "$3" > "$1.cnf"
  quiet openssl req -newkey rsa:2048 -nodes -subj "$2" -keyout "$1.key" -out "$1.csr"
  quiet openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days "$days" \
    -extfile "$1.cnf" -out "$1.pem"
  rm -f "$1.csr" "$1.cnf"
}
issue signer "/CN=Vidlark Test Signer" \
  "basicConstraints=CA:false
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning"
server_extensions="basicConstraints=CA:false
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"
issue server "/CN=127.0.0.1" "$server_extensions"

# The same server identity, self-signed: a client must refuse it.
quiet openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=127.0.0.1" \
  -extensions v3_untrusted -config <(printf '[req]\ndistinguished_name=dn\n[dn]\n[v3_untrusted]\n%s\n' "$server_extensions") \
  -keyout untrusted.key -out untrusted.pem

echo "$script_digest" > made-by
