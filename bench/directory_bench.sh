#!/usr/bin/env bash
# Whole-process timings of the directory screen against the tools a user
# would hold it against: lyv started on a folder (read, drawn, and with the
# file information on identified), ended with Alt+X, against `ls -l` and
# ImageMagick's `identify -ping` of the same folder. Prints one line a case,
# `name ours_ms theirs_ms ratio`, ratio = theirs / ours (above 1: ours is
# faster), each time the median of RUNS runs taken in turns.
#
#   bench/directory_bench.sh [path/to/lyv]       RUNS=15 by default
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
lyv=$(realpath "${1:-$here/build/release/bin/lyv}")
runs=${RUNS:-15}
for tool in convert identify ppmtoilbm; do
  command -v "$tool" >/dev/null || { echo "directory_bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1,000 empty files.
mkdir "$work/plain"
for i in $(seq 1 1000); do : >"$work/plain/file$i.jpg"; done

# 1,000 files: 100 each of nine image formats (with their variants) and 100
# that are no image.
mkdir "$work/base" "$work/mixed"
convert -size 160x120 gradient:navy-orange -swirl 90 "$work/base/a.png"
convert "$work/base/a.png" -quality 85 "$work/base/a.jpg"
convert "$work/base/a.png" -colors 200 "$work/base/a.gif"
convert "$work/base/a.png" "$work/base/a.bmp"
convert "$work/base/a.png" "$work/base/a.tga"
convert "$work/base/a.png" "$work/base/a.pcx"
convert "$work/base/a.png" "$work/base/a.ppm"
ppmtoilbm "$work/base/a.ppm" >"$work/base/a.iff" 2>/dev/null
convert "$work/base/a.png" -resize '768x512!' "$work/base/a.pcd"
head -c 3000 /dev/urandom >"$work/base/a.txt"
for i in $(seq -w 0 99); do
  for ext in png jpg gif bmp tga pcx ppm iff pcd txt; do cp "$work/base/a.$ext" "$work/mixed/f$i.$ext"; done
done
printf 'FILE_INFO=ON\n' >"$work/INFO.INI"
printf 'FILE_INFO=OFF\n' >"$work/PLAIN.INI"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_ns() { date +%s%N; }
# lyv in a folder of the drive over $work, ended at its first wait.
run_lyv() {
  LYV_DRIVES="C=$work" LYV_HOST=headless LYV_MOUSE=0 LYV_INPUT=ALT+X "$lyv" "$@" >/dev/null
}

# Runs A and B in turns; before_a runs ahead of each A, untimed.
compare() {
  local name=$1 before_a=$2 a=$3 b=$4
  local ours=() theirs=()
  for _ in $(seq 1 "$runs"); do
    eval "$before_a"
    local t0 t1 t2
    t0=$(now_ns); eval "$a"; t1=$(now_ns); eval "$b"; t2=$(now_ns)
    ours+=($(( (t1 - t0) / 1000 ))); theirs+=($(( (t2 - t1) / 1000 )))
  done
  local o t
  o=$(printf '%s\n' "${ours[@]}" | median); t=$(printf '%s\n' "${theirs[@]}" | median)
  awk -v n="$name" -v o="$o" -v t="$t" 'BEGIN {printf "%-28s %8.2f %10.2f %7.2f\n", n, o / 1000, t / 1000, t / o}'
}

printf '%-28s %8s %10s %7s\n' name ours_ms theirs_ms ratio
compare dir_list_1000_vs_ls ":" 'run_lyv /IC:\\PLAIN.INI C:\\PLAIN' 'ls -l "$work/plain" >/dev/null'
compare dir_identify_1000_vs_identify 'rm -f "$work/mixed/DESCRIPT.ION"' \
  'run_lyv /IC:\\INFO.INI C:\\MIXED' 'identify -ping "$work"/mixed/* >/dev/null 2>&1 || true'
run_lyv /IC:\\INFO.INI C:\\MIXED  # the facts in DESCRIPT.ION for the second visit
compare dir_second_visit_vs_identify ":" 'run_lyv /IC:\\INFO.INI C:\\MIXED' \
  'identify -ping "$work"/mixed/* >/dev/null 2>&1 || true'
