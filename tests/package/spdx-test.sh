#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project names its licence in its first lines
# (SPDX-License-Identifier: GPL-3.0-or-later): the C++ sources and headers,
# the CMake files, the scripts. Run from a git checkout it reads git's list
# of files, else every such file under the source folder ($1).
set -eu
src="$1"
tag="SPDX-License-Identifier: GPL-3.0-or-later"
list="$(mktemp)"
trap 'rm -f "$list"' EXIT
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files >"$list"
else
  (cd "$src" && find . -path ./build\* -prune -o -type f -print | sed 's|^\./||') >"$list"
fi
missing=0
checked=0
while IFS= read -r f; do
  case "$f" in
    *.cpp|*.h|*.h.in|*.sh|*.py|*.bash|*.cmake|*.nsh|CMakeLists.txt|*/CMakeLists.txt|.ci/run) ;;
    *) continue ;;
  esac
  [ -f "$src/$f" ] || continue
  checked=$((checked + 1))
  if ! head -n 3 "$src/$f" | grep -q "$tag"; then
    echo "spdx: $f has no \"$tag\" in its first lines"
    missing=$((missing + 1))
  fi
done <"$list"
[ "$checked" -gt 100 ] || { echo "spdx: only $checked source files found under $src"; exit 1; }
[ "$missing" -eq 0 ] || { echo "spdx: $missing of $checked source files name no licence"; exit 1; }
echo "spdx: all $checked source files name their licence"
