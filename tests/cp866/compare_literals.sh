#!/bin/sh
# Checks that the sources rewritten for the clang build (their narrow
# literals as code page 866 escapes) mean the same data as the originals
# compiled with GCC's code page 866: for every unit, the contents of each
# .rodata* and .data* section of the copy's object against the original's.
# Names every unit that differs and fails; owns nothing but a scratch
# directory.
#
# usage: compare_literals.sh OBJECTS
#   OBJECTS lists one object a line: the originals' (in the layers' objects
#   directories) and the copies' (under vernibox_cp866_check.dir/cp866/).
set -u
list=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The hex dump of every data section of an object, under the sections' names.
data_of() {
    sections=$(readelf -S -W "$1" |
        sed -n 's/^ *\[ *\([0-9][0-9]*\)\] \(\.rodata[^ ]*\|\.data[^ ]*\) .*/\1/p')
    if [ -z "$sections" ]; then
        return 0
    fi
    args=""
    for s in $sections; do args="$args -x $s"; done
    # shellcheck disable=SC2086
    readelf -W $args "$1"
}

units=0
bad=0
for copy in $(grep '/vernibox_cp866_check\.dir/cp866/' "$list"); do
    unit=${copy#*/vernibox_cp866_check.dir/cp866/}
    unit=${unit%.o}
    original=$(grep -v '/vernibox_cp866_check\.dir/' "$list" | grep "\.dir/$unit\.o\$")
    if [ "$(printf '%s\n' "$original" | grep -c .)" != 1 ]; then
        echo "$unit: no single original object" >&2
        bad=1
        continue
    fi
    data_of "$original" >"$scratch/original" || bad=1
    data_of "$copy" >"$scratch/copy" || bad=1
    if ! cmp -s "$scratch/original" "$scratch/copy"; then
        echo "$unit: the rewritten literals give other data than GCC's code page 866" >&2
        diff "$scratch/original" "$scratch/copy" | head -20 >&2
        bad=1
    fi
    units=$((units + 1))
done

if [ "$units" = 0 ]; then
    echo "no rewritten objects in $list" >&2
    exit 1
fi
echo "$units units compared"
exit $bad
