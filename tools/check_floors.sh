#!/bin/sh
# The code's floors, from the bottom: platform/, stereo/, shell/, effects/,
# plugins/. A file of a floor includes only from its own floor and those below
# it, never from tools/, tests/, bench/ or anything else of ours that is not
# shipped. An effect library links, directly or through another's PUBLIC
# link, every library whose header its sources resolve, and links directly no
# library whose header none of them resolves. A header is a library's when a
# source of that name beside it is (x.h and x.cpp); else it may be any
# library with a source in its folder, else in its unit (an effect folder or a
# floor), and one of them must be linked.
#
# What counts is what the compiler resolved, not how the line is written:
# "../", "#  include", <dir/file.h> through the include path and includes in
# a nested .inc file all count. Every source of every target that goes into a
# shipped plug-in (the inputs of the `deliverables` target) is preprocessed
# with its flags from the release configuration, and so is every header of
# these floors on its own, with the flags of a source beside it, so that a
# header only higher floors include is judged too. gcc -H names the file that
# opened each header. In the run of a file, an include of a header that an
# earlier include already opened goes unseen; but the chain from the file to
# that header is in the tree, and if the header sits above the file, a link
# of that chain climbs.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd -P)
build=build/release
out=$root/$build/floors

if ! log=$(cmake --preset release 2>&1); then
  printf '%s\n' "$log" >&2
  echo "check_floors: the release configuration failed" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/tu"
ninja -C "$build" -t inputs deliverables >"$out/inputs"
grep '\.o$' "$out/inputs" >"$out/objects" || true
if [ ! -s "$out/objects" ]; then
  echo "check_floors: ninja lists no object of the target deliverables" >&2
  exit 1
fi
find platform stereo shell effects plugins -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' \
  -o -name '*.inc' -o -name '*.ipp' -o -name '*.tpp' \) | sort >"$out/headers"

# One shell script per translation unit, and a table of them:
# id, kind (source or header), file, target, directory.
awk -v root="$root" -v logical="$(pwd)" -v out="$out" '
function unjson(s,   r, i, c) {
  r = ""
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\\") { i++; c = substr(s, i, 1); if (c == "n") c = "\n"; else if (c == "t") c = "\t" }
    r = r c
  }
  return r
}
function value(line) {
  sub(/^[ \t]*"[a-z]+": "/, "", line)
  sub(/",?[ \t]*$/, "", line)
  return unjson(line)
}
function unit(rel,   n, a) {
  n = split(rel, a, "/")
  return (a[1] == "effects" && n > 2) ? a[1] "/" a[2] : a[1]
}
function job(kind, file, prefix, target, dir,   script) {
  tus++
  script = out "/tu/" tus ".sh"
  printf "cd '\''%s'\'' && %s -w -E -H -o /dev/null -x c++ '\''%s/%s'\'' 2>'\''%s/tu/%d.H'\'' ||\n  : >'\''%s/tu/%d.failed'\''\n",
    dir, prefix, root, file, out, tus, out, tus > script
  close(script)
  print script > (out "/jobs")
  printf "%d\t%s\t%s\t%s\t%s\n", tus, kind, file, target, dir > (out "/tus")
}
FILENAME ~ /\/objects$/ { product[$0] = 1; next }
FILENAME ~ /\/headers$/ { headers[++nheaders] = $0; next }
/^[ \t]*"directory": "/ { dir = value($0); next }
/^[ \t]*"command": "/ { command = value($0); next }
/^[ \t]*"file": "/ { file = value($0); next }
/^[ \t]*}/ {
  if (!match(command, / -o [^ ]+ -c [^ ]+$/)) {
    printf "check_floors: cannot read the compile command of %s\n", file > "/dev/stderr"
    failed = 1
    next
  }
  object = substr(command, RSTART + 4)
  sub(/ .*/, "", object)
  if (!(object in product)) next
  seen[object] = 1
  if (index(file, root "/") == 1) rel = substr(file, length(root) + 2)
  else if (index(file, logical "/") == 1) rel = substr(file, length(logical) + 2)
  else {
    printf "check_floors: %s is outside the tree\n", file > "/dev/stderr"
    failed = 1
    next
  }
  target = object
  sub(/\.dir\/.*/, "", target)
  sub(/.*CMakeFiles\//, "", target)
  prefix = substr(command, 1, RSTART - 1)
  job("source", rel, prefix, target, dir)
  # The flags a header is judged with: those of a source in its folder, else
  # of its unit (an effect folder or a floor), else of any source.
  d = rel; sub(/\/[^\/]*$/, "", d)
  u = unit(rel)
  if (!(d in dirflags)) { dirflags[d] = prefix; dirtarget[d] = target; dirdir[d] = dir }
  if (!(u in unitflags)) { unitflags[u] = prefix; unittarget[u] = target; unitdir[u] = dir }
  if (anyflags == "") { anyflags = prefix; anytarget = target; anydir = dir }
}
END {
  for (object in product)
    if (!(object in seen)) {
      printf "check_floors: no compile command for %s\n", object > "/dev/stderr"
      failed = 1
    }
  for (i = 1; i <= nheaders; i++) {
    h = headers[i]
    d = h; sub(/\/[^\/]*$/, "", d)
    u = unit(h)
    if (d in dirflags) job("header", h, dirflags[d], dirtarget[d], dirdir[d])
    else if (u in unitflags) job("header", h, unitflags[u], unittarget[u], unitdir[u])
    else job("header", h, anyflags, anytarget, anydir)
  }
  exit failed
}' "$out/objects" "$out/headers" "$build/compile_commands.json"

# As many at once as a build would run.
if ! xargs -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -n 1 sh <"$out/jobs"; then
  echo "check_floors: a preprocessing job did not run" >&2
  exit 1
fi

# A file that does not preprocess is refused, with the compiler's words for
# the first one (the others mostly repeat them).
status=0
for failed in "$out"/tu/*.failed; do
  [ -e "$failed" ] || continue
  id=$(basename "$failed" .failed)
  if [ $status -eq 0 ]; then
    grep -v '^\.' "$out/tu/$id.H" | grep -v '^Multiple include guards' >&2 || true
  fi
  printf 'check_floors: cannot preprocess %s\n' "$(awk -F '\t' -v id="$id" '$1 == id { print $3 }' "$out/tus")" >&2
  status=1
done
[ $status -eq 0 ] || exit 1

# Every file opened, with the one that opened it, judged by floors; then each
# effect library's resolved headers against its CMake links.
# shellcheck disable=SC2046 # the CMake files, one word each
if ! awk -v root="$root" -v logical="$(pwd)" '
function norm(p, dir,   n, a, s, k, i, r) {
  if (p !~ /^\//) p = dir "/" p
  n = split(p, a, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (a[i] == "" || a[i] == ".") continue
    if (a[i] == "..") { if (k > 0) k--; continue }
    s[++k] = a[i]
  }
  r = ""
  for (i = 1; i <= k; i++) r = r "/" s[i]
  return r
}
# The path from the root of the tree; "" for a file outside it (a system
# header) or in a build folder.
function ours(p) {
  if (index(p, root "/") == 1) p = substr(p, length(root) + 2)
  else if (index(p, logical "/") == 1) p = substr(p, length(logical) + 2)
  else return ""
  return (p ~ /^build\//) ? "" : p
}
function unit(rel,   n, a) {
  n = split(rel, a, "/")
  return (a[1] == "effects" && n > 2) ? a[1] "/" a[2] : a[1]
}
function level(rel,   top) {
  top = rel; sub(/\/.*/, "", top)
  return (top in floor) ? floor[top] : 99
}
function below(l,   i, r) {
  r = ""
  for (i = l; i >= 1; i--) r = r (r == "" ? "" : ", ") names[i] "/"
  return r
}
function folder(rel) {
  sub(/\/[^\/]*$/, "", rel)
  return rel
}
function stem(rel) {
  sub(/\.[^.\/]*$/, "", rel)
  return rel
}
# Adds w to the set of words s[k], once.
function add(s, k, w) {
  if (!index(" " s[k] " ", " " w " ")) s[k] = (s[k] == "" ? w : s[k] " " w)
}
# The libraries one of which a header of ours is: those of the source of its
# name, else of the sources in its folder, else in its unit.
function owners(rel,   k) {
  k = stem(rel)
  if (k in bystem) return bystem[k]
  k = folder(rel)
  if (k in byfolder) return byfolder[k]
  k = unit(rel)
  return (k in byunit) ? byunit[k] : ""
}
function closure(t,   queue, n, a, i, m, r) {
  queue = links[t]
  r = " "
  while (queue != "") {
    n = split(queue, a, " ")
    queue = ""
    for (i = 1; i <= n; i++) {
      m = a[i]
      if (index(r, " " m " ")) continue
      r = r m " "
      queue = queue " " passed[m]
    }
  }
  return r
}
BEGIN {
  split("platform stereo shell effects plugins", names, " ")
  for (i = 1; i <= 5; i++) floor[names[i]] = i
}
FILENAME ~ /\/tus$/ {
  split($0, f, "\t")
  kind[f[1]] = f[2]; main[f[1]] = f[3]; target[f[1]] = f[4]; tudir[f[1]] = f[5]
  if (f[2] == "source" && unit(f[3]) != "plugins") {
    add(bystem, stem(f[3]), f[4])
    add(byfolder, folder(f[3]), f[4])
    add(byunit, unit(f[3]), f[4])
  }
  next
}
FILENAME ~ /CMakeLists\.txt$/ {
  if (FNR == 1) { cmakefile = ours(norm(FILENAME, logical)); text = "" }
  line = $0
  sub(/#.*/, "", line)
  text = text " " line
  while (match(text, /target_link_libraries[ \t]*[(][^)]*[)]/)) {
    call = substr(text, RSTART, RLENGTH)
    text = substr(text, RSTART + RLENGTH)
    sub(/^[^(]*[(]/, "", call); sub(/[)]$/, "", call)
    n = split(call, a, /[ \t]+/)
    t = ""; visibility = "PUBLIC"
    for (i = 1; i <= n; i++) {
      if (a[i] == "") continue
      if (t == "") { t = a[i]; linkfile[t] = cmakefile; continue }
      if (a[i] ~ /^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|LINK_INTERFACE_LIBRARIES)$/) {
        visibility = a[i]; continue
      }
      links[t] = links[t] " " a[i]
      if (visibility !~ /PRIVATE/) passed[t] = passed[t] " " a[i]
    }
  }
  next
}
FNR == 1 {
  id = FILENAME; sub(/.*\//, "", id); sub(/\.H$/, "", id)
  stack[0] = norm(root "/" main[id], "")
}
/^\.+ / {
  depth = index($0, " ") - 1
  opened = norm(substr($0, depth + 2), tudir[id])
  stack[depth] = opened
  by = ours(stack[depth - 1])
  rel = ours(opened)
  # Of the units that show a climb, name that of the including file, else one
  # of its folder, sources first.
  if (by != "" && level(by) <= 5 && rel != "" && level(rel) > level(by)) {
    rank = (main[id] == by) ? 0 : (unit(main[id]) == unit(by) ? 1 : 3) + (kind[id] == "source" ? 0 : 1)
    if (!((by, rel) in climb) || rank < climbrank[by, rel]) {
      climb[by, rel] = id
      climbrank[by, rel] = rank
    }
  }
  t = target[id]
  if (kind[id] == "source" && t ~ /^qov_effect_/) {
    effect[t] = 1
    libs = ""
    if (rel != "") libs = owners(rel)
    else if (opened ~ /\/omp\.h$/) libs = "OpenMP::OpenMP_CXX"
    if (libs != "" && !index(" " libs " ", " " t " ") && !((t, libs) in wants)) {
      wants[t, libs] = (rel != "" ? rel : opened) " (compiling " main[id] ")"
      wanted[t] = wanted[t] ";" libs
      n = split(libs, a, " ")
      for (i = 1; i <= n; i++) named[t, a[i]] = 1
    }
  }
}
END {
  for (key in climb) {
    split(key, a, SUBSEP)
    id = climb[key]
    top = a[1]; sub(/\/.*/, "", top)
    printf "check_floors: %s includes %s (%s): %s/ may include only from %s\n", a[1], a[2],
      (kind[id] == "source" ? "compiling " main[id] " for " target[id] : \
        "preprocessing " main[id] " alone, with the flags of " target[id]),
      top, below(level(a[1]))
  }
  for (t in effect) {
    file = (t in linkfile) ? linkfile[t] : "its CMake files"
    reach = closure(t)
    n = split(substr(wanted[t], 2), sets, ";")
    for (i = 1; i <= n; i++) {
      m = split(sets[i], a, " ")
      for (j = 1; j <= m; j++)
        if (index(reach, " " a[j] " ")) break
      if (j > m) {
        choice = sets[i]
        gsub(/ /, ", ", choice)
        printf "check_floors: %s resolves %s, but %s links %s nor a library that passes %s on\n", t,
          wants[t, sets[i]], file, (m == 1 ? "neither " : "none of ") choice, (m == 1 ? "it" : "one")
      }
    }
    n = split(links[t], a, " ")
    for (i = 1; i <= n; i++)
      if (!((t, a[i]) in named))
        printf "check_floors: %s links %s, but no source of %s resolves a header of it\n", file, a[i], t
  }
}' "$out/tus" $(find platform stereo shell effects plugins -name CMakeLists.txt | sort) "$out"/tu/*.H >"$out/verdicts"; then
  echo "check_floors: the include check did not run to its end" >&2
  exit 1
fi
verdicts=$(sort -u "$out/verdicts")

if [ -n "$verdicts" ]; then
  printf '%s\n' "$verdicts" >&2
  exit 1
fi
echo "check_floors: $(wc -l <"$out/jobs") files preprocessed, every include keeps to its floor"
