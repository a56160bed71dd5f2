#!/usr/bin/env bash
# Runs every case of a GoogleTest program of scenarios, each in a Wine prefix
# of its own: a copy of a template prefix made once per build folder, with its
# own wineserver and desktop, removed afterwards. A scenario then starts with
# no settings, registry values or single-instance names left by another (a
# killed player, for one, leaves "ExitSuccess" low, which changes the next
# start), and scenarios never need the shared prefix's registry lock.
#   run_in_fresh_prefixes.sh TEMPLATE_DIR PROGRAM.exe [GTEST_FILTER]
# Prints each case's output and a summary; exits 1 when any case failed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
if [ -z "${ORVAN_WINE_READY:-}" ]; then
  exec "$root/scripts/with-wine" "$0" "$@"
fi
template=${1:?template prefix folder}
program=${2:?scenario program}
filter=${3:-*}

{
  flock 9
  if [ ! -f "$template/.orvan-ready" ]; then
    rm -rf "$template"
    WINEPREFIX=$template "$root/scripts/make-wine-prefix" || exit 1
  fi
} 9>"$template.lock"

# The case names, listed in the calling environment's prefix.
cases=()
suite=""
while IFS= read -r line; do
  line=${line%%#*}
  line=${line%"${line##*[![:space:]]}"}
  [ -n "$line" ] || continue
  if [ "${line:0:1}" != " " ]; then
    suite=$line
  else
    cases+=("$suite${line#"${line%%[![:space:]]*}"}")
  fi
done < <(wine "$program" --gtest_list_tests --gtest_filter="$filter" 2>/dev/null | tr -d '\r')
[ ${#cases[@]} -gt 0 ] || { echo "run_in_fresh_prefixes: no case matches $filter" >&2; exit 1; }

run_case() {  # run_case NAME: in a fresh prefix, its exit code
  local name=$1 prefix status keeper
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvan-scenario.XXXXXX") || return 1
  # A prefix copied in part (a full disk, for one) fails the case in ways
  # that say nothing of the player: say so and do not run it.
  if ! cp -a "$template/." "$prefix/"; then
    echo "run_in_fresh_prefixes: the prefix for $name could not be copied" \
      "($(df -h --output=avail "$prefix" | tail -1 | tr -d ' ') free)" >&2
    rm -rf "$prefix"
    return 1
  fi
  (
    export WINEPREFIX=$prefix
    wineserver -p >/dev/null 2>&1
    # As scripts/with-wine does: Wine's services and desktop started without
    # our output handles, so that nothing holds the caller's pipe.
    wineboot </dev/null >/dev/null 2>&1
    wine ping.exe -n 10000000 127.0.0.1 </dev/null >/dev/null 2>&1 &
    keeper=$!
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    wine "$program" --gtest_filter="$name"
    status=$?
    kill "$keeper" 2>/dev/null
    wait "$keeper" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    exit $status
  )
  status=$?
  rm -rf "$prefix"
  return $status
}

failed=()
ran=0
for name in "${cases[@]}"; do
  case $name in
    *.DISABLED_*) echo "=== $name: disabled"; continue ;;
  esac
  echo "=== $name (fresh prefix)"
  ran=$((ran + 1))
  run_case "$name" || failed+=("$name")
done
echo "scenarios: $(( ran - ${#failed[@]} )) of $ran passed"
for name in "${failed[@]}"; do
  echo "FAILED: $name"
done
[ ${#failed[@]} -eq 0 ]
