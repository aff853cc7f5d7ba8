#!/usr/bin/env bash
# server_check.sh SOURCE WORK: builds the server-rules project, installs it into a prefix and
# packs it; the unit, the maintainer scripts and the package must come out as the service needs.
set -euo pipefail
source=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cmake -S "$source/tests/packaging/server_rules" -B "$work/build" -G Ninja \
  -DKOLVANT_ROOT="$source" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail configure; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail build; }

cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
unit=$work/prefix/lib/systemd/system/kolvant-server.service
[ -f "$unit" ] || fail "no unit installed"
[ -x "$work/prefix/bin/kolvant-server" ] || fail "no server program installed"
grep -q "^ExecStart=$work/prefix/bin/kolvant-server --db sqlite:/var/lib/kolvant-server/" "$unit" ||
  fail "ExecStart does not name the installed program and the state folder: $(grep ExecStart "$unit")"
for line in User=kolvant-server StateDirectory=kolvant-server StateDirectoryMode=0700 \
  WorkingDirectory=/var/lib/kolvant-server; do
  grep -qx "$line" "$unit" || fail "unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$unit" >"$work/verify.log" 2>&1 || true
  cat "$work/verify.log"
  if grep -qi "unknown\|invalid\|failed to parse" "$work/verify.log"; then fail "unit does not parse"; fi
fi

cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail cpack; }
deb=$(ls "$work/packages"/kolvant-server_9.8.7_*.deb) || fail "no kolvant-server package"
ls "$work/packages"/kolvant_9.8.7_*.deb >/dev/null || fail "no game package beside it"
# Read whole before grep: an early grep exit would break the pipe under pipefail.
dpkg-deb -c "$deb" >"$work/contents.txt"
grep -q "\./usr/lib/systemd/system/kolvant-server.service$" "$work/contents.txt" || fail "unit not packed"
grep -q "\./usr/bin/kolvant-server$" "$work/contents.txt" || fail "program not packed"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/kolvant-server.service >"$work/unit"
grep -q "^ExecStart=/usr/bin/kolvant-server " "$work/unit" || fail "packed unit does not name /usr/bin/kolvant-server"
for script in postinst prerm postrm; do
  dpkg-deb -I "$deb" "$script" >"$work/$script" || fail "package lacks $script"
  sh -n "$work/$script"
  [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -tv | awk -v s="./$script" '$NF==s {print $1}')" = "-rwxr-xr-x" ] ||
    fail "$script is not executable"
done
grep -q "adduser --system" "$work/postinst" || fail "postinst makes no system user"
grep -q "install -d -m 0700 -o \"\$user\"" "$work/postinst" || fail "postinst leaves the state folder open"
dpkg-deb -f "$deb" Depends | grep -q "\badduser\b" || fail "Depends lacks adduser"
echo "server rules: ok"
