#!/usr/bin/env bash
# Runs the program of an extracted package (ROOT/usr/bin/framelift) the way a
# user of an installed system does: as a user who cannot write the install
# folder (root runs it as "nobody" with setpriv; anyone else runs it over a
# tree made read-only), with HOME and the XDG folders in a temporary place.
# Checks --version, a start that comes up and writes its settings into
# $XDG_CONFIG_HOME/framelift, an end on SIGTERM with status 0, and that not
# one file beside the program changed.
set -euo pipefail
root=${1:?usage: installed_run.sh ROOT}
fail() { echo "FAIL: $*" >&2; exit 1; }

program=$root/usr/bin/framelift
[ -x "$program" ] || fail "no program at $program"
work=$(mktemp -d)
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null || true
  [ "$(id -u)" -eq 0 ] || chmod -R u+w "$root"
  rm -rf "$work"
}
trap cleanup EXIT

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  user_owns() { chown -R nobody:nogroup "$@"; }
  # nobody must reach the program through the folders above it.
  dir=$root
  while [ "$dir" != / ]; do chmod o+x "$dir"; dir=$(dirname "$dir"); done
  chmod o+x "$work"
else
  chmod -R a-w "$root"
  user_owns() { :; }
fi
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
user_owns "$home" "$work/run"

# The installed tree as it was: every path with its type, size, mode and time.
snapshot() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | sort); }
before=$(snapshot)

# Replaces the shell it runs in, so a background run's pid is the program's.
run() {
  exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    PULSE_SERVER=none "${as_user[@]}" "$program" "$@"
}

version=$(run --version) || fail "--version failed"
[[ "$version" =~ ^Framelift\ [0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"

# Started, it comes up: the first start writes Config.cfg and says so in a
# message box that waits for the user; SIGTERM ends it all the same.
run >"$work/out.txt" 2>&1 &
pid=$!
config=$home/config/framelift/Config.cfg
for _ in $(seq 1 200); do
  [ -s "$config" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt" >&2; fail "the program ended at start"; }
  sleep 0.1
done
[ -s "$config" ] || { cat "$work/out.txt" >&2; fail "no Config.cfg in \$XDG_CONFIG_HOME/framelift"; }
sleep 1
kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt" >&2; fail "the program did not stay up"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/out.txt" >&2; fail "SIGTERM ended it with status $status"; }

# The six settings, CR LF, with the defaults of a first start.
[ "$(sed -n '6p' "$config" | tr -d '\r')" = English.ini ] || fail "Config.cfg line 6: $(sed -n 6p "$config")"
[ "$(wc -l <"$config")" -eq 6 ] || fail "Config.cfg has $(wc -l <"$config") lines"
grep -q $'\r$' "$config" || fail "Config.cfg lacks CR LF line ends"
[ "$(stat -c %U "$config")" = "$( [ "$(id -u)" -eq 0 ] && echo nobody || id -un)" ] || fail "Config.cfg belongs to $(stat -c %U "$config")"

# No session bus here: the media keys and the screensaver keep quiet about it.
if grep -qi 'bus' "$work/out.txt"; then cat "$work/out.txt" >&2; fail "the program spoke of the missing bus"; fi

after=$(snapshot)
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") >&2; fail "files beside the program changed"; }
echo "installed run ok: $version, settings in \$XDG_CONFIG_HOME/framelift"
