#!/usr/bin/env bash
# The dialog's Japanese captions are drawn on a Windows of any language: under
# an English Wine (whose font for dialogs, Tahoma, has no Japanese glyphs) the
# captions and buttons look exactly as under a Japanese Wine, in a prefix as
# wineboot makes it, with a Japanese font installed on the machine. With
# boxes in place of glyphs the three labels 出現数, 細かさ and 明るさ would
# be three times the same three boxes. Screenshots of both land in the
# output folder.
#   dialog_languages.sh path/to/vemu.scr OUTPUT_FOLDER
source "$(dirname "$0")/lib.sh"
out=${2:?usage: $0 vemu.scr output-folder}
mkdir -p "$out"
start_xvfb 800x600

# Pixels of a length in twips at 96 dpi, halves away from zero.
px() { echo $((($1 * 96 + 720) / 1440)); }
# crop IMAGE LEFT TOP WIDTH HEIGHT OUT: a part of the dialog, in twips.
crop() {
  convert "$1" -crop "$(px "$4")x$(px "$5")+$(px "$2")+$(px "$3")" +repage "$6"
}
same() { [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]; }

declare -A env_of=([en]="LC_ALL=C.UTF-8")
if japanese_locale "$T_WORK/locale"; then
  env_of[ja]="LOCPATH=$T_WORK/locale LC_ALL=ja_JP.UTF-8"
else
  echo "note: no ja_JP locale could be made here; the English dialog is checked alone"
fi

forget_settings
for lang in "${!env_of[@]}"; do
  # shellcheck disable=SC2086
  start_bg env ${env_of[$lang]} wine "$SCR" /c
  pid=$BG_PID
  dialog=$(wait_window "$CAPTION" 30) || fail "$lang: no dialog"
  sleep 1
  screenshot "$T_WORK/screen.png"
  convert "$T_WORK/screen.png" -crop "$(window_geometry "$dialog")" +repage "$out/dialog-$lang.png"
  kill -9 "$pid"
  wait_exit "$pid" 5 || true

  # The labels' parts above the scroll bars that cover their lower edge
  # (240 twips), each as wide as the narrowest of them.
  crop "$out/dialog-$lang.png" 240 960 855 240 "$T_WORK/$lang-Label3.png"
  crop "$out/dialog-$lang.png" 240 1800 855 240 "$T_WORK/$lang-Label4.png"
  crop "$out/dialog-$lang.png" 240 2640 855 240 "$T_WORK/$lang-Label5.png"
  crop "$out/dialog-$lang.png" 240 240 4215 255 "$T_WORK/$lang-Label1.png"
  crop "$out/dialog-$lang.png" 240 3720 4095 375 "$T_WORK/$lang-buttons.png"
  for label in Label3 Label4 Label5; do
    dark=$(convert "$T_WORK/$lang-$label.png" -colorspace gray -threshold 50% -negate \
      -format '%[fx:int(mean*w*h+0.5)]' info:)
    ((dark > 20)) || fail "$lang: $label shows no caption ($dark dark pixels, $out/dialog-$lang.png)"
  done
  for pair in "Label3 Label4" "Label4 Label5" "Label3 Label5"; do
    read -r a b <<<"$pair"
    ! same "$T_WORK/$lang-$a.png" "$T_WORK/$lang-$b.png" ||
      fail "$lang: $a and $b look the same: boxes, not glyphs ($out/dialog-$lang.png)"
  done
  echo "$lang: three labels of three different glyphs each"
done

if [[ -n ${env_of[ja]:-} ]]; then
  for part in Label1 Label3 Label4 Label5 buttons; do
    same "$T_WORK/en-$part.png" "$T_WORK/ja-$part.png" ||
      fail "$part differs between the English and the Japanese Wine ($out/dialog-en.png, dialog-ja.png)"
  done
  [[ $(identify -format %wx%h "$out/dialog-en.png") == $(identify -format %wx%h "$out/dialog-ja.png") ]] ||
    fail "the dialog's size differs between the English and the Japanese Wine"
  echo "the captions and buttons are the same under the English and the Japanese Wine"
fi
echo "ok: the dialog's Japanese captions are drawn in every language ($out)"
