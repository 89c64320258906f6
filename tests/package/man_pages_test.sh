#!/usr/bin/env bash
# Every program's man page, as the build made it, has its files, exit status
# and examples besides the options (the game's also its keys), each section
# with content, and groff reads it without a warning.
set -euo pipefail
build=$1
status=0
check() {
  local program=$1
  shift
  local page
  page=$(find "$build/apps" -name "$program.1.gz" | head -n 1)
  [[ -n $page ]] || { echo "$program: no man page built"; status=1; return; }
  local source
  source=$(zcat "$page")
  for section in OPTIONS FILES "EXIT STATUS" EXAMPLES "$@"; do
    # The section and at least one line of text after its heading.
    if ! awk -v want="$section" '
        /^\.SH/ { heading = $0; sub(/^\.SH +/, "", heading); gsub(/"/, "", heading); inside = (heading == want); next }
        inside && $0 !~ /^\./ && $0 != "" { found = 1 }
        END { exit !found }' <<<"$source"; then
      echo "$program: the man page has no $section"
      status=1
    fi
  done
  local warnings
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z $warnings ]] || { echo "$program: groff warns: $warnings"; status=1; }
}
check tidemark KEYS
check tidemark-records
check tidemark-rooms
check tidemark-uci
exit $status
