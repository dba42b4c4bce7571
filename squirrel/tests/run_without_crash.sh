#!/bin/sh
# Runs sq on one input that once crashed it: the run may fail as a script error, but must
# end normally, without a signal or a sanitizer report.
sq="$1"; input="$2"
errors=$("$sq" "$input" 2>&1 >/dev/null)
status=$?
if [ "$status" -ge 128 ] || printf '%s' "$errors" | grep -q 'Sanitizer'; then
  echo "sq did not survive $input (status $status):"
  printf '%s\n' "$errors" | tail -n 30
  exit 1
fi
