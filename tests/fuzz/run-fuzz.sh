#!/usr/bin/env bash
# run-fuzz.sh BINARY CORPUS ARTIFACTS [LIBFUZZER OPTION...]
# Runs a libFuzzer binary over every input of its committed corpus, then on a
# copy of that corpus with the options given: -runs=N -seed=S in the test
# suite, so that a commit always gets the same verdict; a time and a random
# seed for exploring (tools/fuzz-explore.sh). Fails when the binary is missing
# and on any crash, hang, leak or sanitizer report.
set -u
binary=$1 corpus=$2 artifacts=$3
shift 3
if [ ! -x "$binary" ]; then
    echo "FAIL: fuzz binary $binary is missing; test.sh builds it in build-fuzz (needs clang and libclang-rt-14-dev)"
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
cp "$corpus"/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
# The same seed gives the same run only when nothing else is drawn at random:
# Qt's hash seed, and the address space (pointers are hashed in inlined,
# instrumented code, so the coverage that steers the fuzzer follows them).
export QT_HASH_SEED=0
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# A target's tokens: <target>.dict beside this script, the XML ones otherwise.
dict=$(dirname "$0")/$(basename "$binary").dict
[ -f "$dict" ] || dict=$(dirname "$0")/xml.dict
common=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")

failed() { # what status log
    tail -n 40 "$3"
    if [ "$2" -ne 0 ] || grep -qE 'runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer|ERROR: libFuzzer' "$3"; then
        echo "FAIL: the $1 ended with status $2; see the report above and $artifacts"
        return 0
    fi
    return 1
}

# Each committed input once: every past finding stays fixed.
"${fixed[@]}" "$binary" "${common[@]}" "$corpus"/* >"$work/replay.log" 2>&1
status=$?
failed "run over the committed corpus" $status "$work/replay.log" && exit 1

# -reload=0: no re-reading of the corpus folder on a timer, which would make
# the run depend on timing.
"${fixed[@]}" "$binary" "${common[@]}" -reload=0 -print_final_stats=1 -dict="$dict" "$@" "$work/corpus" >"$work/log" 2>&1
status=$?
# The seed drawn when -seed=0 was given: -seed=N repeats the run.
grep -m1 -o 'Seed: [0-9]*' "$work/log"
failed "fuzz run ($*)" $status "$work/log" && exit 1
echo "fuzz run finished cleanly: the committed corpus, then $*"
