#!/usr/bin/env bash
# F1 lays the code overlay over the panel (a picture read from the resource
# folder) and takes it away again.
source "$(dirname "$0")/../lib.sh"

start_program
xdotool windowactivate --sync "$win"
# Above hole 1, where the overlay puts the label of its command "A".
check_colour "cabinet front above hole 1" 165 141 424242

xdotool key F1
if wait_until 3 shows label_is_yellow; then ok "the overlay shows the label of hole 1"; else fail "no overlay label at 165,141: #$(colour_at 165 141)"; fi

xdotool key F1
check_colour "cabinet front again without the overlay" 165 141 424242
finish
