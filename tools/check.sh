#!/bin/sh
# Builds and tests both configurations: optimised, then with AddressSanitizer
# and UndefinedBehaviorSanitizer. Warnings are errors in both.
set -e
cd "$(dirname "$0")/.."
cmake --workflow --preset release
cmake --workflow --preset sanitize
