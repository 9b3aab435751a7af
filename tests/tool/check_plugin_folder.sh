#!/bin/sh
# Fails unless FOLDER holds the given deliverables and nothing else, each
# exporting plugMain alone: a user copies the folder into a host as it is.
# usage: check_plugin_folder.sh CHECK_EXPORTS FOLDER DELIVERABLE...
exports="$1"
folder="$2"
shift 2
expected=$(for f in "$@"; do basename "$f"; done | sort)
actual=$(ls -A "$folder" | sort)
if [ "$actual" != "$expected" ]; then
  echo "$folder holds:"; echo "$actual"; echo "instead of:"; echo "$expected"; exit 1
fi
for f in "$folder"/*; do
  "$exports" "$f" || exit 1
done
