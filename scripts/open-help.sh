#!/bin/sh
# How the project's Wine prefix opens a help file (scripts/wine-run makes it
# the command of every .chm), run by Wine as a Linux program:
#   open-help.sh 'X:\FOLDER\NAME.chm'
# Wine's help viewer draws its pages with an HTML engine that Debian does not
# ship, and shows the contents beside blank pages. The build lays a help
# file's pages beside it as HTML too, in a folder of the file's name: the
# system's web browser shows the first of them, index.html. Where there are
# no such pages, or no browser starts, Wine's viewer opens the file after all.
set -u
help=$1

# Wine hands a Linux program its prefix, WINEARCH and WINEDEBUG, but neither
# WINELOADER nor WINEDLLOVERRIDES: the Wine of the prefix's architecture
# (scripts/wine-run sets WINEARCH), else Debian's choice.
case ${WINEARCH:-} in
  win64) wine=/usr/lib/wine/wine64 ;;
  win32) wine=/usr/lib/wine/wine ;;
  *) wine=wine ;;
esac

# Wine's own mapping finds the file however the path spells it: in another
# letter case than the disk's, or by a short name.
file=$("$wine" winepath -u "$help" 2>/dev/null | tr -d '\r')
page=${file%.*}/index.html

# The desktop's own choice of browser where it has one; else Debian's, which
# takes the one BROWSER names first.
show_page() {
  if [ -z "${BROWSER:-}" ] && command -v xdg-open >/dev/null 2>&1; then
    xdg-open "$page" && return 0
  fi
  sensible-browser "$page"
}

if [ -n "$file" ] && [ -f "$page" ]; then
  show_page && exit 0
  echo "open-help.sh: no web browser could show $page" >&2
fi
# The viewer is started as wine-run starts programs.
WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d' exec "$wine" hh.exe "$help"
