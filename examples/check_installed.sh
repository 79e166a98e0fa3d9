#!/usr/bin/env bash
# Installs the runner into a temporary prefix, builds the example suite against the installed
# package, and checks its run, its listing and its CTest tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "check_installed: $*" >&2; exit 1; }

# The runner alone, in a build of its own: nothing of the project's tests is needed.
cmake -S "$root" -B "$work/runner-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGOLDEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/runner-build" --target golden_runner golden_platform -j2 >/dev/null
cmake --install "$work/runner-build" --prefix "$work/prefix" >/dev/null

cmake -S "$root/examples/tiny_suite" -B "$work/tiny-build" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/tiny-build" -j2 >/dev/null
suite="$work/tiny-build/tiny_suite"

listing="$("$suite" --list)"
expected_listing="counts_words_between_spaces: test
empty_text_has_no_words: test
splits_on_unicode_spaces: test

3 tests, 0 benchmarks"
[ "$listing" = "$expected_listing" ] || fail "unexpected listing:"$'\n'"$listing"

run="$("$suite" --test-threads 1 --show-output --color never)" ||
  fail "the suite ended with status $?:"$'\n'"$run"
for line in "test counts_words_between_spaces ... ok" \
            "test empty_text_has_no_words ... ok" \
            "test splits_on_unicode_spaces ... ignored, not supported yet" \
            "counted 0 words" \
            "test result: ok. 2 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in "; do
  grep -qF -- "$line" <<<"$run" || fail "missing \"$line\" in the run:"$'\n'"$run"
done

# One CTest test per case; the ignored one shows as skipped.
ctest_out="$(ctest --test-dir "$work/tiny-build" --output-on-failure)" ||
  fail "ctest failed:"$'\n'"$ctest_out"
grep -qF "100% tests passed, 0 tests failed out of 3" <<<"$ctest_out" ||
  fail "unexpected ctest summary:"$'\n'"$ctest_out"
grep -qE "splits_on_unicode_spaces \(Skipped\)" <<<"$ctest_out" ||
  fail "the ignored case was not skipped:"$'\n'"$ctest_out"

echo "check_installed: the installed runner builds and runs the example suite"
