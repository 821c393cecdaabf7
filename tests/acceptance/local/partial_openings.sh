#!/usr/bin/env bash
# With a game that keeps half of the holes, the two partial-opening buttons
# release the even or the odd holes; the "Open Ballboard" that follows them
# releases nothing more. The controller is no playfield, so the panel plays
# these test commands itself and echoes each "h" to the controller.
source "$(dirname "$0")/../lib.sh"

connect_local '{PalmSprings}'

peer_mark
for hole in $(seq 1 25); do click_hole "$hole"; done
check_peer_received "all holes" A B C D E F G H I J K L M N O P Q R S T U V W X Y
check_holes down 1 2 24 25

peer_mark
click_control 16 71 163 24 # Open Ballboard keep Odd
# Checked once the change shows: the released holes first, then the kept ones.
check_holes up 2 4 12 24
check_holes down 1 3 13 25

# Hole 2 is up and goes down again; hole 1 was kept down and goes up.
click_hole 2
click_hole 1
check_peer_received "keeping the odd holes, then holes 2 and 1" h B

click_control 16 99 163 24 # Open Ballboard keep Even
check_holes up 1 3 4 25
check_holes down 2

click_control 208 71 120 24 # Open Ballboard: now all holes
check_holes up 2
check_peer_received "both partial openings and a full one" h B h h
finish
