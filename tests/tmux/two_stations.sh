#!/bin/sh
# Two stations on one shared line, each in a tmux session of its own on one
# private server, as the README's "Two stations on one machine" shows: the
# first waits as the mailbox QQ0QQ; the second, given the callsign QQ1ABC,
# enters the terminal and calls it with F6 and Home; the mailbox connects and
# its greeting arrives in the terminal's receive area; a typed line (Alt-F9)
# sends a mailbox command and its answer arrives too. Alt-X and y ends the
# terminal station with status 1, a key and QUIT the mailbox with status 0,
# and the shared memory object of the line is gone after the last of them.
# Everything goes at 45.45 baud in real time: the greeting alone takes most
# of a minute.
# Usage: two_stations.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=two_stations
. "$(dirname "$0")/common.shlib"

air=vbtest$$
shm=/dev/shm/vernibox-air-$air
# A station that did not leave would keep the line's object.
trap 'tmux -L "$sock" kill-server >/dev/null 2>&1; rm -f "$shm" "$sock_path"; rm -rf "$tmp"' EXIT

# Both screens as they are now, with every failure.
show_fail() {
	for pane in mbx trm; do
		echo "--- $pane ---" >&2
		t capture-pane -p -t $pane >&2 2>/dev/null
	done
	fail "$@"
}

dead() { [ "$(t display-message -p -t "$1" '#{pane_dead}')" = 1 ]; }

look() {
	t capture-pane -p -t "$1" >"$tmp/screen.txt" 2>/dev/null || fail "tmux capture-pane failed"
}

# The exit status of the station of session $1, empty if it never ended.
status_of() {
	tries=0
	while [ ! -s "$tmp/status.$1" ] && [ $tries -lt 40 ]; do
		tries=$((tries + 1))
		nap 0.25
	done
	cat "$tmp/status.$1" 2>/dev/null
}

# How often TEXT shows on the screen last looked at.
count() { grep -c -F -- "$1" "$tmp/screen.txt"; }

# await SESSION TEXT SECONDS WHY [TIMES]: waits until the screen of SESSION
# shows TEXT on TIMES rows (1 unless given).
await() {
	tries=0
	while :; do
		look "$1"
		[ "$(count "$2")" -ge "${5:-1}" ] && return 0
		dead "$1" &&
			show_fail "$1 ended (status $(status_of "$1")) while awaiting '$2' ($4)"
		[ $tries -ge $(($3 * 4)) ] && show_fail "$1 never showed '$2' within $3 s ($4)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# await_quiet SESSION SECONDS: waits until the receive area of SESSION (rows
# 3 to 16) has not changed for 2 s, at most SECONDS. The mailbox listens
# only if the line is at mark once its prompt has gone out: a typed line
# begun while the prompt's line end is still on its way holds the line at
# space, and the mailbox lets the command go by.
await_quiet() {
	tries=0
	still=0
	look "$1"
	sed -n '3,16p' "$tmp/screen.txt" >"$tmp/quiet.txt"
	while [ $still -lt 8 ]; do
		[ $tries -ge $(($2 * 4)) ] &&
			show_fail "the receive area of $1 did not go quiet within $2 s"
		tries=$((tries + 1))
		nap 0.25
		look "$1"
		if sed -n '3,16p' "$tmp/screen.txt" | cmp -s - "$tmp/quiet.txt"; then
			still=$((still + 1))
		else
			still=0
			sed -n '3,16p' "$tmp/screen.txt" >"$tmp/quiet.txt"
		fi
	done
}

# await_any SESSION SECONDS WHY WORD...: waits until the screen of SESSION
# shows any of the words. Received text may have a letter wrong on a busy
# machine; where the point is that a text arrived, any of its words will do.
await_any() {
	session=$1
	seconds=$2
	why=$3
	shift 3
	tries=0
	while :; do
		look "$session"
		for word; do
			grep -q -F -- "$word" "$tmp/screen.txt" && return 0
		done
		dead "$session" && show_fail "the station in $session ended while awaiting $why"
		[ $tries -ge $((seconds * 4)) ] &&
			show_fail "$session never showed any of '$*' within $seconds s ($why)"
		tries=$((tries + 1))
		nap 0.25
	done
}

await_end() {
	tries=0
	until dead "$1"; do
		[ $tries -ge 40 ] && show_fail "the station in $1 did not end within 10 s ($2)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# Starts a station on the line in a detached session of 100 x 30, in its
# own directory: $1 is the session and the station directory's name.
start_station() {
	cmd="$(quote "$bin") --air $air --speaker none; echo \$? >$(quote "$tmp/status.$1")"
	if [ -z "$(t list-sessions 2>/dev/null)" ]; then
		t -f /dev/null new-session -d -s "$1" -x 100 -y 30 -c "$tmp/$1" "$cmd" \; \
			set-option -g remain-on-exit on || fail "tmux did not start a session"
	else
		t new-session -d -s "$1" -x 100 -y 30 -c "$tmp/$1" "$cmd" ||
			fail "tmux did not start $1"
	fi
}

# Two station directories; the second gets its own callsign in line 1 of
# mailbox.cfg and line 2 of TERVALDO.CFG (code page 866, CR LF: only the
# callsign's ASCII letters are changed, the line ends are kept).
for st in mbx trm; do
	"$bin" --init "$tmp/$st" >"$tmp/init.log" 2>&1 ||
		fail "vernibox --init $st exited with status $?: $(cat "$tmp/init.log")"
done
edit() {
	{ LC_ALL=C sed "$2" "$tmp/trm/$1" >"$tmp/edit" && mv "$tmp/edit" "$tmp/trm/$1"; } ||
		fail "cannot edit $1"
}
edit mailbox.cfg '1s/^QQ0QQ~/QQ1ABC~/'
edit TERVALDO.CFG '2s/^QQ0QQ/QQ1ABC/'
cr=$(printf '\r')
sed -n 1p "$tmp/trm/mailbox.cfg" | grep -q "^QQ1ABC~.*$cr\$" ||
	fail "line 1 of the second mailbox.cfg is not QQ1ABC's, ended by CR LF"
sed -n 2p "$tmp/trm/TERVALDO.CFG" | grep -q -x "QQ1ABC$cr" ||
	fail "line 2 of the second TERVALDO.CFG is not QQ1ABC, ended by CR LF"

start_station mbx
start_station trm
await mbx RTTY 15 "the mailbox's screen"
await trm RTTY 15 "the second station's screen"
[ -e "$shm" ] || fail "no shared line object $shm while both stations run"

# The line is at mark while nobody transmits, so the second station sits in
# its receiver; a key still opens its console.
t send-keys -t trm -l TERM
t send-keys -t trm Enter
await trm 'CALL:' 10 "TERM enters the terminal"
t send-keys -t trm F6
t send-keys -t trm -l QQ0QQ
t send-keys -t trm Enter
await trm 'CALL: QQ0QQ' 10 "the mailbox's callsign in the CALL field"
t send-keys -t trm Home
await trm 'RYRYRYRY QQ0QQ DE QQ1ABC' 10 "the call text in the transmit area"

# The mailbox answers only a call that named it without a fault; the
# caller's own callsign is taken as it came, a letter of it possibly wrong on
# a busy machine.
await mbx 'CONNECT' 30 "the mailbox answers the call"
grep -q 'QQ0QQ DE ' "$tmp/screen.txt" || show_fail "the mailbox window does not show the call text"
tries=0
until LC_ALL=C grep -a -q ' CONNECTED' "$tmp/mbx/connect.log" 2>/dev/null; do
	[ $tries -ge 20 ] && show_fail "the mailbox's connect.log has no connection"
	tries=$((tries + 1))
	nap 0.25
done

# The terminal starts with the Cyrillic display of received letters, where
# the mailbox's Latin letters show as their Cyrillic pairs: its prompt BBS:...
# shows as ББС:..., looked for with its С, since a callsign in the greeting
# may end in a letter misread as a colon.
await_any trm 60 "the mailbox's greeting in the receive area" Привет персональный почтовый Команды
await trm 'С:...' 90 "the mailbox's prompt after its greeting and list of new mail"

# A command is sent when the line has gone quiet, as a typed line that
# begins with a blank, which may be lost to the space held while typing, and
# ends with a comma, since its Enter goes out as a blank.
await_quiet trm 20
t send-keys -t trm M-F9
t send-keys -t trm -l ' CMD LN,'
t send-keys -t trm Enter
await mbx 'CMD LN,' 30 "the command in the mailbox window"
await trm 'С:...' 40 "the mailbox's answer to LN and its prompt" 2
awk '/С:\.\.\./ { ++prompts; next } prompts == 1' "$tmp/screen.txt" |
	grep -q -e почты -e 'Вас нет' ||
	show_fail "the answer to LN (no new mail) is not between the mailbox's prompts"

t send-keys -t trm M-x
await trm 'Выходим' 10 "Alt-X asks first"
t send-keys -t trm -l y
await_end trm "Alt-X and y"
status=$(status_of trm)
[ "$status" = 1 ] || fail "the second station's exit status is ${status:-unknown}, not 1 (Alt-X)"
[ -e "$shm" ] || fail "the shared line object is gone while the mailbox still runs"

# The mailbox waits for its caller's next command; a key opens the console
# there too, and takes the key as the first of its command line.
t send-keys -t mbx -l Q
await mbx 'Команда >Q' 15 "the mailbox's console"
t send-keys -t mbx -l UIT
t send-keys -t mbx Enter
await_end mbx QUIT
status=$(status_of mbx)
[ "$status" = 0 ] || fail "the mailbox's exit status is ${status:-unknown}, not 0 (QUIT)"

for st in trm mbx; do
	look $st
	grep -q RTTY "$tmp/screen.txt" &&
		show_fail "the station's screen is still shown in $st after its end"
	[ "$(t display-message -p -t $st '#{alternate_on}')" != 1 ] ||
		show_fail "the pane of $st is still in the alternate screen"
done
[ ! -e "$shm" ] || fail "the shared line object $shm is left after both stations ended"

echo "$name: ok"
exit 0
