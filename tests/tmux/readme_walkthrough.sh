#!/bin/sh
# The README's first steps in tmux, as a new user takes them: a station
# directory made by --init and started on the simulated line in real time,
# as `make run` does (the speaker off); a caller answered by the mailbox; a
# key opens the sysop console, where LIST NO, S, R and K work on the store;
# TERM enters the terminal, where F1 shows its help for a while, F6 takes a
# callsign and Home sends the call text; Esc goes back to the console and
# QUIT ends the program with status 0, the terminal given back as it was.
#
# The demonstration's caller calls ten seconds in and stays five minutes,
# most of it the mailbox's answers at 45 baud; the caller here is the
# demonstration's own, calling at once and signing off as soon as the
# mailbox has sent its greeting and waits. Even so the greeting takes most
# of a minute, and the whole walk about two.
# Usage: readme_walkthrough.sh VERNIBOX_BINARY SOURCE_DIR
set -u

name=readme_walkthrough
. "$(dirname "$0")/common.shlib"
[ $# -ge 2 ] || fail "usage: $0 VERNIBOX_BINARY SOURCE_DIR"
src=$2

show_fail() {
	[ -f "$tmp/screen.txt" ] && { echo "--- pane ---" >&2; cat "$tmp/screen.txt" >&2; }
	fail "$@"
}

dead() { [ "$(t display-message -p -t vb '#{pane_dead}')" = 1 ]; }

look() {
	t capture-pane -p -t vb >"$tmp/screen.txt" 2>/dev/null || fail "tmux capture-pane failed"
}

# Fails when the station has ended, which none of the waits expect; $1 says
# what was awaited.
ended() {
	dead || return 1
	look
	show_fail "vernibox ended with status $(exit_status) while $1"
}

# await TEXT SECONDS WHY: waits until the screen shows TEXT.
await() {
	tries=0
	while :; do
		look
		grep -q -F -- "$1" "$tmp/screen.txt" && return 0
		ended "awaiting '$1' ($3)"
		[ $tries -ge $(($2 * 4)) ] &&
			show_fail "the screen never showed '$1' within $2 s ($3)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# await_gone TEXT SECONDS WHY: waits until the screen no longer shows TEXT.
await_gone() {
	tries=0
	while :; do
		look
		grep -q -F -- "$1" "$tmp/screen.txt" || return 0
		ended "awaiting the end of '$1' ($3)"
		[ $tries -ge $(($2 * 4)) ] &&
			show_fail "the screen still showed '$1' after $2 s ($3)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# The console waits for a command when the last written row of the mailbox
# window (rows 3 to 24) is its bare prompt.
await_prompt() {
	tries=0
	while :; do
		look
		last=$(sed -n '3,24p' "$tmp/screen.txt" | grep -v '^ *$' | tail -n 1)
		[ "$last" = 'Команда >' ] && return 0
		ended "awaiting the console's prompt ($2)"
		[ $tries -ge $(($1 * 4)) ] &&
			show_fail "the console did not prompt again within $1 s ($2)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# Types a line and Enter.
type_line() {
	t send-keys -t vb -l "$1"
	t send-keys -t vb Enter
}

# console LINE SECONDS [SHOWN]: types a console command line and waits until
# the console prompts again below it (SHOWN is the line as the screen shows
# it, when the console had its first key already). The rows of the mailbox
# window between the two are left in $tmp/answer.txt. The window must have
# changed, since the same line may be on it from before.
console() {
	look
	sed -n '3,24p' "$tmp/screen.txt" >"$tmp/before.txt"
	type_line "$1"
	tries=0
	while :; do
		look
		if ! sed -n '3,24p' "$tmp/screen.txt" | cmp -s - "$tmp/before.txt" &&
			awk -v line="Команда >${3:-$1}" 'NR > 24 { exit }
				$0 == line { n = NR; last = 0; next }
				n && $0 !~ /^ *$/ { last = NR; row[NR] = $0 }
				END {
					if (!n || !last || row[last] != "Команда >") exit 1
					for (i = n + 1; i < last; ++i) print row[i]
				}' "$tmp/screen.txt" >"$tmp/answer.txt"; then
			return 0
		fi
		ended "awaiting the answer to $1"
		[ $tries -ge $(($2 * 4)) ] &&
			show_fail "the console did not answer ${3:-$1} and prompt again within $2 s"
		tries=$((tries + 1))
		nap 0.25
	done
}

# await_log WORD CALLSIGN SECONDS WHY: waits until connect.log (code page
# 866) has a line with both WORD and CALLSIGN.
await_log() {
	tries=0
	log=$tmp/st/connect.log
	until LC_ALL=C grep -a -F -- "$1" "$log" 2>/dev/null | LC_ALL=C grep -a -q -F -- "$2"; do
		[ $tries -ge $(($3 * 4)) ] &&
			show_fail "connect.log has no $1 line of $2 ($4): $(cat "$log" 2>/dev/null)"
		tries=$((tries + 1))
		nap 0.25
	done
}

# answer_has TEXT COMMAND: fails unless the last answer shows TEXT.
answer_has() {
	grep -q -F -- "$1" "$tmp/answer.txt" ||
		show_fail "the answer to $2 does not show '$1': $(cat "$tmp/answer.txt")"
}

# The caller of station/demo.scn, as the README tells of it.
call='send "RYRYRY QQ0QQ QQ0QQ DE QQ1ABC "'
grep -q -F -- "$call" "$src/station/demo.scn" ||
	fail "station/demo.scn has no caller '$call'"
# As in the demonstration, "quiet 4" answers once the mailbox has sent its
# prompt and waits.
printf '%s\n' "at 1 $call" 'quiet 4 send "CMD B\r"' 'quiet 2 carrier off' 'at 86400 end' \
	>"$tmp/caller.scn"

"$bin" --init "$tmp/st" >"$tmp/init.log" 2>&1 ||
	fail "vernibox --init exited with status $?: $(cat "$tmp/init.log")"
start_pane "$(quote "$bin") --sim $(quote "$tmp/caller.scn") --realtime --speaker none"

await RTTY 15 "the title bar"
await 'Порт 1 чист' 5 "the status line of a quiet line"
await 'Посл.Msg A0' 5 "the last message number on the status line"

# The caller: what it sends shows in the mailbox window, and the title bar
# takes its callsign with the CONNECT mark. The mailbox answers only a call
# that named it without a fault; the caller's own callsign is taken as it
# came, a letter of it possibly wrong on a busy machine.
await ' DE ' 30 "the caller's text in the mailbox window"
await 'CONNECT' 15 "the CONNECT mark of the caller"
caller=$(sed -n '1s/^ *\([^ ]*\) *CONNECT.*/\1/p' "$tmp/screen.txt")
[ -n "$caller" ] || show_fail "the title bar does not show the caller's callsign with CONNECT"
await "connect $caller" 5 "the status line during the call"
await_log ' CONNECTED' "$caller" 5 "the connection"
# The mailbox's greeting and list of new mail take most of a minute at 45
# baud; the caller signs off once it has the prompt.
await 'CMD B' 100 "the caller's sign-off after the mailbox's greeting"
await_gone 'CONNECT' 30 "the end of the call"
await 'Порт 1 чист' 5 "the status line of a quiet line after the call"
sed -n 1p "$tmp/screen.txt" | grep -q -F "$caller" ||
	show_fail "the title bar does not keep the last caller $caller"
await_log DISCONNECTED "$caller" 5 "the end of the call"

# A key while the line is quiet opens the console, which takes the key as
# the first of its first command line.
t send-keys -t vb -l L
await 'Команда >L' 15 "the console opened by the key L"
sed -n 25p "$tmp/screen.txt" | grep -q 'Sysop' ||
	show_fail "the status line does not show the sysop at work"
console 'IST NO' 10 'LIST NO'
answer_has 'Новой почты для Вас нет.' "LIST NO in an empty store"

# A message from the console, for the caller.
type_line 'SP QQ1ABC'
await 'Введите название >' 10 "the subject question of SP"
type_line 'Walkthrough note'
await 'Вводите /EX в конце.' 10 "the text prompt of SP"
type_line 'Read me'
type_line '/EX'
await 'Сообщение A1 сохранено для QQ1ABC.' 10 "/EX ends the message"
await_prompt 10 "the console after the message"

console 'LIST NO' 10
answer_has 'Walkthrough note' "LIST NO with a new message"
msg=$(awk '/Walkthrough note/ { print $1; exit }' "$tmp/answer.txt")
case $msg in
A[0-9]*) ;;
*) show_fail "LIST NO shows no message number: $(cat "$tmp/answer.txt")" ;;
esac
n=${msg#A}
slot=$(printf '%3dPN' "$n")
grep -a -q -F "${slot}QQ1ABC" "$tmp/st/FILES/mail.hdr" ||
	show_fail "FILES/mail.hdr has no new message $msg for QQ1ABC"
grep -a -q -F 'Read me' "$tmp/st/MAIL/MSG$n.MAI" 2>/dev/null ||
	show_fail "MAIL/MSG$n.MAI does not hold the message's text"

# Reading goes out at the line's speed, a second's pause after each line.
console "R $msg" 40
answer_has "Msg $msg" "R $msg"
answer_has 'Название: Walkthrough note' "R $msg"
answer_has 'Read me' "R $msg"

console "K $msg" 10
answer_has "Сообщение $msg уничтожено." "K $msg"
grep -a -q -F "$(printf '%3dPK' "$n")QQ1ABC" "$tmp/st/FILES/mail.hdr" ||
	show_fail "FILES/mail.hdr does not mark message $msg killed"
console 'LIST NO' 10
answer_has 'Новой почты для Вас нет.' "LIST NO after K $msg"
console 'LIST KILLED' 10
answer_has 'Walkthrough note' "LIST KILLED after K $msg"

type_line TERM
await 'CALL:' 10 "TERM enters the terminal"
await '<F1>-HELP' 5 "the terminal's key hints"
t send-keys -t vb F1
await 'F1 - данная таблица (HELP)' 10 "F1's help window"
await_gone 'F1 - данная таблица (HELP)' 20 "the help window closes by itself"

t send-keys -t vb F6
type_line QQ1ABC
await 'CALL: QQ1ABC' 10 "the callsign typed into the CALL field"
t send-keys -t vb Home
await 'ПЕРЕДАЧА' 10 "the transmit indicator"
await 'RYRYRYRY QQ1ABC DE QQ0QQ' 10 "the call text in the transmit area"
# A key while the text goes out would stop it: wait for the receive state.
await 'ПРИЕМ' 30 "the receive indicator after the call text"

t send-keys -t vb Escape
await 'Привет, QQ0QQ!' 10 "Esc opens the console"
await_prompt 10 "the console opened by Esc"
type_line QUIT

tries=0
until dead; do
	[ $tries -ge 40 ] && { look; show_fail "vernibox did not end within 10 s of QUIT"; }
	tries=$((tries + 1))
	nap 0.25
done
status=$(exit_status)
[ "$status" = 0 ] || fail "exit status ${status:-unknown}, not 0 (QUIT)"

# The terminal as it was: the shell's screen, not the station's. (Whether
# the cursor is shown cannot be told here: the notice tmux writes into a
# dead pane sets it either way.) The command line typed last may be
# repeated on standard error; the station's title and status line may not.
look
if grep -q -e RTTY -e 'Посл.Msg' "$tmp/screen.txt"; then
	show_fail "the station's screen is still shown after QUIT: the alternate screen is on"
fi
[ "$(t display-message -p -t vb '#{alternate_on}')" != 1 ] ||
	show_fail "the pane is still in the alternate screen after QUIT"

echo "$name: ok"
exit 0
