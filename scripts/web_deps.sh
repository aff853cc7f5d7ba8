#!/usr/bin/env bash
# Builds the libraries of the web build from Debian's source packages with Debian's emscripten,
# into a cache folder outside the tree that is reused while the versions stay the same.
# Prints the prefix to pass as KOLVANT_WEB_PREFIX on its last line.
#   scripts/web_deps.sh [-jN]
set -euo pipefail
tree="$(cd "$(dirname "$0")/.." && pwd)"

jobs=4
for a in "$@"; do
  case "$a" in
    -j*) jobs="${a#-j}" ;;
    *) echo "usage: $0 [-jN]" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The tools: emscripten, a browser for the browser test, and what apt-get source and the
# SQLite amalgamation need.
tools=(emscripten chromium dpkg-dev autoconf automake libtool tcl cmake ninja-build pkg-config
  googletest libglm-dev nlohmann-json3-dev libcli11-dev libtweeny-dev)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# apt-get source needs deb-src entries: the same archive as the binary entries.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding deb-src entries for the configured archive" >&2
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
    $sudo install -m 644 "$tmp" /etc/apt/sources.list.d/kolvant-deb-src.sources
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp"
    $sudo install -m 644 "$tmp" /etc/apt/sources.list.d/kolvant-deb-src.list
  fi
  rm -f "$tmp"
  $sudo apt-get update -qq
fi

sources=(libsdl2 freetype libsdl2-ttf libsdl2-image box2d sqlite3 libsodium fmtlib spdlog)
versions=""
for s in "${sources[@]}"; do
  v=$(apt-cache showsrc --only-source "$s" | sed -n 's/^Version: //p' | sort -V | tail -1)
  [ -n "$v" ] || { echo "No source package $s in the archive" >&2; exit 1; }
  versions+="$s=$v "
done
versions+="googletest=$(dpkg-query -W -f='${Version}' googletest) "
versions+="emcc=$(emcc --version | sed -n 1p) "
# Bump when the recipe below changes what it builds.
versions+="recipe=1"
hash=$(echo "$versions" | sha256sum | cut -c1-12)
cache="${KOLVANT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvant-web}/$hash"
prefix="$cache/prefix"

if [ -f "$cache/done" ]; then
  echo "$prefix"
  exit 0
fi

echo "Building web libraries into $cache ($versions)" >&2
start=$(date +%s)
rm -rf "$cache"
mkdir -p "$cache/src" "$cache/build" "$prefix/include" "$prefix/lib/pkgconfig"
cd "$cache/src"
for s in "${sources[@]}"; do
  apt-get source -qq --only-source "$s" >/dev/null 2>&1 || apt-get source --only-source "$s"
done

# emcc's node needs Debian's module path; fetch must stay off for its own scripts.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
cflags="-O2"

srcdir() { find "$cache/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

cmake_build() {  # name source-dir cmake-args...
  local name=$1 dir=$2
  shift 2
  echo "  $name" >&2
  emcmake cmake -S "$dir" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" "$@" >"$cache/build/$name.log" 2>&1 ||
    { tail -30 "$cache/build/$name.log" >&2; exit 1; }
  cmake --build "$cache/build/$name" -j"$jobs" >>"$cache/build/$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build/$name.log" 2>&1 ||
    { tail -30 "$cache/build/$name.log" >&2; exit 1; }
}

# SDL without threads: the web build runs on the page's main thread alone. Its configure
# checks' answers are preloaded when they were taken with this same compiler.
sdl_checks=()
checks="$tree/cmake/WebSdl2Checks.cmake"
sdl_version=$(sed -n "1s/^# What SDL2 \([^ ']*\)'s .*/\1/p" "$checks" 2>/dev/null || true)
if [ -f "$checks" ] && [ "$(sed -n '1s/^# .*with: //p' "$checks")" = "$(emcc --version | sed -n 1p)" ] &&
  [[ "$(basename "$(srcdir libsdl2)")" == "libsdl2-$sdl_version+"* || "$(basename "$(srcdir libsdl2)")" == "libsdl2-$sdl_version" ]]; then
  sdl_checks=(-C "$checks")
fi
cmake_build sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF "${sdl_checks[@]}"
cmake_build freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
cmake_build sdl2_ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF
# Images through the bundled stb decoder; PNG out through the bundled writer.
cmake_build sdl2_image "$(srcdir libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF
# Its package file asks for libjpeg and libpng even when the bundled decoder replaces them.
sed -i -E 's/^if\(SDL2IMAGE_(JPG|PNG) AND NOT SDL2IMAGE_VENDORED/if(SDL2IMAGE_\1 AND NOT SDL2IMAGE_BACKEND_STB AND NOT SDL2IMAGE_VENDORED/' \
  "$prefix/lib/cmake/SDL2_image/SDL2_imageConfig.cmake"
cmake_build box2d "$(srcdir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF
cmake_build fmt "$(srcdir fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF
cmake_build spdlog "$(srcdir spdlog)" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
  -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_NO_THREAD_ID=ON
cmake_build googletest /usr/src/googletest -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON

# SQLite: the amalgamation made natively, compiled single-threaded.
echo "  sqlite3" >&2
(
  cd "$(srcdir sqlite3)"
  mkdir -p native && cd native
  ../configure -q >/dev/null 2>&1 && make -s sqlite3.c >/dev/null 2>&1
  emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  v=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
  printf 'prefix=%s\nName: sqlite3\nDescription: SQLite\nVersion: %s\nLibs: -L${prefix}/lib -lsqlite3\nCflags: -I${prefix}/include\n' \
    "$prefix" "$v" >"$prefix/lib/pkgconfig/sqlite3.pc"
) || { echo "sqlite3 failed" >&2; exit 1; }

echo "  libsodium" >&2
(
  cd "$(srcdir libsodium)"
  ./autogen.sh -s >"$cache/build/libsodium.log" 2>&1 || ./autogen.sh >>"$cache/build/libsodium.log" 2>&1
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared \
    --enable-static --disable-asm --without-pthreads --disable-ssp CFLAGS="$cflags" \
    >>"$cache/build/libsodium.log" 2>&1
  emmake make -j"$jobs" install >>"$cache/build/libsodium.log" 2>&1
) || { tail -30 "$cache/build/libsodium.log" >&2; exit 1; }

# Header-only libraries come from their Debian packages as they are.
cp -r /usr/include/glm /usr/include/nlohmann /usr/include/CLI /usr/include/tweeny "$prefix/include/"
header_config() {  # package target
  mkdir -p "$prefix/lib/cmake/$1"
  cat >"$prefix/lib/cmake/$1/$1Config.cmake" <<EOF
if(NOT TARGET $2)
  add_library($2 INTERFACE IMPORTED)
  set_target_properties($2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
endif()
EOF
}
header_config glm glm::glm
header_config nlohmann_json nlohmann_json::nlohmann_json
header_config CLI11 CLI11::CLI11

# The static libraries answer to the names the native build links.
for lib in SDL2_ttf SDL2_image; do
  cat >>"$prefix/lib/cmake/$lib/${lib}Config.cmake" <<EOF
if(TARGET $lib::$lib-static AND NOT TARGET $lib::$lib)
  add_library($lib::$lib INTERFACE IMPORTED)
  set_target_properties($lib::$lib PROPERTIES INTERFACE_LINK_LIBRARIES $lib::$lib-static)
endif()
EOF
done

# What emscripten brings itself is named the way the native build asks for it.
printf 'Name: openal\nDescription: emscripten OpenAL\nVersion: 1.1\nLibs: -lopenal\nCflags:\n' \
  >"$prefix/lib/pkgconfig/openal.pc"
printf 'Name: glesv2\nDescription: emscripten WebGL\nVersion: 3.0\nLibs: -sMAX_WEBGL_VERSION=2\nCflags:\n' \
  >"$prefix/lib/pkgconfig/glesv2.pc"

echo "$versions" >"$cache/versions"
touch "$cache/done"
echo "Web libraries built in $(($(date +%s) - start)) s" >&2
echo "$prefix"
