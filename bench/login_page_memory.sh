#!/usr/bin/env bash
# login_page_memory.sh [RUNS] [APP]: resident memory of APP (default build/bin/quorvel) once its
# first window (the login page at a fresh start, with empty settings of its own) is shown, against
# a bare Qt window, on a private Xvfb. Prints the medians of RSS and PSS and the ratio APP/bare.
# Needs Xvfb, xwininfo and g++ with Qt's development files: the bare window
# (bench/bare_window.cpp) is built here when missing.
set -eu
runs=${1:-5}; app=${2:-build/bin/quorvel}
w=${TMPDIR:-/tmp}/login-memory; mkdir -p "$w"
bare_src=$(cd "$(dirname "$0")" && pwd)/bare_window.cpp
[ -x "$w/bare_window" ] && [ "$w/bare_window" -nt "$bare_src" ] || g++ -O2 -std=c++20 -fPIC "$bare_src" -o "$w/bare_window" \
    $(pkg-config --cflags --libs Qt6Widgets)
# A fresh start: settings of their own, empty, for both programs. The user's
# own (a session on file sends the start through the credential store) or another
# run's would measure a different start.
cfg=$(mktemp -d "$w/config.XXXXXX"); export XDG_CONFIG_HOME=$cfg
disp=:$((80 + RANDOM % 9))
Xvfb "$disp" -screen 0 1920x1080x24 >/dev/null 2>&1 & xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$cfg"' EXIT
sleep 1; export DISPLAY=$disp
# Settled resident figures (kB) of a program once a window titled $1 is mapped.
measure() {
    local title=$1; shift
    "$@" >/dev/null 2>&1 & local pid=$!
    for _ in $(seq 200); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"[^\"]*$title" && break
        sleep 0.05
    done
    sleep 2
    local rss pss
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
    pss=$(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup)
    kill $pid; wait $pid 2>/dev/null || true
    echo "$rss $pss"
}
med() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}'; }
ar=(); ap=(); br=(); bp=()
for _ in $(seq "$runs"); do
    read -r r p < <(measure Quorvel "$app"); ar+=("$r"); ap+=("$p")
    read -r r p < <(measure Bare "$w/bare_window"); br+=("$r"); bp+=("$p")
done
a=$(med "${ar[@]}"); b=$(med "${br[@]}"); pa=$(med "${ap[@]}"); pb=$(med "${bp[@]}")
awk -v a="$a" -v b="$b" -v pa="$pa" -v pb="$pb" 'BEGIN {
    printf "app RSS %.1f MB (PSS %.1f), bare window RSS %.1f MB (PSS %.1f), ratio %.2f\n",
        a/1024, pa/1024, b/1024, pb/1024, a/b }'
