#!/bin/sh
# A terminal smaller than 80 x 25 at the start: the station takes it and
# shows the notice, and draws its screen once the window is made larger.
# Usage: small_terminal.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=small_terminal
. "$(dirname "$0")/common.shlib"

"$bin" --init "$tmp/st" >"$tmp/init.log" 2>&1 ||
	fail "vernibox --init exited with status $?: $(cat "$tmp/init.log")"
printf '%s\n' 'clock 2026-03-01 12:34:00' 'at 300 end' >"$tmp/run.scn"

t -f /dev/null new-session -d -s vb -x 70 -y 20 -c "$tmp/st" \
	"$(quote "$bin") --sim $(quote "$tmp/run.scn") --realtime; echo \$? >$(quote "$tmp/status")" \; \
	set-option -g remain-on-exit on || fail "tmux did not start a session"

# wait_for TEXT WHAT: polls the pane for up to 60 s.
wait_for() {
	tries=0
	until t capture-pane -p -t vb 2>/dev/null | grep -q -F -e "$1"; do
		if [ -s "$tmp/status" ] || [ $tries -ge 240 ]; then
			echo "--- pane ---" >&2
			t capture-pane -p -t vb >&2
			fail "$2"
		fi
		tries=$((tries + 1))
		nap 0.25
	done
}

wait_for "at least 80x25 (now 70x20)" "no notice in a 70 x 20 terminal (status $(cat "$tmp/status" 2>/dev/null))"
t resize-window -t vb -x 100 -y 30 || fail "tmux could not resize the window"
wait_for "01-03-2026" "the station's screen does not come once the window is 100 x 30"

echo "$name: ok"
exit 0
