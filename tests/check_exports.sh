#!/bin/sh
# Fails unless the shared object's dynamic symbol table defines plugMain and
# nothing else of ours (the linker's own markers aside).
so="$1"
syms=$(nm -D --defined-only "$so" | awk '{print $NF}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$')
if [ "$syms" != "plugMain" ]; then
  echo "unexpected exports in $so:"; echo "$syms"; exit 1
fi
