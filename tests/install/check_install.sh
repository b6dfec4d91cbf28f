#!/usr/bin/env bash
# Installs the build into a temporary prefix under DESTDIR and uses the installed programs from
# there, then builds the Debian package and checks what it holds.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=/opt/duzavuru-test
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/root$prefix"
for f in bin/duzavuru-batch share/duzavuru/俗名 share/duzavuru/戒名 share/applications/duzavuru.desktop \
         share/icons/hicolor/scalable/apps/duzavuru.svg share/man/man1/duzavuru-batch.1.gz; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
[ ! -e "$build/bin/duzavuru" ] || [ -x "$root/bin/duzavuru" ] || fail "the window program is not installed"

# The installed batch tool finds its dictionaries in ../share/duzavuru without --dict, from a
# folder that has nothing to do with the build.
cd "$work"
"$root/bin/duzavuru-batch" --seed 1 --today 2026-12-30 --out "$work/sample" > "$work/summary.json"
grep -q '"persons":' "$work/summary.json" || fail "no summary: $(cat "$work/summary.json")"
head -n 1 "$work/sample/persons.csv" | grep -q '^index,house,name' || fail "no persons.csv"
[ "$("$root/bin/duzavuru-batch" --version)" = "duzavuru-batch $version" ] || fail "--version: $("$root/bin/duzavuru-batch" --version)"
man -l "$root/share/man/man1/duzavuru-batch.1.gz" 2>/dev/null | grep -q -- '--register' || fail "manual page"

# Moved away from its dictionaries, the tool names every place it looked in.
mkdir -p "$work/lonely/bin"
cp "$root/bin/duzavuru-batch" "$work/lonely/bin/"
if "$work/lonely/bin/duzavuru-batch" --seed 1 > /dev/null 2> "$work/err.txt"; then fail "ran without dictionaries"; fi
grep -q "$work/lonely/bin" "$work/err.txt" || fail "message lacks the program's folder: $(cat "$work/err.txt")"
grep -q "$work/lonely/share/duzavuru" "$work/err.txt" || fail "message lacks ../share/duzavuru: $(cat "$work/err.txt")"

desktop-file-validate "$root/share/applications/duzavuru.desktop" || fail "desktop entry"

# The package: its files and the dependencies computed from the shared libraries.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/duzavuru_*.deb)
dpkg-deb -c "$deb" > "$work/contents.txt"
packaged=(./usr/bin/duzavuru-batch ./usr/share/duzavuru/俗名/ ./usr/share/duzavuru/戒名/
          ./usr/share/applications/duzavuru.desktop ./usr/share/icons/hicolor/scalable/apps/duzavuru.svg
          ./usr/share/man/man1/duzavuru-batch.1.gz ./usr/share/doc/duzavuru/copyright
          ./usr/share/doc/duzavuru/changelog.gz ./usr/share/lintian/overrides/duzavuru)
[ ! -e "$build/bin/duzavuru" ] || packaged+=(./usr/bin/duzavuru ./usr/share/man/man1/duzavuru.1.gz)
for f in "${packaged[@]}"; do
  grep -q -F " $f" "$work/contents.txt" || fail "package lacks $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = duzavuru ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libicu libstdc++6 fonts-ipafont-gothic; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
if [ -e "$build/bin/duzavuru" ]; then
  grep -q libqt6widgets6 <<<"$depends" || fail "Depends lacks Qt: $depends"
  grep -q qt6-translations-l10n <<<"$depends" || fail "Depends lacks Qt's translations: $depends"
fi

# What Debian's checker says of the package. Errors and warnings fail: each of the package's own
# was mended, and the one by design (the Shift-JIS dictionaries) is overridden in the package
# with its reason, so any that shows is new. Of the informational tags only the hardening ones
# (fortified functions, bind-now) fail. lintian runs as root too (it only says it is not recommended); --no-cfg keeps a user's
# lintianrc out of the verdict.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
if ! lintian --no-cfg --tag-display-limit 0 --display-info --fail-on error,warning "$deb" \
     > "$work/lintian.txt" 2>&1; then
  fail "lintian: $(grep -v 'root privileges' "$work/lintian.txt")"
fi
if grep '^I: .*hardening-' "$work/lintian.txt"; then fail "lintian (above)"; fi

dpkg-deb -x "$deb" "$work/unpacked"
# Stack canaries: the check the hardening tags do not make.
for p in "${packaged[@]}"; do
  case $p in ./usr/bin/*)
    [[ $(readelf --dyn-syms -W "$work/unpacked/$p") == *__stack_chk_fail* ]] || fail "$p has no stack protector";;
  esac
done
# The changelog's newest entry is for the version packaged.
zcat "$work/unpacked/usr/share/doc/duzavuru/changelog.gz" > "$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "changelog's newest entry: $(head -n 1 "$work/changelog"), package $version"
if [ -e "$build/bin/duzavuru" ]; then
  man -l "$work/unpacked/usr/share/man/man1/duzavuru.1.gz" 2>/dev/null | grep -q 'duzavuru-batch(1)' ||
    fail "the window program's manual page"
fi
echo "install and package: ok"
