#!/usr/bin/env bash
# The programs as a Debian maintainer checks them: hardened (hardening-check
# from devscripts) in the package and in the plain build tree alike, no
# RUNPATH or RPATH in the package, no compiler notes (.comment, .note) left.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"

# hardening-check's two heuristics that cannot say yes here are left to the
# checks below: fortified functions show only where the compiler could not
# prove a call safe, and no program linked against Debian 12's C start files
# can be marked for control-flow protection.
hardened() {
    local report
    report=$(hardening-check --nofortify --nocfprotection "$1" 2>&1)
    if [ $? = 0 ]; then
        ok "hardened: $1 ($(grep -cE ': yes' <<<"$report") protections)"
    else
        fail "not hardened: $report"
    fi
}
for program in marquelle marquelle-peer; do
    hardened "$usr/bin/$program"
    hardened "$MARQUELLE_BUILD/$program"

    dynamic=$(readelf --dynamic "$usr/bin/$program")
    if grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then
        fail "$program has $(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic")"
    else
        ok "$program has no RUNPATH or RPATH"
    fi
    sections=$(readelf --section-headers --wide "$usr/bin/$program" | grep -oE ' \.(comment|note) ')
    [ -z "$sections" ] && ok "$program has no .comment or .note section" || fail "$program keeps$sections"
done

# Fortified functions: the definition in the build's compile commands (the
# program itself shows them only where a size could not be proven).
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$MARQUELLE_BUILD/CMakeCache.txt")
flags=$(cat "$MARQUELLE_BUILD/build.ninja" "$MARQUELLE_BUILD/CMakeFiles/marquelle.dir/flags.make" 2>/dev/null)
if [ "$build_type" = Debug ]; then
    ok "a Debug build: no fortified functions, which need the optimiser"
elif grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$flags"; then
    ok "compiled with _FORTIFY_SOURCE=2"
else
    fail "no _FORTIFY_SOURCE=2 in the build's compile commands"
fi
finish
