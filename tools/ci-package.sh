#!/usr/bin/env bash
# CI: the Debian package of the tested tree, installed on this machine, the installed program
# started on the offscreen platform and stopped by a signal, the kiosk files checked in place.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TONVIK_BUILD_DIR:-$here/build}"
start=$SECONDS

bash "$here/tools/dev.sh" package
kiosk_conf=/var/lib/tonvik/.config/mondrake/tonvik.conf
had_conf=no
[ -e "$kiosk_conf" ] && had_conf=yes
deb="$(ls "$build"/tonvik_*_"$(dpkg --print-architecture)".deb)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tonvik >/dev/null' EXIT

fail() {
    echo "package check failed: $*" >&2
    exit 1
}

# The kiosk user may run exactly halt and reboot, without arguments, and nothing else.
getent passwd tonvik >/dev/null || fail "no kiosk user"
visudo -c -q -f /etc/sudoers.d/tonvik || fail "sudoers drop-in"
sudo -n -l -U tonvik /usr/sbin/halt >/dev/null || fail "tonvik may not halt"
sudo -n -l -U tonvik /usr/sbin/reboot >/dev/null || fail "tonvik may not reboot"
for denied in "/usr/sbin/poweroff" "/usr/sbin/halt -f" "/usr/sbin/reboot now" "/bin/sh"; do
    # shellcheck disable=SC2086
    if sudo -n -l -U tonvik $denied >/dev/null 2>&1; then fail "tonvik may run: $denied"; fi
done
[ -z "$(systemd-analyze verify /usr/lib/systemd/system/tonvik.service 2>&1)" ] || fail "unit"
desktop-file-validate /usr/share/applications/tonvik.desktop || fail "desktop entry"

# Every library the installed program links comes from a package it depends on.
depends="$(dpkg-query -W -f='${Depends}' tonvik | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g')"
loaded="$(ldd /usr/bin/tonvik)"
for lib in $(objdump -p /usr/bin/tonvik | awk '$1 == "NEEDED" {print $2}'); do
    path="$(awk -v lib="$lib" '$1 == lib {print $3}' <<<"$loaded")"
    # Merged /usr: a library may be registered under /lib or /usr/lib.
    owner="$({ dpkg -S "$path" || dpkg -S "${path#/usr}" || dpkg -S "/usr$path"; } 2>/dev/null | head -1 | cut -d: -f1)"
    [ -n "$owner" ] || fail "no package holds $lib ($path)"
    grep -qx -- "$owner" <<<"$depends" || fail "$lib comes from $owner, which the package does not depend on"
done

# A kiosk's first settings name a station list; settings that were there before stay as they were.
if [ $had_conf = no ]; then
    grep -q '^SenderFile=' "$kiosk_conf" || fail "the kiosk's first settings name no station list"
fi

# The installed program comes up as the kiosk user, says its version, and ends cleanly on SIGTERM;
# in a home of its own, so that what it writes shows.
log="$(mktemp)"
home="$(mktemp -d)"
runtime="$(mktemp -d)"
chown tonvik "$home" "$runtime"
# setpriv execs the program itself, so the signal reaches it and not a session wrapper.
setpriv --reuid=tonvik --regid=tonvik --init-groups env -i HOME="$home" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" /usr/bin/tonvik 2>"$log" &
pid=$!
version="Tonvik $(dpkg-query -W -f='${Version}' tonvik)"
for _ in $(seq 300); do
    grep -qx "$version" "$log" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
grep -qx "$version" "$log" || { cat "$log"; fail "no version line"; }
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 0 ] || { cat "$log"; fail "exit status $status after SIGTERM"; }
grep -q '^DefaultSender=' "$home/.config/mondrake/tonvik.conf" || fail "settings not written"
echo "Package $(basename "$deb"): installed, started, stopped cleanly ($((SECONDS - start)) s)"
