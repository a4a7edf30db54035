# shellcheck shell=bash
# Sourced by the test and bench scripts: the settings file as the dialog's Set
# writes it.

# write_settings FILE DROPS FINENESS BRIGHTNESS [LINE...]: writes FILE (and
# its folder) with the three values; each further LINE follows them, for the
# groups and comments a user keeps in the file beside them.
write_settings() {
  local file=$1
  mkdir -p "$(dirname "$file")"
  printf '[Object]\nObject=%s\nPer=%s\n\n[Color]\nCo=%s\n' "$2" "$3" "$4" >"$file"
  shift 4
  (($# == 0)) || printf '%s\n' "$@" >>"$file"
}
