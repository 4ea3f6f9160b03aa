#!/bin/sh
# A 3 MB table whose first line holds 1,000,000 commas over 999,999 one-letter
# lines: sniffed as read (a million cells, not 10^12) within 2 GB of address
# space. Usage: sniff_long_first_row.sh DVX-CORE
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
{ head -c 1000000 /dev/zero | tr '\0' ','; echo; yes x | head -n 999999; } > "$dir/long.csv"
out=$(ulimit -v 2097152 && "$1" sniff "$dir/long.csv" | cut -c1-200)
echo "$out"
case "$out" in
  *"width=1000001 rows=1000000 "*) ;;
  *) echo "unexpected facts" >&2; exit 1 ;;
esac
