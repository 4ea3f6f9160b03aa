#!/bin/sh
# A tool given a named pipe refuses it at once ("not a regular file", exit 1)
# instead of waiting for a writer that never comes. Usage: refuses_fifo.sh
# TOOL ARG..., where the argument FIFO stands for the pipe.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/pipe.md"
tool=$1
shift
for a in "$@"; do
    shift
    if [ "$a" = FIFO ]; then set -- "$@" "$dir/pipe.md"; else set -- "$@" "$a"; fi
done
status=0
err=$("$tool" "$@" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: exit $status: $err"; exit 1; }
case $err in
    *"pipe.md: not a regular file"*) echo ok ;;
    *) echo "FAIL: $err"; exit 1 ;;
esac
