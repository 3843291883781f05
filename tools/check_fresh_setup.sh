#!/usr/bin/env bash
# tools/check_fresh_setup.sh DIR [BRANCH]: shows that a clean clone of
# BRANCH (default: the branch checked out here) sets itself up on a fresh
# Debian machine, in minimal Debian chroots made under DIR with debootstrap.
# Needs root and the Debian mirror, and takes minutes: it is not part of
# `make test`. The committed branch is checked, not the work tree.
#
# Checks, each in a clean environment (env -i) and a fresh clone:
#   user  on a machine with git and make: a user without sudo gets one line
#         naming the command from `make test`; with sudo that asks for a
#         password, the same line with sudo; with `sudo -n`, `make` installs
#         the build packages and builds kiro and gen_log; then root's
#         `make test` installs the rest and passes.
#   ci    on a machine with git alone: `.ci/run` as root installs everything
#         (make too) and passes.
# CHECKS="user" (or "ci") runs one of them. SUITE picks another Debian
# release, MIRROR another mirror. DIR/base, the debootstrap'd machine, is
# kept for the next run; each check works on a copy of it, removed after a
# pass. The logs are DIR/*.log.
set -euo pipefail

dir=${1:?usage: tools/check_fresh_setup.sh DIR [BRANCH]}
repo=$(cd "$(dirname "$0")/.." && pwd)
branch=${2:-$(git -C "$repo" symbolic-ref --short HEAD)}
suite=${SUITE:-bookworm}
checks=${CHECKS:-user ci}
me=${0##*/}

say() { printf '%s: %s\n' "$me" "$*"; }
die() { printf '%s: %s\n' "$me" "$*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap, chroot, mounts)"
git -C "$repo" rev-parse --verify -q "refs/heads/$branch" >/dev/null || die "no branch $branch"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap >"$dir/debootstrap-install.log" 2>&1 ||
    { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; } \
      >>"$dir/debootstrap-install.log" 2>&1 || die "cannot install debootstrap (see $dir/debootstrap-install.log)"
fi

# The machine everything starts from: a minimal Debian with git to clone.
base=$dir/base
if [[ ! -f $base/.complete ]]; then
  say "debootstrap $suite into $base"
  rm -rf "$base"
  # shellcheck disable=SC2086  # MIRROR is one word or none
  debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$base" ${MIRROR:-} \
    >"$dir/debootstrap.log" 2>&1 || die "debootstrap failed (see $dir/debootstrap.log)"
  touch "$base/.complete"
fi

# run ROOT USER SCRIPT: runs SCRIPT with bash inside the chroot ROOT as USER,
# with a clean environment, in a private mount and PID namespace, so that
# /proc, /dev and the pseudo-terminals mounted for it vanish when it ends
# and nothing of the host is ever mounted into it.
run() {
  local root=$1 user=$2 script=$3 home=/root
  [[ $user == root ]] || home=/home/$user
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare --mount --pid --fork --kill-child -- bash -c '
    set -e
    root=$1 user=$2 home=$3 script=$4
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount -t tmpfs -o mode=755,size=16m dev "$root/dev"
    mknod -m 666 "$root/dev/null" c 1 3
    mknod -m 666 "$root/dev/zero" c 1 5
    mknod -m 666 "$root/dev/full" c 1 7
    mknod -m 666 "$root/dev/random" c 1 8
    mknod -m 666 "$root/dev/urandom" c 1 9
    mknod -m 666 "$root/dev/tty" c 5 0
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    exec chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
      PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin bash -c "cd; $script"
  ' _ "$root" "$user" "$home" "$script" </dev/null
}

# machine NAME: a fresh copy of the base machine, with the branch as a
# bundle to clone and a user without sudo.
machine() {
  local root=$dir/$1
  rm -rf "$root"
  cp -a "$base" "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  git -C "$repo" bundle create -q "$root/tmp/kiro.bundle" "$branch"
  chmod 644 "$root/tmp/kiro.bundle"
  chroot "$root" useradd -m -s /bin/bash kiro
  echo "$root"
}

clone="git clone -q -b $branch /tmp/kiro.bundle kiro && cd kiro"
failed=0
fail() { say "FAIL: $*"; failed=1; }

if [[ " $checks " == *" user "* ]]; then
  root=$(machine user)
  log=$dir/user.log
  : >"$log"
  say "user: a machine with git and make ($root)"
  run "$root" root "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q make" >>"$log" 2>&1 ||
    die "cannot install make in the chroot (see $log)"

  # Without sudo: one line naming the command, from the first step of make test.
  out=$(run "$root" kiro "$clone && make test" 2>&1) && fail "user: make test without the packages passed"
  printf '%s\n' "$out" >>"$log"
  say "user without sudo, make test says:"
  sed 's/^/    /' <<<"$out"
  [[ $(printf '%s\n' "$out" | grep -c 'install_deps') -eq 1 ]] || fail "user: not one line from the install step"
  grep -q 'install them as root with: apt-get install .*libvterm-dev' <<<"$out" || fail "user: no apt-get command named"

  # With sudo that wants a password: the same line, with sudo.
  run "$root" root "DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo" >>"$log" 2>&1 || die "cannot install sudo (see $log)"
  out=$(run "$root" kiro "cd kiro && make" 2>&1) && fail "user: make with a password-only sudo passed"
  printf '%s\n' "$out" >>"$log"
  say "user with a password-only sudo, make says:"
  sed 's/^/    /' <<<"$out"
  grep -q 'install them with: sudo apt-get install .*cmake' <<<"$out" || fail "user: no sudo command named"

  # With sudo -n: make installs the build packages and builds.
  echo 'kiro ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/kiro"
  chmod 440 "$root/etc/sudoers.d/kiro"
  if run "$root" kiro "cd kiro && make && test -x build/kiro && test -x build/tools/gen_log && build/kiro --version" >>"$log" 2>&1; then
    say "user with sudo -n: make installed the build packages and built kiro and gen_log"
  else
    fail "user: make through sudo -n (see $log)"
  fi
  rm "$root/etc/sudoers.d/kiro"

  # Root: make test installs the test and fuzz packages and passes.
  start=$SECONDS
  if run "$root" root "$clone && make test" >>"$log" 2>&1; then
    say "root: make test installed the rest and passed ($((SECONDS - start)) s): $(grep -E 'tests passed' "$log" | tail -1)"
  else
    fail "root: make test (see $log)"
  fi
  quiet=$(run "$root" kiro "cd kiro && time tools/install_deps.sh build test fuzz" 2>&1) || fail "user: the check with nothing missing failed"
  grep -qvE '^(real|user|sys)|^$' <<<"$quiet" && fail "user: the check with nothing missing printed: $quiet"
  say "with nothing missing, the install step prints nothing and takes $(grep real <<<"$quiet" | cut -f2)"
  [[ $failed -eq 0 ]] && rm -rf "$root"
fi

if [[ " $checks " == *" ci "* ]]; then
  root=$(machine ci)
  log=$dir/ci.log
  say "ci: a machine with git alone ($root)"
  start=$SECONDS
  if run "$root" root "$clone && command -v make >/dev/null && exit 3; CI=true bash .ci/run" >"$log" 2>&1; then
    say "ci: .ci/run installed everything and passed ($((SECONDS - start)) s): $(grep -E 'tests passed' "$log" | tail -1)"
    rm -rf "$root"
  else
    fail "ci: .ci/run (see $log)"
  fi
fi

if [[ $failed -ne 0 ]]; then die "some checks failed; the machines are kept under $dir"; fi
say "all checks passed"
