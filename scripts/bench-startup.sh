#!/usr/bin/env bash
# Start-up of the window: wall time from process start until the first frame is
# shown and the program has exited, and peak resident memory, for orvalia and for
# a bare Qt window of the same size built alongside it. Offscreen, so it needs no
# screen; RUNS runs each (10 by default) after one warm-up run, medians reported.
#
#   scripts/bench-startup.sh [BUILD_DIR]      (default build/bench)
set -euo pipefail

build=${1:-build/bench}
runs=${RUNS:-10}
orvalia=$build/ui/orvalia
minimal=$build/ui/orvalia-minimal-window

for program in "$orvalia" "$minimal"; do
  if [ ! -x "$program" ]; then
    echo "bench-startup: $program not found; build with -DORVALIA_BUILD_BENCH=ON" >&2
    exit 1
  fi
done

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
fi

# GNU time gives the peak resident set; without it, the high-water mark in /proc
# is read until the process ends (a little below the true peak at worst).
gnu_time=
if /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then
  gnu_time=/usr/bin/time
fi

# One run: prints "<milliseconds> <peak kB>".
run_once() {
  local start end peak
  start=$(date +%s%N)
  if [ -n "$gnu_time" ]; then
    "$gnu_time" -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/stderr"
    end=$(date +%s%N)
    peak=$(tail -n 1 "$work/rss")
  else
    "$@" >/dev/null 2>"$work/stderr" &
    local pid=$! hwm
    peak=0
    while kill -0 "$pid" 2>/dev/null; do
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
      sleep 0.002
    done
    wait "$pid"
    end=$(date +%s%N)
  fi
  echo "$(( (end - start) / 1000 )) $peak"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
  local label=$1
  shift
  run_once "$@" >/dev/null  # warm-up: libraries and fonts into the page cache
  : >"$work/samples"
  for _ in $(seq "$runs"); do
    run_once "$@" >>"$work/samples"
  done
  local ms kb
  ms=$(awk '{ print $1 / 1000 }' "$work/samples" | median)
  kb=$(awk '{ print $2 }' "$work/samples" | median)
  printf '%-34s %10.1f ms %10.1f MB\n' "$label" "$ms" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')"
}

echo "Arranque hasta el primer cuadro y salida ($QT_QPA_PLATFORM, mediana de $runs ejecuciones)"
printf '%-34s %13s %13s\n' "" "tiempo" "RSS máx."
measure "orvalia" "$orvalia" --quit-after-first-frame
measure "ventana Qt mínima (993 x 535)" "$minimal"
