#!/bin/sh
# Messages written just before the program ends stay readable in the
# user's terminal: a missing logbook when the terminal starts, a short
# terminal configuration, a missing prepared text and a store file missing
# at start-up each leave their message in the shell after the station's
# screen is gone, with the exit status of that end.
# Usage: exit_messages.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=exit_messages
. "$(dirname "$0")/common.shlib"

dead() { [ "$(t display-message -p -t vb '#{pane_dead}' 2>/dev/null)" = 1 ]; }

# check NAME STATUS TEXT SETUP SCENARIO-LINES...: a fresh station, SETUP run
# in its directory, the scenario run in virtual time in a pane; once the
# station has ended, the pane (its history included) must show TEXT and
# the status be STATUS.
check() {
	case_name=$1 want_status=$2 want_text=$3 setup=$4
	shift 4
	t kill-server >/dev/null 2>&1
	rm -rf "$tmp/st" "$tmp/status"
	"$bin" --init "$tmp/st" >"$tmp/init.log" 2>&1 ||
		fail "vernibox --init exited with status $?: $(cat "$tmp/init.log")"
	(cd "$tmp/st" && eval "$setup") || fail "$case_name: the setup failed"
	printf '%s\n' 'clock 2026-03-01 12:00:00' "$@" >"$tmp/run.scn"
	start_pane "$(quote "$bin") --sim $(quote "$tmp/run.scn")"
	# Generous for a loaded machine: up to 60 s for the station to end.
	tries=0
	until dead; do
		[ $tries -ge 240 ] && fail "$case_name: vernibox did not end within 60 s"
		tries=$((tries + 1))
		nap 0.25
	done
	t capture-pane -p -S - -t vb >"$tmp/after.txt" 2>/dev/null || fail "$case_name: capture-pane failed"
	if ! grep -q -F -e "$want_text" "$tmp/after.txt"; then
		echo "--- pane after the exit ---" >&2
		cat "$tmp/after.txt" >&2
		fail "$case_name: \"$want_text\" is not left in the terminal"
	fi
	status=$(exit_status)
	[ "$status" = "$want_status" ] || fail "$case_name: exit status ${status:-unknown}, not $want_status"
}

check "missing logbook" 0 "Невозможно открыть файл qso_log.dat" \
	"rm qso_log.dat" 'at 1 key "term" Enter' 'at 30 end'
check "short configuration" 1 "Ошибка чтения файла TERVALDO.CFG" \
	"head -n 10 TERVALDO.CFG >short && mv short TERVALDO.CFG" 'at 1 key "term" Enter' 'at 30 end'
check "missing prepared text" 0 "Невозможно открыть файл f5.msg" \
	"rm f5.msg" 'at 1 key "term" Enter' 'at 2 key F6 "QQ2AB" Enter Ctrl-F5' 'at 60 key Enter' 'at 90 end'
check "store file missing" 0 "Фатальная ошибка. Программа закрывается." \
	"rm FILES/last.msg" 'at 30 end'

echo "$name: ok"
exit 0
