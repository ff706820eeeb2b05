#!/usr/bin/env bash
# Tells whether CHANGELOG.md may go into packages of a version: its
# "## Unreleased" section, if it has one, holds nothing but blank lines, and
# its first version heading ("## X.Y.Z") is that version.  A package whose
# changelog lists changes as unreleased, or under another version than the
# library carries, would leave a host unable to tell what it has.
#
# Usage: scripts/check-changelog.sh CHANGELOG VERSION
# Exit status: 0 when the changelog fits the version; 1 when it does not,
# with the reason on standard error; 2 for a usage error.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 CHANGELOG VERSION" >&2
  exit 2
fi
changelog=$1
version=$2
[ -r "$changelog" ] || { echo "check-changelog: cannot read $changelog" >&2; exit 2; }

# The lines of the Unreleased section that are not blank.
unreleased=$(awk '
  /^## / { in_section = ($0 ~ /^## Unreleased[[:space:]]*$/); next }
  in_section && NF > 0 { print }
' "$changelog")
if [ -n "$unreleased" ]; then
  echo "check-changelog: $changelog lists unreleased changes; move them under \"## $version\" first:" >&2
  sed 's/^/  /' <<<"$unreleased" >&2
  exit 1
fi

# The first heading that names a version.
released=$(sed -n -E 's/^## ([0-9]+\.[0-9]+\.[0-9]+)[[:space:]]*$/\1/p' "$changelog" | head -n 1)
if [ "$released" != "$version" ]; then
  echo "check-changelog: the newest version in $changelog is ${released:-none}, but the library is $version" >&2
  exit 1
fi
