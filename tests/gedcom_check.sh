#!/usr/bin/env bash
# Checks GEDCOM files with two independent readers: Gramps imports each into a new family tree and
# must report "No errors detected" with as many people and families as the file defines, and the
# Gedcom Perl module must validate it without a complaint. Then what a genealogy program's data
# check looks at: no individual has two families of birth, none is named "々" (the mark of a repeat
# record), no date lies after the header's (the present day), and no marriage comes before a
# partner's birth; and Gramps's "Verify the Data" on the tree finds no error but those the
# generation makes (a marriage after a partner's death, a child born after its father's or mother's
# death), which are counted, not refused. Runs without a display: Gramps gets a private home
# folder.
#   gedcom_check.sh FILE...
#   gedcom_check.sh --facts FILE...   only the counts of the data check, one line per file
set -euo pipefail

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# The data check's counts of a file: two_famc=N repeat_names=N after_today=N
# marriage_before_birth=N marriage_after_death=N.
facts() {
  awk '
    function ymd(v,   a, m) {
      if (split(v, a, " ") != 3) return 0
      m = index("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC", a[2])
      return m == 0 ? 0 : a[3] * 10000 + (m + 2) / 3 * 100 + a[1]
    }
    $1 == 0 { kind = ($3 != "" ? $3 : $2); id = $2; famc = 0 }
    $1 == 1 { event = $2 }
    kind == "HEAD" && $1 == 1 && $2 == "DATE" { today = ymd(substr($0, 8)) }
    kind == "INDI" && $1 == 1 && $2 == "FAMC" && ++famc == 2 { two_famc++ }
    kind == "INDI" && index($0, "1 NAME 々 /") == 1 { repeat_names++ }
    kind == "FAM" && $1 == 1 && ($2 == "HUSB" || $2 == "WIFE") { partners[id] = partners[id] " " $3 }
    $1 == 2 && $2 == "DATE" && (kind == "INDI" || kind == "FAM") {
      d = ymd(substr($0, 8))
      if (d > today) after_today++
      if (kind == "INDI" && event == "BIRT") birth[id] = d
      if (kind == "INDI" && event == "DEAT") death[id] = d
      if (kind == "FAM" && event == "MARR") married[id] = d
    }
    END {
      for (f in married) {
        n = split(partners[f], p, " ")
        early = late = 0
        for (k = 1; k <= n; k++) {
          if ((p[k] in birth) && married[f] < birth[p[k]]) early = 1
          if ((p[k] in death) && married[f] > death[p[k]]) late = 1
        }
        before_birth += early
        after_death += late
      }
      printf "two_famc=%d repeat_names=%d after_today=%d marriage_before_birth=%d marriage_after_death=%d\n",
        two_famc, repeat_names, after_today, before_birth, after_death
    }' "$1"
}

if [ "${1:-}" = "--facts" ]; then
  shift
  for given in "$@"; do echo "$given: $(facts "$given")"; done
  exit 0
fi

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
  # "E: <kind>, <where>" for each error the tool finds.
  errors=$(gramps -O "$tree" -a tool -p name=verify 2>/dev/null | sed -n 's/^E: \([^,]*\),.*/\1/p' | sort | uniq -c || true)
  ours=$(grep -v -e ' Marriage after death$' -e ' Dead father$' -e ' Dead mother$' <<<"$errors" | grep . || true)
  if [ -n "$ours" ]; then
    echo "$given: Verify the Data found:"
    echo "$ours"
    status=1
  fi
  counts=$(facts "$file")
  if ! grep -q '^two_famc=0 repeat_names=0 after_today=0 marriage_before_birth=0 ' <<<"$counts"; then
    echo "$given: the data check: $counts"
    status=1
  fi
  made=$(echo $errors)
  [ $status -eq 0 ] && echo "$given: $people people, $families families, no complaints (made by the generation:" \
    "${counts##* }, Verify the Data: ${made:-none})"
done
exit $status
