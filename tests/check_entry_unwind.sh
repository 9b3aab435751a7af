#!/bin/sh
# Fails when the library's entry (plugMain and shell::dispatch, with any of
# their clones) has an exception table of its own, or no unwind entry. A
# host thread that takes cancels asynchronously may be cancelled on any
# instruction of the entry: the unwind must pass through it to the host's
# cleanup handlers, and a frame that has a table without an entry for that
# instruction ends the process instead.
so="$1"
starts=$(nm -C "$so" | grep -E ' [Tt] (plugMain|shell::dispatch\(.*)$' | awk '{print $1}')
if [ -z "$starts" ]; then
  echo "$so: no plugMain or shell::dispatch in its symbol table"; exit 1
fi
frames=$(readelf --debug-dump=frames "$so" 2>/dev/null | awk '
  / FDE cie=/ { split($0, p, "pc="); split(p[2], r, "\\.\\."); pc = r[1]; table[pc] = "none"; next }
  /Augmentation data:/ && pc != "" {
    sub(/.*Augmentation data:[ \t]*/, ""); gsub(/[ \t]/, "")
    if ($0 !~ /^0*$/) table[pc] = "table"
  }
  { if ($0 !~ /Augmentation data:/) pc = "" }
  END { for (s in table) print s, table[s] }')
failed=0
for start in $starts; do
  entry=$(echo "$frames" | awk -v s="$start" '($1 "") == s {print $2}')
  name=$(nm -C "$so" | grep "^$start " | head -n 1 | cut -d' ' -f3-)
  if [ -z "$entry" ]; then
    echo "$so: $name has no unwind entry"; failed=1
  elif [ "$entry" != "none" ]; then
    echo "$so: $name has an exception table"; failed=1
  fi
done
exit $failed
