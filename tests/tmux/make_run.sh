#!/bin/sh
# `make run` as the README offers it, in a terminal of 100 x 40 with tmux:
# its first line says that this is a demonstration on a simulated line and
# what will happen; the program (only) is brought up to date in the build
# under test; the station's screen takes the top of the terminal and shows
# the demonstration's caller, while the pane below shows what the mailbox
# transmits to him; QUIT in the sysop console ends it all with status 0 and
# no error from make. Keys typed while the mailbox transmits are not taken,
# so QUIT is typed again until a quiet moment lets it in.
# Usage: make_run.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=make_run
. "$(dirname "$0")/common.shlib"
[ $# -ge 2 ] || fail "usage: $0 VERNIBOX_BINARY SOURCE_DIR"
src=$2
build=$(dirname "$bin")
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a build directory"
command -v make >/dev/null 2>&1 || fail "make is not installed"

dead() { [ "$(t display-message -p -t vb '#{pane_dead}')" = 1 ]; }
look() { t capture-pane -p -J -t vb >"$tmp/screen.txt" 2>/dev/null || fail "tmux capture-pane failed"; }
show_fail() {
	t capture-pane -p -J -S - -t vb >"$tmp/history.txt" 2>/dev/null
	echo "--- pane (with its history) ---" >&2
	cat "$tmp/history.txt" >&2
	fail "$@"
}

# await SECONDS WHY COMMAND...: polls the screen until COMMAND succeeds.
await() {
	seconds=$1 why=$2
	shift 2
	tries=0
	while :; do
		look
		"$@" && return 0
		dead && show_fail "make run ended while awaiting $why"
		[ $tries -ge $((seconds * 4)) ] && show_fail "no $why within $seconds s"
		tries=$((tries + 1))
		nap 0.25
	done
}
station_and_pane() {
	grep -q 'RTTY' "$tmp/screen.txt" &&
		grep -q -F 'What the mailbox transmits' "$tmp/screen.txt"
}
# The caller's call in the mailbox window (the top 25 rows) and the
# mailbox's greeting to him in the pane below.
both_sides() {
	sed -n '1,25p' "$tmp/screen.txt" | grep -q -F 'DE QQ1ABC' &&
		sed -n '27,$p' "$tmp/screen.txt" | grep -q -F 'QQ1ABC...'
}

# Not a sub-make of whatever runs the tests: make run is the user's own.
start="env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make run BUILD=$(quote "$build")"
start="$start DEMO_DIR=$(quote "$tmp/demo") INSTALL_DEPS=true; echo \$? >$(quote "$tmp/status")"
t -f /dev/null new-session -d -s vb -x 100 -y 40 -c "$src" "$start" \; \
	set-option -g remain-on-exit on \; set-option -g history-limit 5000 ||
	fail "tmux did not start a session"

# The build is up to date but for its check; a loaded machine may take long.
await 300 "station screen with the transmit pane below it" station_and_pane
# The caller calls 10 s in; the greeting follows his call.
await 180 "caller's call above and the mailbox's greeting below" both_sides

tries=0
until dead; do
	[ $tries -ge 80 ] && show_fail "QUIT did not end the demonstration"
	t send-keys -t vb -l QUIT
	t send-keys -t vb Enter
	waited=0
	until dead || [ $waited -ge 20 ]; do
		waited=$((waited + 1))
		nap 0.25
	done
	tries=$((tries + 1))
done

status=$(exit_status)
t capture-pane -p -J -S - -t vb >"$tmp/history.txt" 2>/dev/null || fail "capture-pane failed"
[ "$status" = 0 ] || show_fail "make run ended with status ${status:-unknown}, not 0"
first=$(grep -v '^ *$' "$tmp/history.txt" | head -n 1)
case $first in
*"demonstration on a simulated line"*) ;;
*) show_fail "the first line is not the demonstration's own: $first" ;;
esac
grep -q -e 'Error [0-9]' -e '\*\*\*' "$tmp/history.txt" && show_fail "make reported an error"
[ -s "$tmp/demo/transmitted.txt" ] || show_fail "no transmitted.txt in the demonstration directory"

echo "$name: ok"
exit 0
