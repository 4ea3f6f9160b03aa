#!/bin/sh
# dvx-render's printed facts, exit codes and deterministic output, run
# against small documents in a scratch folder.
set -eu
tool=$1
pdf_check=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Text $ a + #(1 + "a") $ end\n' > "$dir/err.mrl"
out=$("$tool" "$dir/err.mrl" --no-system-fonts) && fail "an error exits 0"
[ "$out" = "error cannot add integer and string
ranges 13-20" ] || fail "error lines: $out"

printf '#set document(title: "T")\n= Hello\n#metadata((kind: "page-margins", page: 1, top: 1, right: 2, bottom: 3pt, left: 4)) <dvx-warning>\n#metadata((kind: "image-scaled", name: "cat.png")) <dvx-warning>\n#metadata((kind: "odd")) <dvx-warning>\n#text(size: 5pt)[tiny] #datetime.today().display()\n#read("/inputs/0.txt")\n' > "$dir/ok.mrl"
printf 'from the input' > "$dir/in.txt"
out=$("$tool" "$dir/ok.mrl" "$dir/a.pdf" --input "$dir/in.txt" --check --deterministic --date 2024-02-29 --pdf-a --pdf-ua --no-system-fonts) || fail "ok.mrl failed: $out"
echo "$out" | grep -qx 'warning tiny_text page=1 size=5' || fail "tiny text: $out"
echo "$out" | grep -qx 'warning image_scaled_to_fit name=cat.png' || fail "image scaled: $out"
echo "$out" | grep -qx 'page 1 595.276 841.89 margins 1 2 3 4' || fail "page line: $out"
echo "$out" | grep -qx 'note unrecognised kind=odd value=(kind: "odd")' || fail "unrecognised note: $out"
pdftotext "$dir/a.pdf" - | grep -q '2024-02-29' || fail "fixed date not shown"
pdftotext "$dir/a.pdf" - | grep -q 'from the input' || fail "input file not read"
"$tool" "$dir/ok.mrl" "$dir/b.pdf" --input "$dir/in.txt" --deterministic --date 2024-02-29 --pdf-a --pdf-ua --no-system-fonts >/dev/null
cmp -s "$dir/a.pdf" "$dir/b.pdf" || fail "deterministic exports differ between runs"
pdfinfo "$dir/a.pdf" | grep -q '^Creator: *Dorvex 1.8.3$' || fail "creator"
qpdf --check "$dir/a.pdf" >/dev/null || fail "qpdf --check"
problems=$("$pdf_check" "$dir/a.pdf" --pdfa2b --ua1 --tagged 2>&1) || fail "conformance check: $problems"
[ -z "$problems" ] || fail "PDF/A-2b with PDF/UA-1: $problems"

printf '= Hi\n' > "$dir/ua.mrl"
out=$("$tool" "$dir/ua.mrl" "$dir/ua.pdf" --pdf-ua --no-system-fonts) && fail "PDF/UA without a title exports"
echo "$out" | grep -qx 'issue other pdf_a=0 pdf_ua=1' || fail "issue line: $out"
[ ! -e "$dir/ua.pdf" ] || fail "a failed export leaves a file"

"$tool" >/dev/null 2>&1 && fail "no arguments exits 0"
"$tool" "$dir/ok.mrl" --date 2024-02 >/dev/null 2>&1 && fail "a bad date exits 0"
"$tool" "$dir/missing.mrl" >/dev/null 2>&1 && fail "a missing file exits 0"
echo ok
