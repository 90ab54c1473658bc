#!/bin/bash
# make_test_ca.sh OUTDIR
#
# Makes the certificates of the fake store: a test CA (ca.pem, ca.key) and a
# server certificate signed by it (server.pem, server.key) for 127.0.0.1 and
# localhost. Both start a day in the past, so a clock that is a little off
# does not matter. Does nothing when a usable set is already there.
set -euo pipefail

out=${1:?usage: make_test_ca.sh OUTDIR}
mkdir -p "$out"

if [[ -f $out/ca.pem && -f $out/ca.key && -f $out/server.pem && -f $out/server.key ]] &&
    openssl x509 -in "$out/server.pem" -noout -checkend 86400 >/dev/null; then
    exit 0
fi

work=$(mktemp -d "$out/.make.XXXXXX")
trap 'rm -rf "$work"' EXIT

start=$(date -u -d '1 day ago' +%Y%m%d%H%M%SZ)

cat >"$work/ca.cnf" <<EOF
[ca]
default_ca = test_ca

[test_ca]
dir = $work
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none

[any_name]
commonName = supplied

[req]
distinguished_name = req_name
prompt = no

[req_name]
CN = varnick test CA

[ca_ext]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[server_ext]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
touch "$work/index.txt"
openssl rand -hex 16 >"$work/serial"

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

newkey "$work/ca.key"
openssl req -new -config "$work/ca.cnf" -key "$work/ca.key" -out "$work/ca.csr"
openssl ca -batch -notext -config "$work/ca.cnf" -selfsign -keyfile "$work/ca.key" \
    -in "$work/ca.csr" -out "$work/ca.pem" -extensions ca_ext \
    -startdate "$start" -days 3650 2>/dev/null

newkey "$work/server.key"
openssl req -new -key "$work/server.key" -subj "/CN=localhost" -out "$work/server.csr"
openssl ca -batch -notext -config "$work/ca.cnf" -cert "$work/ca.pem" -keyfile "$work/ca.key" \
    -in "$work/server.csr" -out "$work/server.pem" -extensions server_ext \
    -startdate "$start" -days 730 2>/dev/null

openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null
for f in ca.key server.key ca.pem server.pem; do
    mv -f "$work/$f" "$out/$f"
done
