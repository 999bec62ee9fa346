#!/usr/bin/env bash
# Makes a throw-away certificate authority for the tests, a code-signing
# certificate and a server certificate for 127.0.0.1/localhost, both issued by
# it. Only the test Wine prefix ever trusts the authority. The address is a
# DNS name too: Wine matches the host only against DNS names.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.pem ./*.key ./*.der ./*.srl ./*.cnf

quiet() { "$@" >/dev/null 2>&1 || { "$@"; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Vidlark Test Root" \
  -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout ca.key -out ca.pem
openssl x509 -in ca.pem -outform der -out ca.der

issue() {  # name subject extensions
  printf '%s\n' "$3" > "$1.cnf"
  quiet openssl req -newkey rsa:2048 -nodes -subj "$2" -keyout "$1.key" -out "$1.csr"
  quiet openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile "$1.cnf" -out "$1.pem"
  rm -f "$1.csr" "$1.cnf"
}
issue signer "/CN=Vidlark Test Signer" \
  "basicConstraints=CA:false
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning"
issue server "/CN=127.0.0.1" \
  "basicConstraints=CA:false
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"
