#!/bin/bash
set -euo pipefail
name="${1:-world}"
for f in *.txt; do
  echo "file: $f $(wc -l < "$f")" >> out.log
done
cat <<EOT
Hello, $name
EOT
cat <<-'RAW'
	no $expansion here
	RAW
if [[ -n "$name" && $# -gt 0 ]]; then printf '%s\n' "${name^^}"; fi
case "$name" in a*) echo a ;; *) echo other ;; esac
arr=(one two three); echo "${arr[@]}" # comment
