#!/usr/bin/env bash
# Counts the user-space instructions (cachegrind, no cache simulation: the same
# count on a busy machine as on an idle one) of one run of the tool on a
# windows-1250 stock file with Polish symbols and a UTF-8 list of about half of
# them, every line of which names its symbol by its characters, against one run on
# the same file with the marks taken off the symbols' letters (ŻÓŁ becomes ZOL) and
# the list of those ASCII symbols. Two such pairs: the symbols of `--polish`
# (prefixes such as ĄĘ and ŻUK), and those of `--polish --capitals`, whose prefixes
# are three Polish capitals each (ŻÓŁ-0000001). The target, for each pair: at most
# 1.03 times as many.
#
# Usage: bench/polish_count.sh [SIZE]   number of products, default 200000
# Builds the tool in Release mode into build-bench/ (or $BENCH_BUILD_DIR) and keeps
# the generated inputs there. Exits with 1 when the target is missed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$repo/build-bench}
size=${1:-200000}
python=/usr/bin/python3
folder=C:/Users/Administrator/Desktop/xml

"$repo/scripts/install-missing" cmake g++ make libpugixml-dev libutf8proc-dev valgrind python3

echo "== building in $build (Release)"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCK_TRIM_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target stock-trim >/dev/null

data=$build/bench-data/count-$size
mkdir -p "$data"
declare -A flags=([polish]="--polish" [unmarked]="--polish --unmarked"
                  [capitals]="--polish --capitals" [capitals-unmarked]="--polish --capitals --unmarked")
declare -A count
for name in polish unmarked capitals capitals-unmarked; do
    if [ ! -s "$data/$name.txt" ] || [ "$repo/bench/generate.py" -nt "$data/$name.txt" ]; then
        # shellcheck disable=SC2086
        $python "$repo/bench/generate.py" --products "$size" --seed 1 ${flags[$name]} \
            --stock "$data/$name.xml" --list "$data/$name.txt"
    fi
    work=$data/work-$name
    rm -rf "$work"
    mkdir -p "$work/$folder"
    cp "$data/$name.xml" "$work/$folder/stany_quelso.xml"
    cp "$data/$name.txt" "$work/$folder/symbole.txt"
    (cd "$work" && valgrind --tool=cachegrind --cache-sim=no \
        --cachegrind-out-file="$work/cachegrind.out" "$build/stock-trim" </dev/null \
        >"$work/stdout" 2>"$work/valgrind.log")
    count[$name]=$(awk '/^summary:/ {print $2}' "$work/cachegrind.out")
    lines=$(wc -l <"$data/$name.txt")
    echo "   $name: ${count[$name]} instructions, $(head -n 1 "$work/stdout"), $lines list lines"
done
status=0
for pair in "polish unmarked" "capitals capitals-unmarked"; do
    read -r marked plain <<<"$pair"
    if [ "$(head -n 1 "$data/work-$marked/stdout")" != "$(head -n 1 "$data/work-$plain/stdout")" ]; then
        echo "$marked and $plain removed a different number of products" >&2
        exit 1
    fi
    lines=$(wc -l <"$data/$marked.txt")
    $python - "$marked" "$plain" "${count[$marked]}" "${count[$plain]}" "$lines" <<'PY' || status=1
import sys
marked, plain = sys.argv[1:3]
counted, unmarked, lines = (int(value) for value in sys.argv[3:])
ratio = counted / unmarked
print("== %s/%s: %.4f (target at most 1.03); %d instructions more, %.0f a list line"
      % (marked, plain, ratio, counted - unmarked, (counted - unmarked) / lines))
sys.exit(0 if ratio <= 1.03 else 1)
PY
done
exit "$status"
