#!/usr/bin/env bash
# A controller run as another user (root, with sudo, for its hardware) writes
# into the user's shared folder through a file it keeps open, a line now and
# then. The panel, run as the user, cannot see whether that file is still
# held: it loses none of its lines, says once how to write so that nothing
# waits, and a file written whole and renamed into place goes as usual.
# Being two users needs root.
source "$(dirname "$0")/../lib.sh"

if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
    echo "SKIP: needs root and the user nobody"
    exit 77
fi

# The user's own folders, which the user nobody can reach.
user_home=$(mktemp -d "${TMPDIR:-/tmp}/marquelle-user.XXXXXX")
trap 'rm -rf "$user_home"; cleanup' EXIT
chmod 755 "$user_home"
mkdir -p "$user_home/data/Hathergrove" "$user_home/config" "$user_home/cache" "$user_home/runtime"
chmod 700 "$user_home/runtime"
chown -R nobody:"$(id -g nobody)" "$user_home"
folder="$user_home/data/Hathergrove"
log="$user_home/traffic.log"

cat >"$work/as_user" <<END
#!/usr/bin/env bash
exec setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups \
    env HOME="$user_home" XDG_DATA_HOME="$user_home/data" XDG_CONFIG_HOME="$user_home/config" \
    XDG_CACHE_HOME="$user_home/cache" XDG_RUNTIME_DIR="$user_home/runtime" "$MARQUELLE" "\$@"
END
chmod 755 "$work/as_user"
MARQUELLE="$work/as_user" start_program --log "$log"
check_title "Ready for local communication"

# The controller, as root: one file kept open, a line every 150 ms.
count=15
exec 4>>"$folder/toQMX"
for i in $(seq 1 "$count"); do
    echo "K$i" >&4
    sleep 0.15
done
exec 4>&-
handed() { grep -cP '\t<\tlocal\t\t[0-9A-F]*\tK\d+$' "$log" 2>/dev/null; }
all_handed() { [ "$(handed)" = "$count" ]; }
if wait_until 5 all_handed; then ok "all $count lines of the kept-open file handed over"; else
    fail "$(handed) of $count lines handed over"; fi
notices=$(grep -c 'cannot be seen' "$log" 2>/dev/null)
[ "$notices" = 1 ] && ok "one notice says that its writers cannot be seen" ||
    fail "$notices notices say that its writers cannot be seen"

# The user deletes the file once the controller has closed it, as the notice
# says; then whole lines renamed into place are read and gone at once.
rm -f "$folder/tmpToQMX"
printf 'W1\nW2\n' >"$folder/toQMX.part" && mv "$folder/toQMX.part" "$folder/toQMX"
# The log is written as it comes, a moment after the row is listed.
renamed_read() {
    test ! -e "$folder/toQMX" -a ! -e "$folder/tmpToQMX" && grep -qP '\t<\tlocal\t\t[0-9A-F]*\tW2$' "$log"
}
if wait_until 5 renamed_read; then
    ok "a file renamed into place is read and removed"
else
    fail "the renamed file was not read and removed"
fi

kill -TERM "$program_pid"
wait_until 5 program_gone || fail "the program still runs 5 s after SIGTERM"
wait "$program_pid" 2>/dev/null
program_pid=""
finish
