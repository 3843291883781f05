#!/usr/bin/env bash
# tools/install_deps.sh [GROUP ...]: installs the Debian packages that the
# named groups need and the machine lacks; with no group, all of them.
#
#   build   everything `make` builds (kiro, the generators)
#   test    the unit tests, the terminal comparisons and the tmux run
#   fuzz    the libFuzzer build
#   bench   the benchmarks
#
# The Makefile runs it before every target and .ci/run before `make test`,
# so a fresh Debian machine needs only git and make (and this script installs
# make too). With nothing missing it only asks dpkg and stays silent. It
# installs as root with apt-get, else through `sudo -n` where that needs no
# password; otherwise it prints one line with the command to run and fails.
# KIRO_SKIP_DEPS=1 skips it (libraries installed by other means).
set -euo pipefail

# One package a line: its Debian name, then the groups that need it. A new
# dependency is one more line here.
readonly table='
cmake             build
ninja-build       build
make              build
g++               build
libxxhash-dev     build
pkg-config        test
libgtest-dev      test
libgmock-dev      test
libvterm-dev      test
tmux              test
python3           test
man-db            test
groff-base        test
clang             fuzz
libclang-rt-dev   fuzz
libbenchmark-dev  bench
ripgrep           bench
'

me=${0##*/}
[[ ${KIRO_SKIP_DEPS:-} == 1 ]] && exit 0

groups=("$@")
[[ ${#groups[@]} -gt 0 ]] || groups=(build test fuzz bench)
for g in "${groups[@]}"; do
  case $g in
    build | test | fuzz | bench) ;;
    *) echo "$me: unknown group '$g' (build, test, fuzz, bench)" >&2; exit 2 ;;
  esac
done

wanted=()
while read -r pkg needs; do
  [[ -n $pkg ]] || continue
  for g in "${groups[@]}"; do
    if [[ " $needs " == *" $g "* ]]; then wanted+=("$pkg"); break; fi
  done
done <<<"$table"

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "$me: not a Debian-like system; make sure these are installed: ${wanted[*]}" >&2
  exit 0
fi

# One dpkg-query for all: it lists the known ones (unknown names only go to
# standard error), so whatever is not listed as installed is missing.
declare -A installed=()
while read -r pkg status; do
  [[ $status == ii* ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  if command -v sudo >/dev/null; then
    echo "$me: missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
  else
    echo "$me: missing packages: ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
  fi
  exit 1
fi

echo "$me: installing ${missing[*]}" >&2
# The package lists of a fresh machine are empty or stale.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
