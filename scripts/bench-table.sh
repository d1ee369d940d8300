#!/usr/bin/env bash
# Every speed goal beside its floor, measured in one run, and the table of ratios.
#
#   scripts/bench-table.sh [BUILD_DIR]      (default build/bench, a Release build
#                                            with -DORVALIA_BUILD_BENCH=ON)
#
# - orvalia-cli --format csv and its text output on 1000 generated station files, on one
#   thread, against orvalia-floor-reader (open, read, std::from_chars) on the same files;
#   and the csv batch on 4 threads against the same on 1 thread, both on the same 4 cores
#   (BENCH_CPUS, by default the four idlest over one second), and its gain set beside a
#   plain loop's on those cores; with valgrind, the instructions of the csv batch and of
#   the floor (callgrind), which the load of a shared machine leaves alone;
# - the whole analysis of a 500-value and of a 40-value file in memory, against a
#   std::from_chars parse of the same bytes (Google Benchmark, interleaved);
# - the extended analysis of 500 values with 2000 replicates, its bootstrap on 4 threads
#   against 1 thread, on the same 4 cores (BENCH_CPUS), beside a plain loop of square
#   roots on 4 threads against 1 in the same interleaved run; the same with every
#   catalogue fit beside it, 4 threads against 1; and on one thread, 1000 replicates,
#   the extended analysis with the whole catalogue against the three methods alone;
# - the extended analysis of the three main methods on one thread, per replicate (n = 500
#   and 100, B = 1000), against a plain loop of the same draws, refits and statistics
#   (orvalia-bench-replicate, Google Benchmark, interleaved), and the cost of one more
#   replicate (B = 1000 less B = 100, over 900) of each; with valgrind, the instructions
#   of one analysis of each at B = 1000;
# - the window to its first frame and exit, under Xvfb and offscreen, and its peak
#   resident set under Xvfb, against a bare 993 x 535 Qt window.
# The programs of a row run in turns (orvalia-bench-interleave), pinned to one core
# (BENCH_CPU, the last one by default) but for the 4-thread row; RUNS rounds (default
# 20), medians.
set -euo pipefail

build=$(realpath "${1:-build/bench}")
runs=${RUNS:-20}
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
# The four cores of the 4-thread rows: BENCH_CPUS, or else the four that were idlest
# over one second (from /proc/stat), or else the last four.
idlest_cpus() {
  [ -r /proc/stat ] && [ "$(nproc)" -gt 4 ] || return 1
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  after=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$before") <(echo "$after") | awk -v n="$(nproc)" '{
    half = NF / 2; cpu = substr($1, 4) + 0
    if (cpu >= n) next
    idle = ($(half + 5) + $(half + 6)) - ($5 + $6); print idle, cpu }' |
    sort -k1,1nr -k2,2n | head -n 4 | awk '{ print $2 }' | sort -n | paste -sd, -
}
cpus=${BENCH_CPUS:-$(idlest_cpus || echo "$(($(nproc) > 4 ? $(nproc) - 4 : 0))-$(($(nproc) - 1))")}
cli=$build/cli/orvalia-cli
floor=$build/bench/orvalia-floor-reader
interleave=$build/bench/orvalia-bench-interleave
generator=$build/bench/orvalia-make-stations
benchmark=$build/bench/orvalia-bench
scaling=$build/bench/orvalia-bench-scaling
replicate=$build/bench/orvalia-bench-replicate
window=$build/ui/orvalia
bare=$build/ui/orvalia-minimal-window
for program in "$cli" "$floor" "$interleave" "$generator" "$benchmark" "$scaling" "$replicate"; do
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
csv_instructions= floor_instructions= window_instructions= bare_instructions=
if command -v valgrind >/dev/null; then
  csv_instructions=$(instructions "$cli" --threads 1 --format csv "${files[@]}")
  floor_instructions=$(instructions "$floor" "${files[@]}")
fi
# The same for one extended analysis of the three methods and for its plain loop
# (n = 500 and 100, B = 1000), the check before them left out.
replicate_instructions=
if command -v valgrind >/dev/null; then
  for n in 500 100; do
    for which in program floor; do
      replicate_instructions+="$which $n $(instructions --toggle-collect='*countedRun*' \
        "$replicate" --once $which $n 1000)"$'\n'
    done
  done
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

# The bootstrap of the three main methods per replicate, one thread, against the plain
# loop (the benchmark checks first that both compute the same figures).
pinned "$replicate" --benchmark_repetitions="${REPETITIONS:-10}" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/replicate"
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
  if command -v valgrind >/dev/null; then
    window_instructions=$(QT_QPA_PLATFORM=offscreen instructions "$window" --quit-after-first-frame)
    bare_instructions=$(QT_QPA_PLATFORM=offscreen instructions "$bare")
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
# The batch's gain on 4 threads over the plain loop's on the same cores: 1.4 is the
# 0.35 of the goal where the cores give the loop the 0.25 of four free cores.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "") printf "%.4f", a / b }'; }
row "(el lote con 4 hilos frente al bucle: razón del lote / razón del bucle)" \
  "$(ratio "$(median csv4 "$work/threads")" "$(median csv1 "$work/threads")")" \
  "$(ratio "$(median loop4 "$work/threads")" "$(median loop1 "$work/threads")")" "×" 1.4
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
# µs per replicate of a run of B replicates, and of one more replicate (B = 1000 less 100).
per_replicate() {
  local t
  t=$(gbench "$1/$2/1000" "$work/replicate")
  [ -n "$t" ] && awk -v t="$t" 'BEGIN { print t / 1000 }'
}
one_more() {
  local a b
  a=$(gbench "$1/$2/1000" "$work/replicate")
  b=$(gbench "$1/$2/100" "$work/replicate")
  [ -n "$a" ] && [ -n "$b" ] && awk -v a="$a" -v b="$b" 'BEGIN { print (a - b) / 900 }'
}
for n in 500 100; do
  row "análisis extendido de los 3 métodos, 1 hilo, por réplica, n = $n, B = 1000" \
    "$(per_replicate BM_ExtendedReplicates $n)" "$(per_replicate BM_FloorReplicates $n)" µs 1.3
  row "(una réplica más, n = $n: B = 1000 menos B = 100, entre 900)" \
    "$(one_more BM_ExtendedReplicates $n)" "$(one_more BM_FloorReplicates $n)" µs 1.3
done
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
if [ -n "$window_instructions" ] && [ -n "$bare_instructions" ]; then
  awk -v a="$window_instructions" -v b="$bare_instructions" 'BEGIN {
    printf "Instrucciones (callgrind), ventana hasta el primer cuadro, offscreen: %.1f M, ventana vacía %.1f M (%.2f×)\n", a, b, a / b }'
fi
if [ -n "$replicate_instructions" ]; then
  echo
  printf '%s' "$replicate_instructions" | awk '{ i[$1, $2] = $3 } END {
    for (n = 500; n >= 100; n -= 400)
      printf "Instrucciones (callgrind), análisis extendido de los 3 métodos, n = %d, B = 1000: %.1f M, bucle llano %.1f M (%.2f×)\n",
        n, i["program", n], i["floor", n], i["program", n] / i["floor", n] }'
fi
