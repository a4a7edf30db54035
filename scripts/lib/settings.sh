# shellcheck shell=bash
# Sourced by the test and bench scripts: the settings file as the dialog's Set
# writes it, and how many settings there are.

# The sections and keys come from the settings' table the build writes:
# settings_table.txt at the top of the build tree, VEMU_BUILD_DIR (build/ by
# default; ctest gives the tests their own).

# settings_table: the table's path, or a line on stderr and status 1 when
# the build has not written it.
settings_table() {
  local table=${VEMU_BUILD_DIR:-build}/settings_table.txt
  [[ -f $table ]] || {
    echo "no settings table at $table (build the tree first)" >&2
    return 1
  }
  echo "$table"
}

# setting_count: how many settings there are.
setting_count() {
  local table
  table=$(settings_table) || return 1
  grep -cv -e '^#' -e '^$' "$table"
}

# write_settings FILE [--OPTION VALUE...] [LINE...]: writes FILE (and its
# folder) with the values given by their option words, as on the command line
# (--drops 120), each under its section and key; each further LINE follows
# them, for the groups and comments a user keeps in the file beside them. A
# setting left out is not in the file, as in one written before it existed.
write_settings() {
  local file=$1 table
  table=$(settings_table) || return 1
  shift
  local -A value=()
  while [[ ${1-} == --* ]]; do
    (($# >= 2)) || {
      echo "write_settings: $1 without a value" >&2
      return 1
    }
    value[${1#--}]=$2
    shift 2
  done
  # Each section once, where its first setting stands in the table, holding
  # its settings in the table's order.
  local option section key sections=() seen=() text=
  local -A lines=()
  while read -r option section key; do
    [[ -z $option || $option == '#'* ]] && continue
    seen+=("$option")
    [[ -v value[$option] ]] || continue
    [[ -v lines[$section] ]] || sections+=("$section")
    lines[$section]+="$key=${value[$option]}"$'\n'
  done <"$table"
  for option in "${!value[@]}"; do
    [[ " ${seen[*]} " == *" $option "* ]] || {
      echo "write_settings: --$option is no setting in $table" >&2
      return 1
    }
  done
  for section in "${sections[@]}"; do
    [[ -z $text ]] || text+=$'\n'
    text+="[$section]"$'\n'"${lines[$section]}"
  done
  mkdir -p "$(dirname "$file")"
  printf '%s' "$text" >"$file"
  (($# == 0)) || printf '%s\n' "$@" >>"$file"
}
