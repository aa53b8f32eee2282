#!/usr/bin/env bash
# Checks that every #include "area/..." of src/ runs downward through the
# layers: app → records, capture, exchange, publish → catalog → core →
# controls → platform. The viewer uses the platform and its own copies of a
# few lower files only.
set -u
src=${1:-$(dirname "$0")/../src}
declare -A allowed=(
  [platform]="platform"
  [controls]="controls platform"
  [core]="core controls platform"
  [catalog]="catalog core controls platform"
  [records]="records catalog core controls platform"
  [capture]="capture records catalog core controls platform"
  [exchange]="exchange records catalog core controls platform"
  [publish]="publish exchange records catalog core controls platform"
  [app]="app capture exchange publish records catalog core controls platform"
)
# Files the viewer compiles its own copies of.
viewer_files="controls/resizer/ controls/common/ core/util/EscapeKana core/startup/SingleInstance publish/PageTemplateChoice catalog/search/Translate"
status=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}
  rest=${rest#*:}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$rest")
  area=${file#"$src"/}
  area=${area%%/*}
  to=${target%%/*}
  [ -d "$src/$to" ] || continue   # a header beside the file, not a layer
  if [ "$area" = viewer ]; then
    ok=0
    [ "$to" = viewer ] || [ "$to" = platform ] && ok=1
    for f in $viewer_files; do [[ $target == $f* ]] && ok=1; done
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
