#!/bin/sh
# The terminal worked with real keys in tmux, as a new user would: a key
# opens the console, TERM enters the terminal, F6 takes the correspondent's
# callsign, Home sends the call text (shown in the transmit area as it goes
# out), Esc goes back to the console, TERM returns, and Alt-X answered with
# y ends the program with status 1.
# Usage: terminal_keys.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=terminal_keys
. "$(dirname "$0")/common.shlib"
# The pane as it was last seen, with every failure.
show_fail() {
	[ -f "$tmp/screen.txt" ] && { echo "--- pane ---" >&2; cat "$tmp/screen.txt" >&2; }
	fail "$@"
}

"$bin" --init "$tmp/st" >"$tmp/init.log" 2>&1 || fail "vernibox --init failed"
printf '%s\n' 'at 120 end' >"$tmp/wait.scn"

start_pane "$(quote "$bin") --sim $(quote "$tmp/wait.scn") --realtime --speaker none"

# Waits until the screen shows the text, at most 15 s.
await() {
	tries=0
	while :; do
		t capture-pane -p -t vb >"$tmp/screen.txt" 2>/dev/null || fail "capture-pane failed"
		grep -q -F -- "$1" "$tmp/screen.txt" && return 0
		[ $tries -ge 60 ] && show_fail "the screen never showed '$1' ($2)"
		tries=$((tries + 1))
		nap 0.25
	done
}

await RTTY "the mailbox screen"
t send-keys -t vb -l term
t send-keys -t vb Enter
await 'CALL:' "TERM enters the terminal"
t send-keys -t vb F6
nap 0.5
t send-keys -t vb -l QQ2XYZ
t send-keys -t vb Enter
await 'QQ2XYZ' "the callsign typed into the CALL field"
t send-keys -t vb Home
await 'ПЕРЕДАЧА' "the transmit indicator"
await 'RYRYRYRY QQ2XYZ DE QQ0QQ' "the call text in the transmit area"
# A key while the text goes out would stop it: wait for the receive state.
await 'ПРИЕМ' "the receive indicator after the call text"
t send-keys -t vb Escape
await 'Команда >' "Esc opens the console"
t send-keys -t vb -l term
t send-keys -t vb Enter
await 'CALL:' "TERM comes back to the terminal"
t send-keys -t vb M-x
await 'Выходим' "Alt-X asks first"
t send-keys -t vb -l y

tries=0
until [ "$(t display-message -p -t vb '#{pane_dead}')" = 1 ]; do
	[ $tries -ge 40 ] && fail "vernibox did not end after Alt-X and y"
	tries=$((tries + 1))
	nap 0.25
done
status=$(exit_status)
[ "$status" = 1 ] || fail "exit status ${status:-unknown}, not 1 (Alt-X)"
echo "$name: ok"
