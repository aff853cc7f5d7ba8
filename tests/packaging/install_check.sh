#!/usr/bin/env bash
# install_check.sh STEP BUILD WORK VERSION APP_ID HAS_SERVER PACKAGING
# install: installs the build into WORK/prefix. run: the installed game runs from another
# folder. validate: desktop entry, metadata, icons. deb: the packages hold what the install holds.
set -euo pipefail
step=$1 build=$2 work=$3 version=$4 app=$5 server=$6 packaging=$7
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

case $step in
install)
  rm -rf "$work"
  mkdir -p "$work"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log"
  [ -x "$prefix/bin/kolvant" ] || fail "no bin/kolvant in the install"
  ;;

run)
  here=$(mktemp -d "$work/run.XXXXXX")
  mkdir -p "$here/elsewhere" "$here/home"
  cd "$here/elsewhere"
  real_prefix=$(realpath "$prefix")
  # A player's environment: their own home, no developer override, nothing from the build.
  run() {
    env -u KOLVANT_CONFIG_DIR -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$here/home" "$@"
  }

  [ "$(run "$prefix/bin/kolvant" --version)" = "kolvant $version" ] || fail "--version: $(run "$prefix/bin/kolvant" --version)"

  run "$prefix/bin/kolvant" --headless --frames 200 >"$here/frames.log" 2>&1 ||
    { cat "$here/frames.log"; fail "headless run failed"; }
  grep -q "^frames: 200$" "$here/frames.log" || fail "did not run 200 frames"
  grep -q "Settings from $real_prefix/share/kolvant$" "$here/frames.log" ||
    { cat "$here/frames.log"; fail "settings not read from the installed share/kolvant"; }
  if grep -qi "not found" "$here/frames.log"; then cat "$here/frames.log"; fail "a file was missing"; fi
  [ -d "$here/home/.local/share/kolvant" ] || fail "player data not kept in the XDG data home"

  run "$prefix/bin/kolvant" --headless --frames 3 --window 270x585 --data-dir data \
    --screenshot shot.png >"$here/shot.log" 2>&1 || { cat "$here/shot.log"; fail "screenshot run failed"; }
  file shot.png | grep "PNG image data, 270 x 585" >/dev/null || fail "screenshot: $(file shot.png)"

  # Developers point elsewhere: the variable, and the option over it.
  mkdir -p "$here/dev-a" "$here/dev-b"
  cp "$prefix/share/kolvant/"* "$here/dev-a/"
  cp "$prefix/share/kolvant/"* "$here/dev-b/"
  KOLVANT_CONFIG_DIR="$here/dev-a" HOME="$here/home" "$prefix/bin/kolvant" --headless --frames 2 \
    --data-dir data >"$here/env.log" 2>&1
  grep -q "Settings from $here/dev-a$" "$here/env.log" || fail "KOLVANT_CONFIG_DIR ignored"
  KOLVANT_CONFIG_DIR="$here/dev-a" HOME="$here/home" "$prefix/bin/kolvant" --headless --frames 2 \
    --data-dir data --config-dir "$here/dev-b" >"$here/option.log" 2>&1
  grep -q "Settings from $here/dev-b$" "$here/option.log" ||
    fail "--config-dir does not win over KOLVANT_CONFIG_DIR"
  rm -rf "$here"
  ;;

validate)
  desktop=$prefix/share/applications/$app.desktop
  metainfo=$prefix/share/metainfo/$app.metainfo.xml
  desktop-file-validate "$desktop"
  appstreamcli validate --no-net "$metainfo"

  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  pngs=0
  for png in "$prefix"/share/icons/hicolor/*x*/apps/"$icon".png; do
    [ -e "$png" ] || continue
    size=$(basename "$(dirname "$(dirname "$png")")")
    file "$png" | grep "PNG image data, ${size/x/ x }," >/dev/null || fail "$png is not $size"
    pngs=$((pngs + 1))
  done
  [ "$pngs" -ge 3 ] || fail "only $pngs PNG icon sizes"

  grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata names another release"
  grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "launchable"
  # The screenshots it names are the ones the build took, at the size it states.
  shots=0
  while read -r width height name; do
    shot=$build/appstream/screenshots/$name
    [ -f "$shot" ] || fail "the build took no $name"
    file "$shot" | grep "PNG image data, $width x $height," >/dev/null || fail "$name: $(file "$shot")"
    shots=$((shots + 1))
  done < <(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
  [ "$shots" -ge 1 ] || fail "no screenshot in the metadata"

  for script in postinst prerm postrm; do sh -n "$packaging/debian-server/$script"; done
  ;;

deb)
  out=$(mktemp -d "$work/deb.XXXXXX")
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack failed"; }
  game_deb=$(ls "$out"/kolvant_"$version"_*.deb)
  debs=("$game_deb")
  if [ "$server" = 1 ]; then
    server_deb=$(ls "$out"/kolvant-server_"$version"_*.deb) || fail "no server package"
    debs+=("$server_deb")
    for script in postinst prerm postrm; do
      dpkg-deb -I "$server_deb" "$script" >/dev/null || fail "server package lacks $script"
    done
    dpkg-deb -c "$server_deb" | grep "lib/systemd/system/kolvant-server.service$" >/dev/null ||
      fail "server package lacks its unit"
  fi
  [ "$(ls "$out"/*.deb | wc -l)" -eq "${#debs[@]}" ] || fail "unexpected packages: $(ls "$out")"

  # Files and links, relative to the prefix (the packages install under /usr).
  (cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$out/installed.txt"
  for deb in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||'
  done | sort >"$out/packaged.txt"
  diff -u "$out/installed.txt" "$out/packaged.txt" || fail "the packages and the install differ"

  depends=$(dpkg-deb -f "$game_deb" Depends)
  for dep in libsdl2-2.0-0 libc6 fonts-dejavu-core libegl1 libegl-mesa0; do
    grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
  done
  rm -rf "$out"
  ;;

*) fail "unknown step $step" ;;
esac
echo "$step: ok"
