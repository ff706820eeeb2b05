#!/usr/bin/env bash
# Lists the names in a Windows DLL's export table, or the names it imports
# from one other DLL, as objdump reads its tables: nothing is loaded or run.
#
# Usage: pe-names.sh exports FILE
#            one line per exported name: the name, a tab, and the address
#            (RVA) it exports, or "forward" for a forwarded export; names
#            that share an address are aliases of one function
#        pe-names.sh imports FILE DLL
#            one line per name FILE imports from DLL (matched regardless of
#            case, as the Windows loader does); an import by ordinal shows
#            as #N
#        pe-names.sh format FILE
#            objdump's name of the file's format: pei-i386 for 32-bit x86
# Environment:
#   OBJDUMP  the objdump to use (default: i686-w64-mingw32-objdump, else
#            objdump, which on Debian reads PE files too)
#
# Exit status 2 when the file cannot be read as a PE file.
set -euo pipefail

usage() {
  echo "usage: $0 exports FILE | imports FILE DLL | format FILE" >&2
  exit 2
}

pick_objdump() {
  if [ -n "${OBJDUMP:-}" ]; then
    echo "$OBJDUMP"
  elif command -v i686-w64-mingw32-objdump >/dev/null; then
    echo i686-w64-mingw32-objdump
  elif command -v objdump >/dev/null; then
    echo objdump
  else
    echo "pe-names: no objdump found (install binutils-mingw-w64-i686 or binutils)" >&2
    exit 2
  fi
}

[ $# -ge 2 ] || usage
mode=$1
file=$2
[ -r "$file" ] || { echo "pe-names: cannot read $file" >&2; exit 2; }
objdump_cmd=$(pick_objdump)

# objdump -p prints the header first; a file that is not PE fails or lacks it.
read_private_headers() {
  if ! "$objdump_cmd" -p "$file" 2>/dev/null; then
    echo "pe-names: $objdump_cmd cannot read $file as a PE file" >&2
    exit 2
  fi
}

case "$mode" in
  format)
    [ $# -eq 2 ] || usage
    # The i686 objdump knows 32-bit files only; Debian's own objdump also
    # names the formats of 64-bit and non-Windows files.
    format=""
    for candidate in "$objdump_cmd" objdump; do
      command -v "$candidate" >/dev/null || continue
      format=$("$candidate" -f "$file" 2>/dev/null | sed -n 's/.*file format \(.*\)$/\1/p') || true
      [ -z "$format" ] || break
    done
    [ -n "$format" ] || { echo "pe-names: objdump cannot read $file" >&2; exit 2; }
    echo "$format"
    ;;
  exports)
    [ $# -eq 2 ] || usage
    headers=$(read_private_headers)
    # The address table is indexed by ordinal - base; so is the first column
    # of objdump's name table, which is how a name finds its address.
    awk '
      /^Export Address Table -- Ordinal Base/ { table = "addresses"; next }
      /^\[Ordinal\/Name Pointer\] Table/      { table = "names"; next }
      /^[ \t]*$/                              { table = ""; next }
      table == "addresses" && match($0, /^\t\[ *[0-9]+\]/) {
        index_text = substr($0, RSTART + 2, RLENGTH - 3); gsub(/ /, "", index_text)
        address[index_text + 0] = ($0 ~ /Forwarder RVA/) ? "forward" : $(NF - 2)
      }
      table == "names" && match($0, /^\t\[ *[0-9]+\] /) {
        index_text = substr($0, RSTART + 2, RLENGTH - 4); gsub(/ /, "", index_text)
        name = substr($0, RSTART + RLENGTH)
        printf "%s\t%s\n", name, address[index_text + 0]
      }
    ' <<<"$headers"
    ;;
  imports)
    [ $# -eq 3 ] || usage
    headers=$(read_private_headers)
    awk -v dll="$3" '
      /^\tDLL Name: / { inside = (tolower(substr($0, 12)) == tolower(dll)); next }
      /^[ \t]*$/      { inside = 0; next }
      inside && /^\tvma:/ { next }
      inside {
        if ($NF == "<none>") printf "#%d\n", $(NF - 1)
        else print $NF
      }
    ' <<<"$headers"
    ;;
  *)
    usage
    ;;
esac
