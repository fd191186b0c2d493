#!/usr/bin/env bash
# Makes update installers for the client's signature check, with certificates made here and now:
#   make-test-installers.sh FOLDER [DAYS]
# In FOLDER: ca.pem (the CA a client build or test trusts), pin.sha256 (the SHA-256 of the
# publisher's certificate, the client's pin) and the installers, each a shell script that osslsigncode
# signs as a PowerShell script (its signature block is comment lines, so the script still runs):
#   good.ps1      signed by the pinned publisher
#   unsigned.ps1  not signed
#   tampered.ps1  good.ps1 changed after signing
#   foreign.ps1   signed by a publisher of another CA (its own pin: foreign.sha256)
#   expired.ps1   signed by the CA's publisher whose certificate has expired (pin: expired.sha256)
#   other.ps1     signed by another publisher of the same CA
#   appended.ps1  good.ps1 with a line appended after its signature block
#   trailing.ps1  signed by the pinned publisher, its script not ending in exit, with a line appended
#                 after the signature block that would run (it appends "appended" to FOLDER/started)
# Every installer, when run, appends the time in nanoseconds and its own name to FOLDER/started and
# writes the file-creation mask it got into FOLDER/umask.NAME.
# Certificates last DAYS days (default 2). Existing files are made again. With
# TUVO_INSTALLER_PAD_MIB=N every installer carries N MiB of comment lines (for benchmarks).
set -euo pipefail
folder=$(mkdir -p "$1" && cd "$1" && pwd)
days=${2:-2}
work=$folder/.work
rm -rf "$work"
mkdir -p "$work/db"
cd "$work"
: > db/index.txt
echo 1000 > db/serial

cat > ca.cnf <<'CNF'
[ca]
default_ca = local
[local]
database = db/index.txt
serial = db/serial
new_certs_dir = db
default_md = sha256
policy = any
x509_extensions = publisher
unique_subject = no
[any]
commonName = supplied
[publisher]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
CNF

quiet() { "$@" > /dev/null 2>&1 || { echo "make-test-installers: $1 failed" >&2; "$@"; exit 1; }; }

make_ca() { # name subject
  quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days "$days" -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign"
}
make_publisher() { # name ca subject [startdate enddate]
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$3"
  if [ $# -gt 3 ]; then
    quiet openssl ca -batch -config ca.cnf -cert "$2.pem" -keyfile "$2.key" -in "$1.csr" -out "$1.pem" \
      -startdate "$4" -enddate "$5" -notext
  else
    quiet openssl ca -batch -config ca.cnf -cert "$2.pem" -keyfile "$2.key" -in "$1.csr" -out "$1.pem" \
      -days "$days" -notext
  fi
}
pin_of() { openssl x509 -in "$1.pem" -outform DER | sha256sum | cut -d' ' -f1; }
script_named() { # name [noexit]
  printf '#!/bin/sh\n# tuvo update installer (test build)\necho "tuvo test installer %s ran"\numask > "%s/umask.%s"\nprintf "%%s %s\\n" "$(date +%%s%%N)" >> "%s/started"\n' \
    "$1" "$folder" "$1" "$1" "$folder" > "$1.plain.ps1"
  if [ "${2:-}" != noexit ]; then
    printf '# The signature block below has CRLF line ends: the script ends first.\nexit 0\n' >> "$1.plain.ps1"
  fi
  if [ "${TUVO_INSTALLER_PAD_MIB:-0}" -gt 0 ]; then
    head -c $((TUVO_INSTALLER_PAD_MIB * 1024 * 1024)) /dev/zero | tr '\0' 'x' | fold -w 1023 | sed 's/^/#/' \
      >> "$1.plain.ps1"
  fi
}
sign() { # name publisher [noexit]
  script_named "$1" "${3:-}"
  rm -f "$folder/$1.ps1"
  quiet osslsigncode sign -certs "$2.pem" -key "$2.key" -n "tuvo update" -in "$1.plain.ps1" -out "$folder/$1.ps1"
}

make_ca ca "Tuvo Test Root"
make_ca foreignca "Someone Else Root"
make_publisher publisher ca "Tuvo Test Publisher"
make_publisher otherpublisher ca "Another Publisher"
make_publisher lapsed ca "Tuvo Test Publisher" 20200101000000Z 20200201000000Z
make_publisher stranger foreignca "Tuvo Test Publisher"

cp ca.pem "$folder/ca.pem"
pin_of publisher > "$folder/pin.sha256"
pin_of stranger > "$folder/foreign.sha256"
pin_of lapsed > "$folder/expired.sha256"

sign good publisher
script_named unsigned
cp unsigned.plain.ps1 "$folder/unsigned.ps1"
sed 's/ran"/ran, changed"/' "$folder/good.ps1" > "$folder/tampered.ps1"
sign foreign stranger
sign expired lapsed
sign other otherpublisher
appended_line() { printf 'printf "%%s appended\\n" "$(date +%%s%%N)" >> "%s/started"\n' "$folder"; }
{ cat "$folder/good.ps1"; appended_line; } > "$folder/appended.ps1"
sign trailing publisher noexit
appended_line >> "$folder/trailing.ps1"
chmod 0644 "$folder"/*.ps1
rm -f "$folder/started"
cd "$folder"
rm -rf "$work"
