#!/usr/bin/env bash
# lintian on the package: no error, and no warning but those kept, each with
# its reason, in packaging/lintian-kept-warnings.
source "$(dirname "$0")/../acceptance/lib.sh"
source "$(dirname "$0")/package.sh"
kept="$MARQUELLE_SOURCE/packaging/lintian-kept-warnings"
lintian --fail-on error,warning --suppress-tags-from-file "$kept" --display-info "$deb" >"$work/lintian.log" 2>&1
rc=$?
cat "$work/lintian.log"
if [ $rc = 0 ]; then ok "lintian: no error, no warning but those kept"; else fail "lintian (exit $rc)"; fi
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
finish
