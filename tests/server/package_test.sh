#!/usr/bin/env bash
# The server's Debian package, installed into a scratch root as dpkg would unpack it: the program
# runs from there (init, serve, stop on SIGTERM), the systemd unit runs it as its own user with
# its database under /var/lib/nimbrel, and the maintainer scripts are sound shell.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -D CPACK_COMPONENTS_ALL=server -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/nimbrel-server_*.deb)
dpkg-deb --info "$deb" >"$work/info"
grep -q '^ Package: nimbrel-server$' "$work/info"
grep -q '^ Depends: .*adduser' "$work/info"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"

server="$work/root/usr/bin/nimbrel-server"
unit="$work/root/usr/lib/systemd/system/nimbrel-server.service"
test -x "$server"
test -f "$work/root/usr/share/doc/nimbrel-server/README.md"
for line in 'User=nimbrel' 'StateDirectory=nimbrel' 'ProtectSystem=strict' 'NoNewPrivileges=yes' \
            'ExecStart=/bin/sh -c '"'"'exec /usr/bin/nimbrel-server serve --db /var/lib/nimbrel/study.sqlite'; do
  grep -qF "$line" "$unit" || { echo "the unit lacks: $line"; exit 1; }
done
for script in postinst prerm; do
  test -x "$work/control/$script"
  sh -n "$work/control/$script"
done
grep -q 'adduser --system' "$work/control/postinst"

# The unpacked program works: a database made, served, and stopped cleanly.
"$server" init --db "$work/study.sqlite" | grep -q "created"
"$server" serve --db "$work/study.sqlite" --listen 127.0.0.1:0 >"$work/serve.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  grep -q 'listening\|serving' "$work/serve.log" && break
  sleep 0.1
done
grep -q 'listening\|serving' "$work/serve.log" || { cat "$work/serve.log"; exit 1; }
kill -TERM "$pid"
wait "$pid"
grep -q 'stopped' "$work/serve.log" || { cat "$work/serve.log"; exit 1; }
echo "the server package installs and runs"
