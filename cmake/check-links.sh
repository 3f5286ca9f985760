#!/usr/bin/env bash
# The link half of the layers test: no folder's library uses a symbol that only
# a folder it does not stand on defines. Catches what the include paths cannot
# (a function declared by hand instead of through the header).
#   cmake/check-links.sh <nm> <layers.txt> <libraries.txt>
# layers.txt: "<dir>=<dir>,<allowed dir>,..."; libraries.txt: "<dir>=<static library>".
set -euo pipefail
nm="$1" layers="$2" libraries="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A lib allowed
while IFS='=' read -r dir path; do
  [ -n "$dir" ] && lib[$dir]=$path
done <"$libraries"
while IFS='=' read -r dir deps; do
  [ -n "$dir" ] && allowed[$dir]=",$deps,"
done <"$layers"

# A library may use what it stands on, directly or through the folders below.
closure() {
  local todo="$1" seen=",$1," next dep
  while [ -n "$todo" ]; do
    next=""
    for dir in $todo; do
      IFS=',' read -ra deps <<<"${allowed[$dir]:-}"
      for dep in "${deps[@]}"; do
        [ -z "$dep" ] && continue
        case "$seen" in *",$dep,"*) continue ;; esac
        seen="$seen$dep,"
        next="$next $dep"
      done
    done
    todo="$next"
  done
  echo "$seen"
}

key() { echo "${1//\//_}"; }
for dir in "${!lib[@]}"; do
  k=$(key "$dir")
  # Strong definitions only: weak ones are inline and template copies that
  # any folder may hold.
  "$nm" -g --defined-only "${lib[$dir]}" 2>/dev/null |
    awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u >"$work/$k.def"
  "$nm" -g "${lib[$dir]}" 2>/dev/null |
    awk 'NF == 3 { print $3 }' | sort -u >"$work/$k.all"
  "$nm" -g --undefined-only "${lib[$dir]}" 2>/dev/null |
    awk 'NF >= 2 { print $NF }' | sort -u | comm -23 - "$work/$k.all" >"$work/$k.undef"
done

faults=0
for dir in "${!lib[@]}"; do
  k=$(key "$dir")
  reach=$(closure "$dir")
  for other in "${!lib[@]}"; do
    [ "$other" = "$dir" ] && continue
    case "$reach" in *",$other,"*) continue ;; esac
    while read -r symbol; do
      [ -z "$symbol" ] && continue
      name=$(echo "$symbol" | c++filt)
      echo "$dir uses $name, defined in $other, which it does not stand on"
      faults=$((faults + 1))
    done < <(comm -12 "$work/$k.undef" "$work/$(key "$other").def")
  done
done
if [ "$faults" -gt 0 ]; then
  echo "$faults symbol(s) cross the layers"
  exit 1
fi
echo "layer links: ${#lib[@]} libraries use only what they stand on"
