#!/usr/bin/env bash
# Runs one fuzzer over its seed corpus. New inputs go to a scratch corpus,
# so the seeds in the repository stay as they are; a crashing input is kept
# in the artifacts directory and printed in hex.
#   run.sh FUZZER SEEDS ARTIFACTS [libFuzzer options...]
set -euo pipefail
fuzzer=$1 seeds=$2 artifacts=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
name=$(basename "$fuzzer")
status=0
"$fuzzer" -artifact_prefix="$artifacts/$name-" -print_final_stats=1 -rss_limit_mb=4096 \
  "$@" "$scratch" "$seeds" >"$scratch.log" 2>&1 || status=$?
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)|ERROR|SUMMARY|round trip' \
  "$scratch.log" || true
if ((status != 0)); then
  tail -n 60 "$scratch.log"
  for f in $(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$scratch.log"); do
    [[ -f $f ]] && { echo "input $f:"; od -A d -c "$f" | head -n 40; }
  done
fi
rm -f "$scratch.log"
exit "$status"
