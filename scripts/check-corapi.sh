#!/usr/bin/env bash
# Tells, before deployment, whether Fennick.dll will load beside a camera
# library's CorAPI.dll: reads the library's export table and Fennick.dll's
# import table (objdump; nothing is loaded or run) and prints, for each of the
# operations, the names the library exports it under, the name Fennick
# imports it by, and whether the loader will match the two.
#
# Usage: scripts/check-corapi.sh VENDOR_DLL [FENNICK_DLL]
#   VENDOR_DLL   the camera library to deploy beside Fennick.dll
#   FENNICK_DLL  the Fennick.dll to deploy; without it, the imports of a
#                default build (plain names) are assumed
# Environment:
#   OBJDUMP             the objdump to use (see scripts/pe-names.sh)
#   FENNICK_CORAPI_DEF  the list of operations (default: corapi.def beside
#                       this script, as a package's tools/ holds it, else
#                       corapi/corapi.def of this source tree)
#
# Exit status: 0 when every import will resolve; 1 when one will not, or the
# library cannot serve a 32-bit Fennick.dll at all; 2 for a usage error or a
# file objdump cannot read.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pe_names=$here/pe-names.sh
default_def=$here/corapi.def
[ -r "$default_def" ] || default_def=$here/../corapi/corapi.def
operations_def=${FENNICK_CORAPI_DEF:-$default_def}

# The DLL name Fennick.dll imports the operations from.
readonly library_name=CorAPI.dll
# objdump's name for a 32-bit x86 PE file, the only kind a 32-bit process loads.
readonly pe32_format=pei-i386
# How each naming appears in the report and which build setting selects it.
readonly -A form_label=([plain]="plain" [mingw]="Name@N" [msvc]="_Name@N")
readonly -A form_setting=([plain]="-DFENNICK_CORAPI_NAMES=plain" [mingw]="-DFENNICK_CORAPI_NAMES=mingw"
                          [msvc]="-DFENNICK_CORAPI_NAMES=msvc")
readonly forms=(plain mingw msvc)

usage() {
  echo "usage: $0 VENDOR_DLL [FENNICK_DLL]" >&2
  exit 2
}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
vendor_dll=$1
fennick_dll=${2:-}
[ -r "$operations_def" ] || { echo "check-corapi: cannot read the list of operations $operations_def" >&2; exit 2; }

# Checks that a file is a 32-bit PE file; prints its format.
require_pe32() {
  local format
  format=$("$pe_names" format "$1") || exit 2
  if [ "$format" != "$pe32_format" ]; then
    echo "check-corapi: $1 is not a 32-bit Windows DLL: its format is $format, not $pe32_format."
    echo "  A 32-bit Fennick.dll loads only a 32-bit $library_name."
    exit 1
  fi
}

# The operations, each as Name@N.
mapfile -t operations < <(sed -n 's/^[[:space:]]\{1,\}\([A-Za-z]\{1,\}@[0-9]\{1,\}\)[[:space:]]*$/\1/p' "$operations_def")
[ ${#operations[@]} -gt 0 ] || { echo "check-corapi: no operations in $operations_def" >&2; exit 2; }

require_pe32 "$vendor_dll"
export_lines=$("$pe_names" exports "$vendor_dll") || exit 2
declare -A exported=()
while IFS=$'\t' read -r name _; do
  [ -z "$name" ] || exported[$name]=1
done <<<"$export_lines"

declare -A imported_by_base=()  # operation name -> the name Fennick imports it by
extra_imports=()                # imports from CorAPI.dll that are none of the operations
if [ -n "$fennick_dll" ]; then
  require_pe32 "$fennick_dll"
  import_lines=$("$pe_names" imports "$fennick_dll" "$library_name") || exit 2
  imports=()
  [ -z "$import_lines" ] || mapfile -t imports <<<"$import_lines"
  if [ ${#imports[@]} -eq 0 ]; then
    echo "check-corapi: $fennick_dll imports nothing from $library_name; is it Fennick.dll?" >&2
    exit 2
  fi
  declare -A known=()
  for decorated in "${operations[@]}"; do known[${decorated%@*}]=1; done
  for name in "${imports[@]}"; do
    base=${name%@*}
    [ "$name" = "${name#_}" ] || [ "$base" = "$name" ] || base=${base#_}
    if [ -n "${known[$base]:-}" ]; then
      imported_by_base[$base]=$name
    else
      extra_imports+=("$name")
    fi
  done
  fennick_text="$fennick_dll (imports ${#imports[@]} names from $library_name)"
else
  for decorated in "${operations[@]}"; do imported_by_base[${decorated%@*}]=${decorated%@*}; done
  fennick_text="not given: the imports of a default build (plain names) are assumed"
fi

echo "Camera library: $vendor_dll ($pe32_format, ${#exported[@]} exported names)"
echo "Fennick:        $fennick_text"
if [ "$(basename "$vendor_dll" | tr '[:upper:]' '[:lower:]')" != "$(tr '[:upper:]' '[:lower:]' <<<"$library_name")" ]; then
  echo "Note: Fennick.dll loads $library_name; deploy this file under that name."
fi
echo
row_format='%-35s %-26s %-38s %s\n'
# shellcheck disable=SC2059
printf "$row_format" operation "exported as" "Fennick imports" resolves

unresolved=()
missing=()
size_mismatches=()
declare -A form_count=()
for decorated in "${operations[@]}"; do
  base=${decorated%@*}
  bytes=${decorated##*@}
  declare -A name_of=([plain]=$base [mingw]=$decorated [msvc]=_$decorated)
  found=()
  for form in "${forms[@]}"; do
    if [ -n "${exported[${name_of[$form]}]:-}" ]; then
      found+=("${form_label[$form]}")
      form_count[$form]=$(( ${form_count[$form]:-0} + 1 ))
    fi
  done
  # A decorated name with another size means the library's declaration of
  # the operation takes other arguments than ours: the call would unbalance
  # the stack even where a plain name binds.
  for name in "${!exported[@]}"; do
    if [[ $name =~ ^_?${base}@([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" != "$bytes" ]; then
      found+=("$name")
      size_mismatches+=("$base is exported as $name, but Fennick passes it $bytes bytes of arguments")
    fi
  done
  if [ ${#found[@]} -eq 0 ]; then
    exports_text=missing
    missing+=("$base")
  else
    exports_text=$(IFS=,; echo "${found[*]}")
    exports_text=${exports_text//,/, }
  fi

  import=${imported_by_base[$base]:-}
  if [ -z "$import" ]; then
    import_text="(not imported)"
    verdict=-
  elif [ -n "${exported[$import]:-}" ]; then
    import_text=$import
    verdict=yes
  else
    import_text=$import
    verdict=NO
    unresolved+=("$import")
  fi
  # shellcheck disable=SC2059
  printf "$row_format" "$base" "$exports_text" "$import_text" "$verdict"
done

for name in ${extra_imports[@]+"${extra_imports[@]}"}; do
  verdict=yes
  if [ -z "${exported[$name]:-}" ]; then
    verdict=NO
    unresolved+=("$name")
  fi
  # shellcheck disable=SC2059
  printf "$row_format" "(other import)" "" "$name" "$verdict"
done

echo
status=0
if [ ${#unresolved[@]} -eq 0 ]; then
  echo "All imports resolve: the loader will bind Fennick.dll to this $library_name."
else
  status=1
  import_count=$(( ${#imported_by_base[@]} + ${#extra_imports[@]} ))
  if [ ${#unresolved[@]} -eq "$import_count" ]; then
    echo "None of the $import_count imports will resolve:"
  else
    echo "${#unresolved[@]} of $import_count imports will not resolve (${unresolved[*]}):"
  fi
  echo "  the loader will refuse Fennick.dll beside this $library_name."
  if [ ${#missing[@]} -gt 0 ]; then
    echo "  Exported under no name: ${missing[*]}. No build of Fennick binds to this library:"
    echo "  it is not the camera library Fennick calls, or another version of it."
  elif [ ${#size_mismatches[@]} -eq 0 ]; then
    advice=""
    for form in "${forms[@]}"; do
      if [ "${form_count[$form]:-0}" -eq ${#operations[@]} ]; then
        advice="Every operation is exported under ${form_label[$form]} names: rebuild Fennick with ${form_setting[$form]}"
        break
      fi
    done
    [ -n "$advice" ] || advice="The library mixes its names, so only its own import library binds to it"
    echo "  $advice,"
    echo "  or link the vendor's import library with -DFENNICK_CORAPI_IMPORT_LIB=/path/to/CorAPI.lib."
  fi
fi
if [ ${#size_mismatches[@]} -gt 0 ]; then
  status=1
  echo "The argument sizes differ, which no setting fixes: calls would unbalance the stack even"
  echo "where a name binds.  It is not the camera library Fennick calls, or another version of it."
  printf '  %s\n' "${size_mismatches[@]}"
fi
exit "$status"
