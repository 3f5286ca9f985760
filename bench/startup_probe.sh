#!/usr/bin/env bash
# Start-up and peak memory of the game against a plain SDL2 + GL program that
# draws the same kind of scene, run in turn (A B A B ...) so the machine's
# drift hits both alike; the figures are ratios of medians.
#
#   bench/startup_probe.sh BARE_GL [RUNS] [WIDTH HEIGHT]
#
# BARE_GL is a program that takes `--size W H --first-frame --screenshot F`
# (and `--frames N`) and prints one JSON line with "first_frame_ms" (the time
# from its process start to its first swap). For each size it reports:
# - first frame: process start to the first frame shown (the game logs "first
#   frame shown N ms after the start"; both get T0 from bash's $EPOCHREALTIME);
# - start to exit with the frame's PNG written: one frame, the whole process;
# - peak memory of a 300-frame run writing the last frame's PNG (max RSS).
# Offscreen: run with `env -u DISPLAY SDL_VIDEODRIVER=offscreen`. GAME_ARGS adds
# arguments to every run of the game (for example --mute, --quality high).
set -euo pipefail
bare=${1:?usage: bench/startup_probe.sh BARE_GL [RUNS] [WIDTH HEIGHT]}
runs=${2:-7}
w=${3:-540}
h=${4:-960}
root="$(cd "$(dirname "$0")/.." && pwd)"
haul="${HAUL:-$root/build/release/game/haul}"
read -r -a extra <<<"${GAME_ARGS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }

game_first=() bare_first=() game_wall=() bare_wall=() game_peak=() bare_peak=()
for ((i = 0; i <= runs; i++)); do  # run 0 warms the caches and is not counted
    t0=$EPOCHREALTIME
    start=$(now)
    out=$(T0=$t0 "$haul" --headless --frames 1 --size "$w" "$h" --screenshot "$work/game" \
        --prefs "$work/prefs.json" "${extra[@]}" 2>&1)
    end=$(now)
    g_first=$(sed -n 's/.*first frame shown \([0-9.]*\) ms.*/\1/p' <<<"$out")
    g_wall=$(echo "($end - $start) * 1000" | bc -l)

    t0=$EPOCHREALTIME
    start=$(now)
    out=$(T0=$t0 "$bare" --size "$w" "$h" --first-frame --screenshot "$work/bare.png")
    end=$(now)
    b_first=$(sed -n 's/.*"first_frame_ms":\([0-9.]*\).*/\1/p' <<<"$out")
    b_wall=$(echo "($end - $start) * 1000" | bc -l)

    g_peak=$(/usr/bin/time -f %M "$haul" --headless --frames 300 --dt 0.0166 --size "$w" "$h" \
        --screenshot "$work/game300" --prefs "$work/prefs.json" "${extra[@]}" 2>&1 >/dev/null | tail -1)
    b_peak=$(/usr/bin/time -f %M "$bare" --size "$w" "$h" --frames 300 \
        --screenshot "$work/bare300.png" 2>&1 >/dev/null | tail -1)
    if ((i > 0)); then
        game_first+=("$g_first") bare_first+=("$b_first")
        game_wall+=("$g_wall") bare_wall+=("$b_wall")
        game_peak+=("$g_peak") bare_peak+=("$b_peak")
    fi
done

report() {
    local name=$1 unit=$2
    shift 2
    local -n a=$1 b=$2
    local ma mb
    ma=$(printf '%s\n' "${a[@]}" | median)
    mb=$(printf '%s\n' "${b[@]}" | median)
    printf '%-34s game %9.1f %s   bare %9.1f %s   ratio %.2f\n' "$name" "$ma" "$unit" "$mb" "$unit" \
        "$(echo "$ma / $mb" | bc -l)"
}
echo "${w}x${h}, median of $runs runs each, in turn"
report "start to first frame shown" ms game_first bare_first
report "start to exit, PNG written" ms game_wall bare_wall
report "peak memory, 300 frames + PNG" KiB game_peak bare_peak
