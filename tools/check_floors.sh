#!/bin/sh
# The code's floors, from the bottom: platform/, stereo/, shell/, effects/,
# plugins/. Fails on an include that climbs (a header of a floor above its
# own) and on an effect library whose CMake file links other libraries than
# the ones its sources include.
set -eu
cd "$(dirname "$0")/.."
status=0

climbs() {  # folder, the folders above it
  hits=$(grep -rnE "^#include \"($2)/" "$1" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    printf 'check_floors: %s includes from above its floor:\n%s\n' "$1" "$hits" >&2
    status=1
  fi
}
climbs platform 'stereo|shell|effects|plugins|tools|tests|bench'
climbs stereo 'shell|effects|plugins|tools|tests|bench'
climbs shell 'effects|plugins|tools|tests|bench'
climbs effects 'plugins|tools|tests|bench'

for lists in effects/*/CMakeLists.txt; do
  dir=$(dirname "$lists")
  own=$(basename "$dir")
  included=$(grep -rhoE '^#include ("(platform|stereo|shell|effects/[a-z]+)/|<omp\.h>)' "$dir" |
    sed -E 's/^#include ["<]//; s/[/>]$//' | sort -u)
  wanted=$(for f in $included; do
    case "$f" in
      platform | stereo | shell) echo "qov_$f" ;;
      omp.h) echo "OpenMP::OpenMP_CXX" ;;
      "effects/$own") ;;
      effects/*) echo "qov_effect_${f#effects/}" ;;
    esac
  done | sort -u)
  linked=$(tr '\n' ' ' <"$lists" | grep -oE 'target_link_libraries\([^)]*\)' |
    sed -E 's/target_link_libraries\([^ ]+ +(PUBLIC|PRIVATE|INTERFACE) +//; s/\)$//' | tr ' ' '\n' | grep -v '^$' |
    sort -u)
  if [ "$wanted" != "$linked" ]; then
    printf 'check_floors: %s links [%s]; its sources include [%s]\n' "$lists" "$(echo $linked)" "$(echo $wanted)" >&2
    status=1
  fi
done
exit $status
