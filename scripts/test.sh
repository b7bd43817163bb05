#!/usr/bin/env bash
# Installs what is missing, builds both builds, and runs every test under Wine: the suites through
# CTest and the checks of these scripts themselves, side by side; exits non-zero on any failure,
# after every suite has run. Where this machine runs 32-bit programs, the 32-bit suite and the
# 64-bit suite both run; where it does not (or ZAQ_BUILD=64 asks), the 64-bit suite, which also
# checks the 32-bit DLL's image as a file.
# With --quick, for a maintainer between two edits: only the build this machine runs, and only
# its suite; it says what it leaves out.
set -euo pipefail
zaq_script=test.sh
source "$(dirname "$0")/build-kind.sh"
source "$zaq_root/scripts/run-guard.sh"

quick=
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: test.sh [--quick]" >&2; exit 2 ;;
esac

zaq_install_and_build ${quick:+chosen}

passed=0
failed=()
# The suites and the scripts' checks keep to build folders, Wine prefixes and displays of their
# own, so they run side by side: each into a log of its own, shown whole, in order, once it has
# ended. Every one runs, whatever the others do.
logs=$(mktemp -d)
zaq_on_exit "rm -rf $(printf %q "$logs")"
names=()
pids=()
start_check() { # start_check NAME COMMAND...
  zaq_start "$logs/${#names[@]}" "${@:2}"
  names+=("$1")
  pids+=("$zaq_started")
}
start_suite() { # start_suite BITS [CTEST-OPTIONS...]
  local bits=$1
  shift
  start_check "the $bits-bit suite" env ZAQ_BUILD="$bits" "$zaq_root/scripts/with-wine.sh" \
    ctest --test-dir "$(zaq_build_dir "$bits")" --output-on-failure --timeout 300 -j2 "$@"
}

left_out=
# The guard-page passes run the in-process suites' hardest tests again; once, in the build this
# machine runs, is enough to find a write past a region, so the other build's suite leaves them out.
guard_passes='_guard_'
if [ -n "$quick" ]; then
  if [ "$ZAQ_BUILD" = 64 ]; then
    left_out="the 32-bit DLL's build and image checks, the guard-page passes, the scripts' own checks"
    echo "Quick: $ZAQ_BUILD_WHY, its suite only. Left out: $left_out."
    start_suite 64 -E "product_image_tests|$guard_passes"
  else
    left_out="the 64-bit build and its suite, the guard-page passes, the scripts' own checks"
    echo "Quick: $ZAQ_BUILD_WHY, its suite only. Left out: $left_out."
    start_suite 32 -E "$guard_passes"
  fi
elif [ "$ZAQ_BUILD" = 64 ]; then
  echo "Testing $ZAQ_BUILD_WHY. The 32-bit DLL is built and its image checked; its behaviour is tested through the 64-bit build of the same sources."
  start_suite 64
else
  echo "Testing $ZAQ_BUILD_WHY; the 64-bit build's suite runs as well, without the guard-page passes."
  start_suite 32
  start_suite 64 -E "$guard_passes"
fi
[ -n "$quick" ] || start_check "the scripts' own checks" "$zaq_root/tests/scripts_test.sh"
echo "Running ${names[*]}, side by side."

for i in "${!names[@]}"; do
  status=0
  zaq_wait "${pids[i]}" || status=$?
  echo "== ${names[i]}"
  cat "$logs/$i"
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed+=("${names[i]}")
  fi
done

[ ${#failed[@]} -eq 0 ] || echo "test.sh: failed: ${failed[*]}" >&2
echo "test.sh: $passed passed, ${#failed[@]} failed${quick:+ (quick; left out: $left_out)}"
[ ${#failed[@]} -eq 0 ]
