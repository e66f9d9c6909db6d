#!/usr/bin/env bash
# Installs the build dependencies from Debian packages (only what is missing).
set -euo pipefail
PKGS=(cmake ninja-build clang-16 lld-16 libclang-rt-16-dev qt6-base-dev qcoro-qt6-dev
      nlohmann-json3-dev libtsl-ordered-map-dev googletest libgtest-dev libgmock-dev
      libssl-dev openssl)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
