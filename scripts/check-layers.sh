#!/usr/bin/env bash
# Checks that the folders of src/ include one another in one direction only: each folder
# may include its own headers and those of the folders listed before it below, so the
# include graph has no cycle and nothing includes app/. With --graph it also prints the
# folder-to-folder edges.
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom-up. Folders on one line are siblings: neither includes the other.
layers=(
  "base"
  "platform"
  "dos"
  "screen"
  "terminal failures"
  "config place"
  "queue"
  "binkd"
  "dbridge bso boxes nodelist format"
  "job"
  "app"
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

status=0
declare -A edges
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]:-}" ]; then
    echo "src/$folder: a folder that has no place among the layers" >&2
    status=1
    continue
  fi
  while IFS=: read -r file _ line; do
    target=$(sed -n 's/^#include "\([^/"]*\)\/.*/\1/p' <<<"$line")
    [ -z "$target" ] || [ "$target" = "$folder" ] && continue
    edges["$folder -> $target"]=1
    if [ -z "${rank[$target]:-}" ] || [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$file: $folder may not include $target ($line)" >&2
      status=1
    fi
  done < <(grep -Hn '^#include "' -r "$dir" || true)
done

if [ "${1:-}" = "--graph" ]; then printf '%s\n' "${!edges[@]}" | sort; fi
exit $status
