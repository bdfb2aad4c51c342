#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the display given with a window manager (openbox) that
# frames the windows as a desktop does: title bars and borders move and grow
# the windows' frames, which a bare X server leaves out. Without openbox the
# command runs alone.
if command -v openbox >/dev/null 2>&1; then
  flag=$(mktemp -d) || exit 1
  # openbox announces itself on the root window before it handles requests:
  # a window mapped in between stays unmapped and unmanaged for good. Its
  # start-up command runs once it is ready to manage windows.
  openbox --startup "touch $flag/ready" >/dev/null 2>&1 &
  wm=$!
  i=0
  while [ $i -lt 600 ] && [ ! -e "$flag/ready" ]; do
    sleep 0.1
    i=$((i + 1))
  done
  rm -rf "$flag"
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
