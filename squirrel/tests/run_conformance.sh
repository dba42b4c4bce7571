#!/bin/sh
# Runs conformance scripts with the sq runner from their own folder and compares stdout with
# the recorded .out byte for byte. Usage: run_conformance.sh SQ_BINARY FILE.nut...
# Prints a diff for every failing script; exits 1 if any failed.
sq="$1"
shift
failed=0
for nut in "$@"; do
  dir=$(dirname "$nut")
  base=$(basename "$nut" .nut)
  actual=$(mktemp)
  (cd "$dir" && "$sq" "$base.nut" >"$actual" 2>/dev/null)
  if ! cmp -s "$actual" "$dir/$base.out"; then
    echo "FAIL: $nut"
    diff "$dir/$base.out" "$actual" | head -40
    failed=1
  fi
  rm -f "$actual"
done
exit $failed
