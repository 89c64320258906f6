#!/usr/bin/env bash
# Makes the certificates the TLS tests use, in the folder given:
#   ca.pem                  the authority the tests trust
#   good.pem / good.key     localhost and 127.0.0.1, from ca.pem
#   other-host.pem / .key   elsewhere.invalid only, from ca.pem
#   expired.pem / .key      localhost and 127.0.0.1, from ca.pem, expired in 2020
#   untrusted.pem / .key    localhost and 127.0.0.1, from an authority nobody trusts
set -euo pipefail
cd "$1"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; chmod 600 "$1"; }
authority() {
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$1 test authority" -days 2 -out "$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
# signed NAME AUTHORITY SUBJECT-ALT-NAMES START END
signed() {
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr" 2>/dev/null
  mkdir -p "db-$1"
  : > "db-$1/index.txt"
  cat > "db-$1/ca.conf" <<CONF
[ca]
default_ca = test
[test]
dir = db-$1
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
private_key = $2.key
certificate = $2.pem
default_md = sha256
policy = anything
copy_extensions = none
unique_subject = no
[anything]
commonName = supplied
[leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = $3
CONF
  openssl rand -hex 8 > "db-$1/serial"
  openssl ca -batch -notext -config "db-$1/ca.conf" -extensions leaf -startdate "$4" -enddate "$5" \
    -in "$1.csr" -out "$1.pem" 2>/dev/null
}
now=$(date -u -d '1 hour ago' +%Y%m%d%H%M%SZ)
tomorrow=$(date -u -d tomorrow +%Y%m%d%H%M%SZ)
authority ca
authority rogue
signed good ca "DNS:localhost,IP:127.0.0.1" "$now" "$tomorrow"
signed other-host ca "DNS:elsewhere.invalid" "$now" "$tomorrow"
signed expired ca "DNS:localhost,IP:127.0.0.1" 20200101000000Z 20200102000000Z
signed untrusted rogue "DNS:localhost,IP:127.0.0.1" "$now" "$tomorrow"
