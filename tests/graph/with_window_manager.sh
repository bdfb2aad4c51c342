#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the display given with a window manager (openbox) that
# frames the windows as a desktop does: title bars and borders move and grow
# the windows' frames, which a bare X server leaves out. Without openbox the
# command runs alone.
if command -v openbox >/dev/null 2>&1; then
  openbox >/dev/null 2>&1 &
  wm=$!
  # Until the window manager has taken the screen.
  i=0
  while [ $i -lt 300 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
    sleep 0.1
    i=$((i + 1))
  done
fi
"$@"
rc=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
exit $rc
