#!/bin/sh
# The CI run from empty caches: a clean clone of this checkout's branch in a
# fresh folder under /tmp, with empty caches for the Windows and browser
# libraries (VORNAK_CACHE), the package test's Debian root (VORNAK_CACHE_DIR)
# and npm, then .ci/run as CI runs it. Each step's time and load are printed at
# its end and all together at the end; the whole output goes to LOG (default:
# /tmp/vornak-ci-cold-<date>.log; follow it with tail -f). The packages of
# tools/setup.sh stay installed: a fresh machine adds their download and
# install to the first step that needs them. The folder is removed afterwards,
# the log kept.
#
#   sh tools/ci_cold.sh [LOG]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
branch=$(git -C "$root" rev-parse --abbrev-ref HEAD)
where=$(mktemp -d /tmp/vornak-ci-cold.XXXXXX)
log=${1:-/tmp/vornak-ci-cold-$(date +%Y%m%d-%H%M%S).log}
git clone -q --branch "$branch" "$root" "$where/clone"
mkdir -p "$where/cache" "$where/npm"
echo "ci_cold: $(git -C "$where/clone" log --oneline -1) in $where; log in $log"
status=0
(
  cd "$where/clone"
  VORNAK_CACHE="$where/cache" VORNAK_CACHE_DIR="$where/cache" npm_config_cache="$where/npm" CI=true \
    bash .ci/run </dev/null
) >"$log" 2>&1 || status=$?
grep '^ci: ' "$log" | awk '!seen[$0]++'
echo "ci_cold: .ci/run ended with status $status; the whole output is in $log"
rm -rf "$where"
exit "$status"
