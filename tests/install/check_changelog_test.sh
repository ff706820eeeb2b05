#!/usr/bin/env bash
# The changelog check that scripts/package.sh makes before it builds
# anything: a table of changelogs, each with the version it is checked
# against and whether packages may be made; then package.sh itself,
# refusing an unreleased changelog before it configures a build.
#
# Usage: check_changelog_test.sh <source dir>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
check=$source_dir/scripts/check-changelog.sh
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/check_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect <name> <version> <exit status> <changelog text>
expect() {
  local name=$1 version=$2 want=$3 text=$4 got=0
  printf '%s\n' "$text" >"$work/$name.md"
  "$check" "$work/$name.md" "$version" 2>"$work/$name.err" || got=$?
  if [ "$got" != "$want" ]; then
    fail "$name: exit $got, wanted $want: $(cat "$work/$name.err")"
  else
    echo "ok: $name (exit $got)"
  fi
}

expect empty_unreleased_heading 1.1.0 0 $'# Changelog\n\n## Unreleased\n\n## 1.1.0\n\n- a change\n\n## 1.0.0\n\n- first'
expect no_unreleased_heading 1.1.0 0 $'# Changelog\n\n## 1.1.0\n\n- a change\n\n## 1.0.0'
expect unreleased_bullet 1.1.0 1 $'# Changelog\n\n## Unreleased\n\n- not yet released\n\n## 1.1.0\n\n- a change'
expect unreleased_text_only 1.1.0 1 $'## Unreleased\nFixes only.\n## 1.1.0'
expect newest_version_differs 1.1.0 1 $'# Changelog\n\n## Unreleased\n\n## 1.0.0\n\n- first'
expect newer_than_the_library 1.1.0 1 $'## 1.2.0\n\n- later\n\n## 1.1.0'
expect no_version_at_all 1.1.0 1 $'# Changelog\n\n## Unreleased\n'
expect unreleased_below_the_version 1.1.0 1 $'## 1.1.0\n\n- a change\n\n## Unreleased\n\n- stray'
grep -q 'lists unreleased changes' "$work/unreleased_bullet.err" || fail "the refusal does not say why"
grep -q 'newest version in .* is 1.0.0, but the library is 1.1.0' "$work/newest_version_differs.err" ||
  fail "the version refusal does not name both versions"

# The changelog of this tree fits the version project() sets.
version=$(sed -n -E 's/^project\(Fennick VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$source_dir/CMakeLists.txt")
if "$check" "$source_dir/CHANGELOG.md" "$version"; then
  echo "ok: CHANGELOG.md fits version $version"
else
  fail "CHANGELOG.md does not fit version $version"
fi

# package.sh refuses before it configures anything.
printf '## Unreleased\n\n- pending\n\n## %s\n' "$version" >"$work/pending.md"
got=0
FENNICK_CHANGELOG=$work/pending.md "$source_dir/scripts/package.sh" >"$work/package.out" 2>&1 || got=$?
if [ "$got" = 1 ] && grep -q 'lists unreleased changes' "$work/package.out" && ! grep -q '=== package' "$work/package.out"; then
  echo "ok: package.sh refuses an unreleased changelog before building"
else
  fail "package.sh with an unreleased changelog: exit $got: $(cat "$work/package.out")"
fi
exit "$failed"
