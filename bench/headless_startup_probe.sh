#!/usr/bin/env bash
# Headless start-up of the game against Godot 3's server on its anchor scene,
# run in turn (A B A B ...) so the machine's drift hits both alike; the
# figure is the ratio of the medians.
#
#   bench/headless_startup_probe.sh GODOT_PROJECT [RUNS]
#
# GODOT_PROJECT is the anchor's folder (../shared/anchors/godot3); Debian's
# godot3-server must be installed (its run.sh installs it). Measured:
# - the game: process start to exit after one headless frame
#   (haul --headless --frames 1, fresh prefs);
# - Godot: process start to its first _process line on stdout
#   (--fixed-fps 50 -- --frames 1), as the anchor's README measures it.
# HAUL names another build of the game to measure.
set -euo pipefail
project=${1:?usage: bench/headless_startup_probe.sh GODOT_PROJECT [RUNS]}
runs=${2:-9}
root="$(cd "$(dirname "$0")/.." && pwd)"
haul="${HAUL:-$root/build/release/game/haul}"
godot="${GODOT:-godot3-server}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export LANG=en_US.UTF-8

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'; }

godot_first() {
  local t0 t1="" line
  t0=$EPOCHREALTIME
  while IFS= read -r line; do
    case $line in *'"event":"first_process"'*) t1=$EPOCHREALTIME ;; esac
  done < <(timeout 60 "$godot" --path "$project" --fixed-fps 50 -- --frames 1 2>/dev/null)
  [ -n "$t1" ] || { echo "no first_process line from $godot" >&2; exit 1; }
  ms "$t0" "$t1"
}

game_exit() {
  local t0
  rm -rf "$work/prefs"
  t0=$EPOCHREALTIME
  "$haul" --headless --frames 1 --prefs "$work/prefs/prefs.json" >/dev/null 2>&1
  ms "$t0" "$EPOCHREALTIME"
}

godot_first >/dev/null  # warm-up: page cache, Godot's user-data folder
game_exit >/dev/null
: >"$work/g"
: >"$work/h"
for _ in $(seq 1 "$runs"); do
  game_exit >>"$work/h"
  godot_first >>"$work/g"
done
g=$(median <"$work/g")
h=$(median <"$work/h")
echo "game start to exit after one frame: $h ms (runs: $(tr '\n' ' ' <"$work/h"))"
echo "Godot 3 start to first _process:    $g ms (runs: $(tr '\n' ' ' <"$work/g"))"
awk -v a="$h" -v b="$g" 'BEGIN { printf "ratio %.2f\n", a / b }'
