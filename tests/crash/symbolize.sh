#!/usr/bin/env bash
# A crash of a released build turns into function names and source lines: the crash child, built
# with debug information, is split as scripts/package.sh splits a release (stripped binary, debug
# file by build ID apart), the stripped copy dies of a real SIGSEGV, and scripts/symbolize.sh
# finds the crashing function and its line in the child's source from the report alone.
#
#   tests/crash/symbolize.sh <crash child with debug information> <source dir>
set -euo pipefail

child="${1:?usage: symbolize.sh CHILD SOURCE_DIR}"
source_dir="${2:?usage: symbolize.sh CHILD SOURCE_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cp "$child" "$work/ovlo-crash-child"
"$source_dir/scripts/split-debug.sh" "$work/symbols" "$work/ovlo-crash-child"

readelf -S "$work/ovlo-crash-child" | grep -q "\.debug_info" && fail "the released child still has debug information"
buildId="$(readelf -n "$work/ovlo-crash-child" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p')"
[[ -f "$work/symbols/.build-id/${buildId:0:2}/${buildId:2}.debug" ]] || fail "no debug file for build ID $buildId"

# The child runs with a home folder of its own and ends by itself (killed after a minute at the
# latest).
status=0
env -u XDG_CONFIG_HOME HOME="$work/home" OVLO_CRASH_REPORT_URL="" timeout -s KILL 60 \
    "$work/ovlo-crash-child" fault > "$work/child.log" 2>&1 || status=$?
(( status == 128 + 11 )) || fail "the child ended with status $status instead of SIGSEGV: $(cat "$work/child.log")"

report="$work/home/.config/oVlo/crash_report.json"
[[ -f "$report" ]] || fail "no crash report was written"
grep -q "module=ovlo-crash-child buildId=$buildId offset=0x" "$report" \
    || fail "no frame names the child by its build ID: $(cat "$report")"

"$source_dir/scripts/symbolize.sh" "$report" "$work/symbols" > "$work/symbolized.txt"
cat "$work/symbolized.txt"

# The interrupted instruction is the null-pointer write of the "fault" step.
faultLine="$(grep -n 'static_cast<volatile int\*> (nullptr) = 1' "$source_dir/tests/crash/child/CrashChild.cpp" | cut -d: -f1)"
[[ -n "$faultLine" ]] || fail "the fault step is not in the child's source"
# (the compiler may inline runStep into main, which then names the frame) ...
grep -E "^ +(.*runStep.*|main) at .*/tests/crash/child/CrashChild\.cpp:$faultLine\$" "$work/symbolized.txt" > /dev/null \
    || fail "the crashing line (CrashChild.cpp:$faultLine) is not in the symbolized stack"
# ... and the reporter's own frames read as functions.
grep -E "^ +Ovlo::PreparedCrashReport::writeStackTrace\(int\) at " "$work/symbolized.txt" > /dev/null \
    || fail "the reporter's frames are not named"
echo "PASS: the crash symbolizes to CrashChild.cpp:$faultLine"
