#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need. Idempotent and
# quick when everything is present. Usage: install-deps.sh [run]  ("run" adds the Japanese font
# and the virtual display the program wants on a machine without a desktop).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev libsodium-dev libsqlite3-dev libcurl4-openssl-dev mdbtools-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          python3 fonts-ipafont-gothic)
if [ "${1:-}" = run ]; then
  packages+=(xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
