#!/usr/bin/env bash
# Checks a DLL's import or export table against lists of names the build
# wrote from corapi/corapi.def, one name a line.
#
# Usage: pe_table_test.sh imports DLL NAMES_FILE
#            DLL imports from CorAPI.dll exactly the names of NAMES_FILE
#        pe_table_test.sh aliases DLL NAMES_FILE...
#            DLL exports line i of every NAMES_FILE, all at one address:
#            one function under each of the names
set -euo pipefail

pe_names=$(dirname "${BASH_SOURCE[0]}")/../../scripts/pe-names.sh
mode=${1:-}
dll=${2:-}
[ $# -ge 3 ] || { echo "usage: $0 imports DLL NAMES_FILE | aliases DLL NAMES_FILE..." >&2; exit 2; }
shift 2

case "$mode" in
  imports)
    imports=$("$pe_names" imports "$dll" CorAPI.dll)
    if ! diff <(sort "$1") <(sort <<<"$imports"); then
      echo "pe_table_test: the imports of $dll from CorAPI.dll differ from $1 (< expected, > imported)"
      exit 1
    fi
    echo "$dll imports the $(wc -l <"$1") names of $1 from CorAPI.dll"
    ;;
  aliases)
    declare -A address=()
    while IFS=$'\t' read -r name rva; do address[$name]=$rva; done < <("$pe_names" exports "$dll")
    failures=0
    mapfile -t first <"$1"
    for ((i = 0; i < ${#first[@]}; ++i)); do
      names=()
      for file in "$@"; do names+=("$(sed -n "$((i + 1))p" "$file")"); done
      want=${address[${names[0]}]:-}
      line="${names[*]}:"
      for name in "${names[@]}"; do
        got=${address[$name]:-missing}
        line+=" $got"
        if [ -z "$want" ] || [ "$got" != "$want" ]; then failures=$((failures + 1)); fi
      done
      echo "$line"
    done
    if [ "$failures" -gt 0 ]; then
      echo "pe_table_test: $failures names of $dll are missing or not aliases of one function"
      exit 1
    fi
    echo "$dll exports each of the ${#first[@]} operations under $# names at one address"
    ;;
  *)
    echo "usage: $0 imports DLL NAMES_FILE | aliases DLL NAMES_FILE..." >&2
    exit 2
    ;;
esac
