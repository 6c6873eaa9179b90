#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need. Idempotent and
# quick when everything is present. Usage: install-deps.sh [run]  ("run" adds the Japanese font
# and the virtual display the program wants on a machine without a desktop).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev libsodium-dev libsqlite3-dev libcurl4-openssl-dev mdbtools-dev
          libgtest-dev libgmock-dev libbenchmark-dev libxcb-damage0-dev
          python3 python3-aiosmtpd python3-pyftpdlib openssl fonts-ipafont-gothic locales)
if [ "${1:-}" = run ]; then
  packages+=(xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma: the tests write and read the files under it, since the files'
# numbers must not follow the user's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the locale de_DE.UTF-8"
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
