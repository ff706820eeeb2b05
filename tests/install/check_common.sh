# Shared by the check_*.sh scripts of this folder (sourced, not run): the
# failure record and the comparison of a library's exports with the .def.

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# check_exports_match_def <.def> <exported names, one per line>
check_exports_match_def() {
  local def=$1 exports
  exports=$(sort <<<"$2")
  local wanted
  wanted=$(awk '/^EXPORTS/ { in_list = 1; next } in_list && NF && $1 !~ /^;/ { print $1 }' "$def" | sort)
  if [ "$exports" != "$wanted" ]; then
    fail "exports differ from $def:"
    diff <(echo "$wanted") <(echo "$exports") || true
  else
    echo "ok: exports are exactly the $(wc -l <<<"$exports") names of the .def"
  fi
}
