#!/usr/bin/env bash
# The attract mode in a window under Xvfb for a number of battles, the process's memory sampled
# every 5 s: resident in all, and its anonymous part (the heap and the GL driver's buffers, without
# the library code pages, which the kernel drops and reads again as it likes under memory pressure
# from other processes). Prints the medians of the samples taken during each battle (battle 2 is
# the memory after the first battle) and the largest samples.
#   bench/window_soak.sh [PROGRAM] [BATTLES]     (defaults: build/dev/mirajion, 50)
set -euo pipefail
program=$(realpath "${1:-build/dev/mirajion}")
battles=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

"$(dirname "$0")/../tests/common/virtual-display" -s "-screen 0 600x800x24" sh -c \
  "echo \$\$ > '$work/pid'; exec '$program' --autoplay --seed 1 --profile '$work/profile' \
   --trace '$work/trace'" > "$work/log" 2>&1 &
runner=$!
for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.2; done
pid=$(cat "$work/pid")
while kill -0 "$pid" 2>/dev/null; do
  started=$(grep -c '"event":"scene","name":"battle"' "$work/trace" 2>/dev/null || true)
  started=${started:-0}
  rss=$(awk '/^VmRSS/ {r = $2} /^RssAnon/ {a = $2} END {if (r) print r, a}' \
    "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$started $rss" >> "$work/samples"
  if [ "$started" -gt "$battles" ]; then kill "$pid"; break; fi
  sleep 5
done
wait "$runner" || true

awk -v last="$battles" '
  { n[$1]++; r[$1, n[$1]] = $2; a[$1, n[$1]] = $3
    if ($2 > maxr) maxr = $2; if ($3 > maxa) maxa = $3 }
  function median(values, b,   i, j, t, k, s) {
    k = n[b]
    for (i = 1; i <= k; i++) s[i] = values[b, i]
    for (i = 2; i <= k; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
    return k % 2 ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2
  }
  END {
    for (b = 1; b <= last; b++)
      if (n[b]) printf "battle %d: resident %.0f MiB, anonymous %.0f MiB (medians of %d samples)\n",
                       b, median(r, b) / 1024, median(a, b) / 1024, n[b]
    if (n[2] && n[last] && last > 2)
      printf "battle %d / battle 2: resident %.3f, anonymous %.3f\n", last,
             median(r, last) / median(r, 2), median(a, last) / median(a, 2)
    printf "largest samples: resident %.0f MiB, anonymous %.0f MiB\n", maxr / 1024, maxa / 1024
  }' "$work/samples"
