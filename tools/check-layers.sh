#!/usr/bin/env bash
# Checks that no file under src/<folder> includes a header of a higher folder,
# so that the folders stay layered one way and never include each other in a cycle.
set -u
shopt -s nullglob

# Lowest first; folders in one entry would be one level and may include each other.
ORDER=(
  "core"
  "output"
  "target"
  "input"
  "physics"
  "engine"
  "simulation"
  "farm"
  "app"
)

src=${1:-src}
if [ ! -d "$src" ]; then
  echo "check-layers: no source folder $src" >&2
  exit 2
fi

declare -A level
for i in "${!ORDER[@]}"; do
  for folder in ${ORDER[$i]}; do level[$folder]=$i; done
done

status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${level[$folder]+set}" ]; then
    echo "check-layers: folder src/$folder is not in the order: add it to ORDER in $0" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# file:line:#include "folder/header"
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  include=${rest#*:}
  folder=${file#"$src"/}
  [ "$folder" = "${folder#*/}" ] && continue  # a file beside the folders
  folder=${folder%%/*}
  [[ $include =~ \"([^\"]*)\" ]] || continue
  header=${BASH_REMATCH[1]}
  target=${header%%/*}
  [ "$target" = "$header" ] && continue  # a header beside the file
  if [ -z "${level[$target]+set}" ]; then
    echo "$file:$line $header: folder $target is not in the order: add it to ORDER in $0"
    status=1
  elif [ "${level[$target]}" -gt "${level[$folder]}" ]; then
    echo "$file:$line $header"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" --exclude-dir='.*' | sort -t: -k1,1 -k2,2n)

if [ "$status" -ne 0 ]; then
  shown=$(printf '%s < ' "${ORDER[@]}" | sed -e 's/ < $//' -e 's/\([a-z_]\) \([a-z_]\)/\1|\2/g')
  echo "check-layers: a folder includes a higher one (order, lowest first: $shown)" >&2
fi
exit "$status"
