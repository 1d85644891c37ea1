#!/bin/sh
# The tuning display in a real terminal on the sound card's input (ALSA's
# null device, which delivers silence): it draws its title, the level and
# the readings; Esc leaves with status 0, and so does SIGTERM; and the
# terminal comes back without the display (the alternate screen has been
# left).
# Usage: tuning_display.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=tuning_display
. "$(dirname "$0")/common.shlib"

mkdir "$tmp/st" || fail "cannot make $tmp/st"
dead() { [ "$(t display-message -p -t vb '#{pane_dead}')" = 1 ]; }

# check HOW: the display started afresh, then ended by HOW (esc or term).
check() {
	t kill-server >/dev/null 2>&1
	rm -f "$tmp/status" "$tmp/screen.txt"
	start_pane "$(quote "$bin") --tune --line audio:null"
	tries=0
	until t capture-pane -p -t vb >"$tmp/screen.txt" 2>/dev/null &&
		grep -q 'vernibox tuning.*sound card null' "$tmp/screen.txt" &&
		grep -q 'Level .*silent' "$tmp/screen.txt" &&
		grep -q 'AFC offset .*squelch closed' "$tmp/screen.txt"; do
		if dead || [ $tries -ge 120 ]; then
			echo "--- pane ---" >&2
			cat "$tmp/screen.txt" >&2
			fail "$1: the display does not show its title, the silent level and the squelch closed"
		fi
		tries=$((tries + 1))
		nap 0.25
	done

	if [ "$1" = esc ]; then
		t send-keys -t vb Escape
	else
		# The pane's shell runs the display as its one child.
		display=$(pgrep -P "$(t display-message -p -t vb '#{pane_pid}')")
		[ -n "$display" ] || fail "$1: the display's process is not found"
		kill -TERM "$display"
	fi
	tries=0
	until dead; do
		[ $tries -ge 40 ] && fail "$1 did not end the display within 10 s"
		tries=$((tries + 1))
		nap 0.25
	done
	t capture-pane -p -t vb >"$tmp/after.txt" 2>/dev/null || fail "$1: capture-pane failed after the exit"
	if grep -q 'vernibox tuning' "$tmp/after.txt"; then
		echo "--- pane after the exit ---" >&2
		cat "$tmp/after.txt" >&2
		fail "$1: the display is still shown after the exit: the alternate screen was not left"
	fi
	status=$(exit_status)
	[ "$status" = 0 ] || fail "$1: exit status ${status:-unknown}, not 0"
}

check esc
check term

echo "$name: ok"
exit 0
