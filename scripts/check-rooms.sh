#!/usr/bin/env bash
# Keeps the rooms in their order: a room's code includes only its own
# headers, those of the rooms below it and the platform's (the class library
# gui/ and the stand-ins mcl/ and player/). Rooms named on one line stand
# side by side and include neither one another. Prints every include that
# breaks the order and fails if there is one.
#
#   check-rooms.sh [ROOT]    default: this checkout
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
platform="gui mcl player"
rooms=(core formats flashhost ffengine converter "controls treecontrols" ui app)

# The names of the headers in the given folders, one a line.
headers() { find "$@" -name '*.h' -printf '%f\n' 2>/dev/null | sort -u; }

failed=0
below=$platform
for level in "${rooms[@]}"; do
  for room in $level; do
    [ -d "$room" ] || continue
    above=""
    for other in ${rooms[*]}; do
      case " $below $room " in *" $other "*) ;; *) above+=" $other" ;; esac
    done
    # A name that a lower room also holds is that room's header.
    forbidden=$(comm -23 <(headers $above) <(headers $below $room))
    broken=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.rc' \
      '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$room" |
      awk -v list="$forbidden" 'BEGIN { n = split(list, names, "\n"); for (i = 1; i <= n; i++) bad[names[i]] = 1 }
        { name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name); sub(/.*\//, "", name); if (name in bad) print }')
    if [ -n "$broken" ]; then
      echo "$broken"
      failed=1
    fi
  done
  below+=" $level"
done
exit $failed
