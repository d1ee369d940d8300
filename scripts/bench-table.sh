#!/usr/bin/env bash
# Every speed goal beside its floor, measured in one run, and the table of ratios.
#
#   scripts/bench-table.sh [BUILD_DIR]      (default build/bench, a Release build
#                                            with -DORVALIA_BUILD_BENCH=ON)
#
# - orvalia-cli --format csv and its text output on 1000 generated station files, on one
#   thread, against orvalia-floor-reader (open, read, std::from_chars) on the same files;
#   and the csv batch on 4 threads against the same on 1 thread, both on the same 4 cores
#   (BENCH_CPUS, the last four by default); with valgrind, the instructions of the csv
#   batch and of the floor (callgrind), which the load of a shared machine leaves alone;
# - the whole analysis of a 500-value and of a 40-value file in memory, against a
#   std::from_chars parse of the same bytes (Google Benchmark, interleaved);
# - the extended analysis of 500 values with 2000 replicates, its bootstrap on 4 threads
#   against 1 thread, on the same 4 cores (BENCH_CPUS), beside a plain loop of square
#   roots on 4 threads against 1 in the same interleaved run; the same with every
#   catalogue fit beside it, 4 threads against 1; and on one thread, 1000 replicates,
#   the extended analysis with the whole catalogue against the three methods alone;
# - the window to its first frame and exit, under Xvfb and offscreen, and its peak
#   resident set under Xvfb, against a bare 993 x 535 Qt window.
# The programs of a row run in turns (orvalia-bench-interleave), pinned to one core
# (BENCH_CPU, the last one by default) but for the 4-thread row; RUNS rounds (default
# 20), medians.
set -euo pipefail

build=$(realpath "${1:-build/bench}")
runs=${RUNS:-20}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
cpus=${BENCH_CPUS:-$(($(nproc) > 4 ? $(nproc) - 4 : 0))-$(($(nproc) - 1))}
cli=$build/cli/orvalia-cli
floor=$build/bench/orvalia-floor-reader
interleave=$build/bench/orvalia-bench-interleave
generator=$build/bench/orvalia-make-stations
benchmark=$build/bench/orvalia-bench
scaling=$build/bench/orvalia-bench-scaling
window=$build/ui/orvalia
bare=$build/ui/orvalia-minimal-window
for program in "$cli" "$floor" "$interleave" "$generator" "$benchmark" "$scaling"; do
  [ -x "$program" ] || { echo "bench-table: no está $program (cmake --preset bench)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
pinned() { taskset -c "$cpu" "$@"; }

echo "Midiendo en la CPU $cpu (4 hilos: $cpus), $runs rondas por fila…" >&2

# The batch: 1000 station files, the three programs in turns.
mkdir "$work/stations"
"$generator" stations "$work/stations" 1000
files=("$work"/stations/*.txt)
pinned "$interleave" --runs "$runs" --warmup 3 -- \
  csv "$cli" --threads 1 --format csv "${files[@]}" :: \
  text "$cli" --threads 1 "${files[@]}" :: \
  floor "$floor" "${files[@]}" >"$work/batch"
# The same batch on 1 and on 4 threads, given the same 4 cores, and beside it what
# those cores give to the floor reader and to a plain loop split over 4 threads.
taskset -c "$cpus" "$interleave" --runs "$runs" --warmup 3 -- \
  csv1 "$cli" --threads 1 --format csv "${files[@]}" :: \
  csv4 "$cli" --threads 4 --format csv "${files[@]}" :: \
  floor1 "$floor" --threads 1 "${files[@]}" :: floor4 "$floor" --threads 4 "${files[@]}" :: \
  loop1 "$scaling" 1 :: loop4 "$scaling" 4 >"$work/threads"
# Instructions (callgrind's count, the same in every run), when valgrind is there.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF / 1e6 }'
}
csv_instructions= floor_instructions=
if command -v valgrind >/dev/null; then
  csv_instructions=$(instructions "$cli" --threads 1 --format csv "${files[@]}")
  floor_instructions=$(instructions "$floor" "${files[@]}")
fi

# One analysis in memory.
pinned "$benchmark" --benchmark_filter='AnalyzeData(500|40)Values|FromChars(500|40)Values' \
  --benchmark_repetitions="${REPETITIONS:-10}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/analysis"

# The extended analysis of 500 values, 2000 replicates, its bootstrap on 4 threads
# against 1 thread, both given the same 4 cores (Google Benchmark, wall time), and
# interleaved with them a plain loop on 1 and on 4 threads: what the cores gave.
taskset -c "$cpus" "$benchmark" \
  --benchmark_filter='(Extended|Catalogue)500ValuesB2000Threads|SquareRootsThreads' \
  --benchmark_repetitions="${REPETITIONS:-10}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/extended"

# The extended analysis with every catalogue fit against the three main methods alone,
# on one thread, 1000 replicates.
pinned "$benchmark" --benchmark_filter='^BM_(Extended|Catalogue)(100|500)Values$' \
  --benchmark_repetitions="${REPETITIONS:-10}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/catalogue"

# The window, when it was built.
if [ -x "$window" ] && [ -x "$bare" ]; then
  mkdir -m 0700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
  QT_QPA_PLATFORM=offscreen pinned "$interleave" --runs "$runs" --warmup 2 -- \
    window "$window" --quit-after-first-frame :: bare "$bare" >"$work/offscreen"
  if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ -s "$work/display" ]; then
      DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb pinned "$interleave" --runs "$runs" \
        --warmup 2 -- window "$window" --quit-after-first-frame :: bare "$bare" >"$work/xvfb"
    fi
  fi
fi

# median LABEL FILE: the median milliseconds of a command; rss LABEL FILE: its kB.
median() { awk -F'\t' -v l="$1" '$1 == l { print $2 }' "$2"; }
rss() { awk -F'\t' -v l="$1" '$1 == l { print $5 }' "$2"; }
# The median time of a Google Benchmark, in microseconds (from FILE, by default the
# analysis' run).
gbench() {
  awk -F, -v n="\"$1_median\"" '$1 == n {
    t = $3; u = $5; gsub(/"/, "", u)
    if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6
    print t }' "${2:-$work/analysis}"
}

echo
echo "| qué | Orvalia | suelo | razón | meta | |"
echo "|---|---:|---:|---:|---:|---|"
row() {  # row WHAT OURS FLOOR UNIT GOAL
  local what=$1 ours=$2 base=$3 unit=$4 goal=$5
  if [ -z "$ours" ] || [ -z "$base" ]; then
    printf '| %s | — | — | — | ≤ %s× | sin medir |\n' "$what" "$goal"
    return
  fi
  awk -v w="$what" -v a="$ours" -v b="$base" -v u="$unit" -v g="$goal" 'BEGIN {
    r = a / b
    printf "| %s | %.2f %s | %.2f %s | %.2f× | ≤ %s× | %s |\n", w, a, u, b, u, r, g,
           (r <= g ? "cumplida" : "no") }'
}
row "orvalia-cli --format csv, 1000 archivos, 1 hilo" "$(median csv "$work/batch")" \
  "$(median floor "$work/batch")" ms 2
row "orvalia-cli (texto), 1000 archivos" "$(median text "$work/batch")" \
  "$(median floor "$work/batch")" ms 2.5
row "lo mismo con 4 hilos, frente a 1 hilo (4 núcleos)" "$(median csv4 "$work/threads")" \
  "$(median csv1 "$work/threads")" ms 0.35
row "(el suelo con 4 hilos, frente a 1 hilo)" "$(median floor4 "$work/threads")" \
  "$(median floor1 "$work/threads")" ms 0.35
row "(la máquina: un bucle aritmético, 4 hilos frente a 1)" "$(median loop4 "$work/threads")" \
  "$(median loop1 "$work/threads")" ms 0.25
row "análisis completo, 500 valores" "$(gbench BM_AnalyzeData500Values)" \
  "$(gbench BM_FromChars500Values)" µs 2
row "análisis completo, 40 valores" "$(gbench BM_AnalyzeData40Values)" \
  "$(gbench BM_FromChars40Values)" µs 2
ms() { [ -n "$1" ] && awk -v t="$1" 'BEGIN { print t / 1000 }'; }
row "análisis extendido, 500 valores, B = 2000, 4 hilos frente a 1 (4 núcleos)" \
  "$(ms "$(gbench BM_Extended500ValuesB2000Threads4/real_time "$work/extended")")" \
  "$(ms "$(gbench BM_Extended500ValuesB2000Threads1/real_time "$work/extended")")" ms 0.30
row "análisis extendido con todo el catálogo, 500 valores, B = 2000, 4 hilos frente a 1 (4 núcleos)" \
  "$(ms "$(gbench BM_Catalogue500ValuesB2000Threads4/real_time "$work/extended")")" \
  "$(ms "$(gbench BM_Catalogue500ValuesB2000Threads1/real_time "$work/extended")")" ms 0.30
row "con todo el catálogo frente a los tres métodos, 100 valores, B = 1000, 1 hilo" \
  "$(ms "$(gbench BM_Catalogue100Values "$work/catalogue")")" \
  "$(ms "$(gbench BM_Extended100Values "$work/catalogue")")" ms 3
row "lo mismo, 500 valores" "$(ms "$(gbench BM_Catalogue500Values "$work/catalogue")")" \
  "$(ms "$(gbench BM_Extended500Values "$work/catalogue")")" ms 3
row "(la máquina en la misma tanda: 100 M raíces cuadradas, 4 hilos frente a 1)" \
  "$(ms "$(gbench BM_SquareRootsThreads4/real_time "$work/extended")")" \
  "$(ms "$(gbench BM_SquareRootsThreads1/real_time "$work/extended")")" ms 0.25
if [ -s "$work/xvfb" ]; then
  row "ventana hasta el primer cuadro, Xvfb" "$(median window "$work/xvfb")" \
    "$(median bare "$work/xvfb")" ms 1.15
else
  row "ventana hasta el primer cuadro, Xvfb" "" "" ms 1.15
fi
if [ -s "$work/offscreen" ]; then
  row "lo mismo, offscreen" "$(median window "$work/offscreen")" \
    "$(median bare "$work/offscreen")" ms 1.5
else
  row "lo mismo, offscreen" "" "" ms 1.5
fi
if [ -s "$work/xvfb" ]; then
  row "RSS máximo, Xvfb" "$(awk -v k="$(rss window "$work/xvfb")" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$(rss bare "$work/xvfb")" 'BEGIN { print k / 1024 }')" MB 1.2
else
  row "RSS máximo, Xvfb" "" "" MB 1.2
fi
if [ -n "$csv_instructions" ] && [ -n "$floor_instructions" ]; then
  echo
  awk -v a="$csv_instructions" -v b="$floor_instructions" 'BEGIN {
    printf "Instrucciones (callgrind), 1000 archivos: orvalia-cli --format csv --threads 1 %.1f M, suelo %.1f M (%.2f×)\n", a, b, a / b }'
fi
