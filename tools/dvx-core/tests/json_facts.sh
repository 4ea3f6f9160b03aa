#!/bin/sh
# dvx-core json: the facts of a valid file, a broken one and a pretty print.
# Usage: json_facts.sh DVX-CORE
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '{"a":[1,{}],"b":[]}' > "$dir/ok.json"
printf '[\n\n x' > "$dir/bad.json"
[ "$("$1" json validate "$dir/ok.json")" = "ok" ]
[ "$("$1" json validate "$dir/bad.json" || true)" = "error code=Syntax line=3" ]
"$1" json validate "$dir/bad.json" >/dev/null && exit 1
[ "$("$1" json pretty "$dir/ok.json" | wc -l)" = 7 ]
