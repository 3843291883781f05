#!/usr/bin/env bash
# install_rules.sh BUILD_DIR: `cmake --install` puts the program and its
# manual page under the prefix asked for, and under DESTDIR when it is set.
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kiro-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install_rules.sh: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
[[ -x $work/prefix/bin/kiro ]] || fail "no bin/kiro under the prefix"
[[ -f $work/prefix/share/man/man1/kiro.1 ]] || fail "no share/man/man1/kiro.1 under the prefix"
"$work/prefix/bin/kiro" --version | grep -q '^kiro version' || fail "the installed kiro does not run"
MANWIDTH=80 man -l "$work/prefix/share/man/man1/kiro.1" 2>/dev/null | grep -q 'offline reader' || fail "the installed page"

DESTDIR=$work/stage cmake --install "$build" --prefix /opt/kiro >/dev/null
[[ -x $work/stage/opt/kiro/bin/kiro && -f $work/stage/opt/kiro/share/man/man1/kiro.1 ]] || fail "DESTDIR not honoured"
