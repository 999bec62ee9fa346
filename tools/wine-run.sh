#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix VIDLARK_WINEPREFIX (never the
# user's own), creating the prefix first when it does not exist yet.
set -eu
: "${VIDLARK_WINEPREFIX:?names the Wine prefix to run in}"
export WINEPREFIX="$VIDLARK_WINEPREFIX"
export WINEDEBUG=-all
# Wine's menu builder would mirror every shortcut into the host's menus, and
# reads each new link while setup may already be removing it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    # Wine's first start in a new prefix prints set-up noise; keep it out of
    # the program's own output.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wine wineboot -i >/dev/null 2>&1 || true
      # A crashing program ends at once instead of waiting in Wine's
      # automatic debugger until whoever runs it gives up.
      wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
      wineserver -w
      # Wine points the user's Desktop, Documents and the like at the Unix
      # home folder; shortcuts and files written there would leave the prefix
      # and meet every other prefix's. Plain folders keep them inside.
      for link in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$link" ]; then
          rm -f "$link" && mkdir -p "$link"
        fi
      done
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A server that outlives each program saves Wine's start-up on every test
# (about three seconds); it leaves a minute after the last program ends.
wineserver -p60 >/dev/null 2>&1 || true

# Wine's own helper processes (the desktop, services) inherit the program's
# output and outlive it; a caller that reads to the end of a pipe, as CTest
# does, would wait for them. The output goes through files instead.
output=$(mktemp) errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT

# Whether `wine` gave up in its own start-up, before any code of the program
# ran, judged from its exit status ($1), its output (file $2) and its error
# output (file $3). On a loaded machine a start now and then meets the
# prefix's server as it leaves (its socket gone while it still holds the
# lock, or gone mid-connection); the same start a moment later works. Such a
# start ends with status 1, nothing on the output and the loader's own words;
# "client error:0" comes from a thread that had no id yet, so it never ran
# the program. A program that ran and failed, whatever it printed, is not
# started again.
wine_start_failed() {
  [ "$1" -eq 1 ] && [ ! -s "$2" ] || return 1
  grep -qE \
    -e '^wine: a wine server seems to be running, but I cannot connect to it\.' \
    -e '^wine: for some mysterious reason, the wine server (never started|failed to run)\.' \
    -e '^wine client error:0: ' \
    "$3"
}

attempts=3
attempt=1
while :; do
  status=0
  wine "$@" >"$output" 2>"$errors" || status=$?
  if [ "$attempt" -ge "$attempts" ] || ! wine_start_failed "$status" "$output" "$errors"; then
    break
  fi
  # One line per retry in the test output: a machine where Wine often fails
  # to start shows up in the logs instead of in red builds.
  echo "wine-run.sh: Wine failed to start $1 (status $status: $(head -n 1 "$errors")); starting it again ($((attempt + 1)) of $attempts)" >&2
  attempt=$((attempt + 1))
  sleep 2
done
cat "$output"
cat "$errors" >&2
exit "$status"
