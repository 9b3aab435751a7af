#!/bin/sh
# Runs PROGRAM with TMPDIR set to FOLDER, made empty first, and fails unless
# the program passes and leaves FOLDER empty: a test run must not fill a
# machine's temporary folder.
# usage: check_temp_folder.sh FOLDER PROGRAM [ARGUMENT...]
folder="$1"
shift
rm -rf "$folder" && mkdir -p "$folder" || exit 1
TMPDIR="$folder" "$@" >"$folder.log" 2>&1
status=$?
left=$(ls -A "$folder")
if [ "$status" -ne 0 ]; then
  tail -n 40 "$folder.log"; echo "$1 failed (exit status $status)"; exit 1
fi
if [ -n "$left" ]; then
  echo "$1 left in $folder:"; echo "$left"; exit 1
fi
rmdir "$folder" && rm -f "$folder.log"
