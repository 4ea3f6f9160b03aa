#!/bin/sh
# cases.sh TOOL WORK EXPECTED: runs dvx-settings through its commands, each
# in a clean environment, and compares the transcript with EXPECTED.
tool=$1
work=$2
expected=$3
rm -rf "$work" && mkdir -p "$work/tmp" || exit 1
out=$work/transcript.txt
: >"$out"

# One case: a title, then the tool's output and exit code, with the work
# folder written as WORK, the system's version and architecture as OS and
# ARCH and log lines without their time. Past the first case, of the
# defaults only the page size is shown.
arch=$(uname -m)
run() {
    title=$1
    shift
    echo "== $title" >>"$out"
    (cd "$work" && env -i LANG=de_DE.UTF-8 TMPDIR="$work/tmp" HOME="$work/home" "$@" "$tool" dir $ARGS) \
        >"$work/stdout" 2>"$work/stderr"
    echo "exit $?" >>"$out"
    sed -e "s|$work|WORK|g" -e "s/^\(OS\|Sistema operativo\): linux .*/\1: linux OS/" \
        -e "s/^\(Architecture\|Arquitectura\): $arch\$/\1: ARCH/" \
        -e 's/^\[[0-9-]* [0-9:.]*\] //' "$work/stdout" "$work/stderr" |
        awk -v all="$ALL" 'all || !/^    / || /"page_size"/' >>"$out"
}

ALL=1 ARGS="show" run "first start: the built-in settings"
ALL=
ARGS="set {\"use_region_paper_size\":true,\"keep_running\":true}" run "set"
ARGS="show" run "kept"
ARGS="show" run "kept, in a Letter region" LANG=en_US.UTF-8
ARGS="set [1]" run "set refused"
ARGS="set {\"defaults\":{\"margin_mm\":-4}}" run "set with an unknown default"
ARGS="set {\"defaults\":{\"body_size_pt\":1000.0}}" run "set with defaults the check refuses"
ARGS="defaults {\"page_size\":\"letter\"}" run "defaults refused"
ARGS="defaults {\"page_size\":\"A4\",\"tab_width\":4.0}" run "defaults refused: 4.0"
ARGS="defaults {\"body_size_pt\":1000.0}" run "defaults refused by the check"
ARGS="defaults {\"page_size\":\"Legal\"}" run "defaults saved"
ARGS="language es" run "language es"
ARGS="language system" run "language system" LANGUAGE=es_AR:en
ARGS="language fr" run "language unknown"

# The install seed applies once, before any language was chosen.
rm -rf "$work/dir"
printf '{"schema":1,"ui_language":"es"}' >"$work/dir-seed.json"
mkdir -p "$work/dir" && mv "$work/dir-seed.json" "$work/dir/install-seed.json"
ARGS="show" run "install seed applied"
ls "$work/dir" >>"$out"

# A damaged settings file is set aside, with its notice.
printf '{"schema_version": 1,' >"$work/dir/settings.json"
ARGS="show" run "damaged file"
ls "$work/dir" >>"$out"

# The previous run's crash record becomes the last crash of the diagnostics.
printf 'version = "1.8.3"\ntime = "2026-12-01T10:00:00Z"\nlocation = "engine/src/worker.cpp:12:3"\nthread = "dorvex-render-0"\n' \
    >"$work/dir/last-crash.toml"
ARGS="diagnostics" run "diagnostics" LANGUAGE= LANG=en_US.UTF-8
ARGS="diagnostics" run "diagnostics again: the record was read once" LANG=C
ARGS="diagnostics" run "diagnostics in Spanish" LANG=es_ES.UTF-8
ls "$work/dir" >>"$out"

# Paths files: relative to the current folder; ours in the temporary folder are removed.
printf 'a.md\r\n\r\n  \n/abs/b.csv\n' >"$work/tmp/dorvex-paths-1.txt"
ARGS="paths tmp/dorvex-paths-1.txt" run "paths"
ls "$work/tmp" >>"$out"
printf '\357\273\277a.md\n' >"$work/list.txt"
ARGS="paths list.txt" run "paths with a byte-order mark"
ARGS="paths missing.txt" run "paths missing"
ARGS="paths" run "usage"
ARGS="" run "usage: no command"

diff -u "$expected" "$out"
