#!/usr/bin/env bash
# Checks GEDCOM files with two independent readers: Gramps imports each into a new family tree and
# must report "No errors detected" with as many people and families as the file defines, and the
# Gedcom Perl module must validate it without a complaint. Runs without a display: Gramps gets a
# private home folder.
#   gedcom_check.sh FILE...
set -euo pipefail

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

status=0
n=0
for given in "$@"; do
  n=$((n + 1))
  # The readers leave files beside what they read (an index): they read a copy.
  file="$home/check$n.ged"
  cp "$given" "$file"
  people=$(grep -c '^0 @[^@]*@ INDI$' "$file" || true)
  families=$(grep -c '^0 @[^@]*@ FAM$' "$file" || true)
  tree="check$n"

  report=$(gramps -C "$tree" -i "$file" 2>&1 || true)
  if ! grep -q 'No errors detected' <<<"$report"; then
    echo "$given: Gramps import reported problems:"
    echo "$report" | grep -v -e 'WARNING' -e 'Gtk-' -e 'fallback' -e '^$' | tr '\r' '\n' | grep -v '^[0-9]*%' || true
    status=1
  fi
  listing=$(gramps -L 2>/dev/null | awk -v t="Family Tree \"$tree\":" '$0 == t {on = 1; next} /^Family Tree/ {on = 0} on')
  got_people=$(sed -n 's/^ *Number of people: //p' <<<"$listing")
  got_families=$(sed -n 's/^ *Number of families: //p' <<<"$listing")
  if [ "$got_people" != "$people" ] || [ "$got_families" != "$families" ]; then
    echo "$given: Gramps holds $got_people people and $got_families families; the file defines $people and $families"
    status=1
  fi

  complaints=$(perl -MGedcom -e '
    my $g = Gedcom->new(grammar_version => "5.5.1", gedcom_file => $ARGV[0], read_only => 1);
    exit($g->validate ? 0 : 1);' "$file" 2>&1) || { echo "$given: Gedcom validation failed"; status=1; }
  if [ -n "$complaints" ]; then
    echo "$given: Gedcom validation:"
    echo "$complaints"
    status=1
  fi
  [ $status -eq 0 ] && echo "$given: $people people, $families families, no complaints"
done
exit $status
