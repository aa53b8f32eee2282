#!/usr/bin/env bash
# Checks that every #include "area/..." of src/ runs downward through the
# layers: app → records, capture, exchange, publish → catalog → core →
# common → controls → platform. The disk viewer stands beside app and uses
# common, controls and platform only.
set -u
src=${1:-$(dirname "$0")/../src}
declare -A allowed=(
  [platform]="platform"
  [controls]="controls platform"
  [common]="common controls platform"
  [core]="core common controls platform"
  [catalog]="catalog core common controls platform"
  [records]="records catalog core common controls platform"
  [capture]="capture records catalog core common controls platform"
  [exchange]="exchange records catalog core common controls platform"
  [publish]="publish exchange records catalog core common controls platform"
  [app]="app capture exchange publish records catalog core common controls platform"
)
status=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  rest=${rest#*:}
  target=${rest#*\"}
  target=${target%%\"*}
  area=${file#"$src"/}
  area=${area%%/*}
  to=${target%%/*}
  [ -d "$src/$to" ] || continue   # a header beside the file, not a layer
  if [ "$area" = viewer ]; then
    ok=0
    case $to in viewer|common|controls|platform) ok=1 ;; esac
  else
    ok=0
    for a in ${allowed[$area]:-}; do [ "$a" = "$to" ] && ok=1; done
  fi
  if [ $ok -eq 0 ]; then
    echo "upward include: $file includes $target"
    status=1
  fi
done < <(grep -rnE '^#include "[^"]+/' "$src" --include='*.cpp' --include='*.h')
exit $status
