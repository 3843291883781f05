#!/usr/bin/env bash
# manual_page.sh SOURCE_DIR: the manual page formats without a warning, in
# the C locale and in UTF-8, through man and through groff itself.
set -euo pipefail
page=$1/kiro.1
fail() { echo "manual_page.sh: $*" >&2; exit 1; }
for locale in C C.UTF-8; do
  said=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed in $locale: $said"
  [[ -z $said ]] || fail "man warns in $locale: $said"
done
said=$(groff -ww -z -man "$page" 2>&1) || fail "groff failed: $said"
[[ -z $said ]] || fail "groff warns: $said"
# Every option of the usage text is in the page.
for option in -b -f -n -q -r -s -t1 -t2 -t3 --help --version --list --grep --cat --export --utf8 --tag --zone --force; do
  MANWIDTH=200 man -l "$page" 2>/dev/null | grep -q -- "$option" || fail "no $option in the page"
done
# So is every environment variable of the usage text.
for var in KIRO_HOME XDG_CONFIG_HOME KIRO TMP TEMP TMPDIR COMSPEC SHELL VISUAL EDITOR KIRO_ISH KIRO_PRINTER \
  KIRO_AMBIGUOUS NO_COLOR COLORTERM TZDIR; do
  MANWIDTH=200 man -l "$page" 2>/dev/null | grep -qw -- "$var" || fail "no $var in the page"
done
