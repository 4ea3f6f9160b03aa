#!/bin/sh
# dvx-core sniff: the facts of a small table, guessed and as asked.
# Usage: sniff_facts.sh DVX-CORE
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'name;amount\na;1\nb;"2,5"\n' > "$dir/t.csv"
printf 'sep=:\nx:y\n' > "$dir/colon.txt"
[ "$("$1" sniff "$dir/t.csv")" = "delimiter=semicolon header=yes width=2 rows=2 numeric=01 quotes_ignored=false" ]
[ "$("$1" sniff "$dir/t.csv" --delimiter comma --header no)" = \
  "delimiter=comma header=no width=2 rows=3 numeric=00 quotes_ignored=false" ]
[ "$("$1" sniff "$dir/colon.txt")" = "delimiter=0x3a header=no width=2 rows=1 numeric=00 quotes_ignored=false" ]
if "$1" sniff "$dir/t.csv" --header maybe 2>/dev/null; then exit 1; fi
