#!/usr/bin/env bash
# A controller on a serial line identifies itself with a game token once the
# user has chosen the port: the panel records it, shows the game's buttons,
# and the cabinet front's commands go over the line.
source "$(dirname "$0")/../lib.sh"

start_serial_pair
start_peer --serial "$controller_end" --token '{PalmSprings}'
start_program
choose_serial_port
check_title "Connected to {PalmSprings} via serialUSB"
check_light "\"Open Ballboard keep Odd\"" 22 83

peer_mark
click_hole 1
click_control 26 402 30 24 # feature A
check_peer_received "hole 1 and feature A over the line" A a '^'
finish
