#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  lld
  libbox2d-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libopenal-dev
  libsqlite3-dev
  nlohmann-json3-dev
  libspdlog-dev libfmt-dev
  libcpp-httplib-dev libssl-dev
  libsodium-dev
  libpqxx-dev postgresql
  libglm-dev
  libtweeny-dev
  libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  clang libclang-rt-dev
  xvfb xauth
  librsvg2-bin desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
