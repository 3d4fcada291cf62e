#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own. The layers, lowest first, are
# base, table, engine, parser and app; each includes only its own headers and those below it.
#   check_includes.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_ROOT}
layers=(base table engine parser app)

upward=0
for ((level = 0; level < ${#layers[@]}; level++)); do
  layer=${layers[level]}
  above=" ${layers[*]:level+1} "
  # file:line:header, for every #include "..." or <...> whose header path names a folder
  while IFS=: read -r file line header; do
    header=${header#./}
    while [[ $header == ../* ]]; do header=${header#../}; done
    if [[ $above == *" ${header%%/*} "* ]]; then
      echo "${file#"$root"/}:$line: $layer includes $header, of a layer above it"
      upward=$((upward + 1))
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]*/' \
             "$root/$layer" | sed -E 's/^([^:]*:[0-9]+:).*include[[:space:]]*[<"]([^">]*)[">].*/\1\2/')
done
((upward == 0)) || { echo "upward includes: $upward"; exit 1; }
echo "no include runs up the layers (${layers[*]}, lowest first)"
