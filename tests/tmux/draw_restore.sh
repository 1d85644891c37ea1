#!/bin/sh
# The real terminal back end in tmux: a station started on a scenario draws
# its title bar and clock in a terminal larger than the grid, the scenario's
# end gives exit status 3, and the terminal comes back without the station's
# screen (the alternate screen has been left).
# Usage: draw_restore.sh VERNIBOX_BINARY SOURCE_DIR
# (SOURCE_DIR is given to every tmux test; this one needs nothing from it.)
set -u

name=draw_restore
. "$(dirname "$0")/common.shlib"

"$bin" --init "$tmp/st" >"$tmp/init.log" 2>&1 ||
	fail "vernibox --init exited with status $?: $(cat "$tmp/init.log")"

printf '%s\n' 'clock 2026-03-01 12:34:00' 'at 3 end' >"$tmp/demo.scn"

start_pane "$(quote "$bin") --sim $(quote "$tmp/demo.scn") --realtime"

dead() { [ "$(t display-message -p -t vb '#{pane_dead}')" = 1 ]; }

# The screen is up after about 1.5 s; a slow start gets until the end of
# the run.
nap 1.5
shown=no
tries=0
while :; do
	t capture-pane -p -t vb >"$tmp/screen.txt" 2>/dev/null || fail "tmux capture-pane failed"
	line1=$(sed -n 1p "$tmp/screen.txt")
	line2=$(sed -n 2p "$tmp/screen.txt")
	case $line1 in *RTTY*)
		case $line2 in *12:34*01-03-2026*) shown=yes ;; esac ;;
	esac
	[ $shown = yes ] && break
	if dead || [ $tries -ge 40 ]; then
		echo "--- pane ---" >&2
		cat "$tmp/screen.txt" >&2
		fail "the screen does not show RTTY on its first line and 12:34 and 01-03-2026 on its second"
	fi
	tries=$((tries + 1))
	nap 0.25
done

# The scenario ends at 3 s of station time, paced to the wall clock.
tries=0
until dead; do
	[ $tries -ge 40 ] && fail "vernibox did not exit within 10 s of showing its screen"
	tries=$((tries + 1))
	nap 0.25
done

# tmux gives no exit status for a pane that ended in the alternate screen,
# so the screen is looked at first.
t capture-pane -p -t vb >"$tmp/after.txt" 2>/dev/null || fail "tmux capture-pane failed after the exit"
if grep -q -e RTTY -e 01-03-2026 "$tmp/after.txt"; then
	echo "--- pane after the exit ---" >&2
	cat "$tmp/after.txt" >&2
	fail "the station's screen is still shown after the exit: the alternate screen was not left"
fi

status=$(exit_status)
[ "$status" = 3 ] || fail "exit status ${status:-unknown}, not 3 (the end of the scenario)"

echo "$name: ok"
exit 0
