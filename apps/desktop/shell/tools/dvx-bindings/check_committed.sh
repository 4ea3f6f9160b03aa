#!/bin/sh
# check_committed.sh DVX-BINDINGS COMMITTED.ts SCRATCH.ts: fails, showing the
# difference, when the generator's output is not the committed file.
set -eu
"$1" "$3"
if ! cmp -s "$2" "$3"; then
    echo "the committed bindings differ from what dvx-bindings writes; run" >&2
    echo "    build/bin/dvx-bindings apps/desktop/frontend/src/bindings.ts" >&2
    diff -u "$2" "$3" | head -n 60 >&2 || true
    exit 1
fi
