#!/usr/bin/env bash
# The dialog at 96, 144 and 192 dots per inch (the prefix's LogPixels): its
# client area stays 4680 by 4245 twips and its controls where their twips
# put them, and the captions' glyphs grow with the resolution. A screenshot
# of each lands in the output folder.
#   dialog_dpi.sh path/to/vemu.scr OUTPUT_FOLDER
source "$(dirname "$0")/lib.sh"
out=${2:?usage: $0 vemu.scr output-folder}
mkdir -p "$out"
start_xvfb 1280x1024

desktop='HKCU\Control Panel\Desktop'
# The resolution stays with the shared prefix: the next test must find 96.
trap 'wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true; w_cleanup' EXIT

# Pixels of a length in twips, halves away from zero as the dialog rounds.
px() { echo $((($1 * $2 + 720) / 1440)); }
# The buttons and the window's bottom lie 840 twips further down for each
# setting's row after the third.
below=$((840 * ($(setting_count) - 3)))

# ink_rows IMAGE: "dark-pixels first-row last-row" of the pixels darker than
# mid grey, the captions' glyphs on the light dialog face.
ink_rows() {
  convert "$1" -colorspace gray -depth 8 txt:- | awk -F'[,: ]+' 'NR > 1 {
      v = $0; sub(/.*gray\(/, "", v); v += 0
      if (v < 128) { n++; if (first == "" || $2 < first) first = $2; if ($2 > last) last = $2 }
    } END { print n + 0, first + 0, last + 0 }'
}

forget_settings
declare -A ink_height
for dpi in 96 144 192; do
  reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f
  [[ $REG_ANSWER == done ]] || fail "cannot set LogPixels: $(reg_said)"
  # The resolution is read when the session starts.
  wineserver -k 2>/dev/null || true
  wineserver -p
  start_scr /c
  pid=$BG_PID
  dialog=$(wait_window "$CAPTION" 30) || fail "$dpi dpi: no dialog"
  sleep 1
  read -r w h x y < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h, x, y}')
  screenshot "$T_WORK/screen.png"
  convert "$T_WORK/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/dialog-${dpi}dpi.png"

  # The client area, the dialog's X window without a window manager.
  client="$(px 4680 "$dpi")x$(px $((4245 + below)) "$dpi")"
  [[ ${w}x$h == "$client" ]] ||
    fail "$dpi dpi: client area ${w}x$h, not $client (4680 x $((4245 + below)) twips)"

  # Command1 (240, 3720, 1095 x 375 twips): its face is light and its edge
  # dark just inside its box, wherever the resolution puts it.
  bx=$(px 240 "$dpi") by=$(px $((3720 + below)) "$dpi") bw=$(px 1095 "$dpi") bh=$(px 375 "$dpi")
  convert "$out/dialog-${dpi}dpi.png" -crop "${bw}x${bh}+${bx}+${by}" +repage "$T_WORK/button.png"
  read -r dark _ _ < <(ink_rows "$T_WORK/button.png")
  ((dark > 0)) || fail "$dpi dpi: no button edge or caption within Command1's twips"

  # Label1's caption (240, 240, 4215 x 255 twips).
  lx=$(px 240 "$dpi") ly=$(px 240 "$dpi") lw=$(px 4215 "$dpi") lh=$(px 255 "$dpi")
  convert "$out/dialog-${dpi}dpi.png" -crop "${lw}x${lh}+${lx}+${ly}" +repage "$T_WORK/label1.png"
  read -r dark first last < <(ink_rows "$T_WORK/label1.png")
  ((dark > 30 * dpi / 96)) || fail "$dpi dpi: Label1 shows only $dark dark pixels: no glyphs"
  ink_height[$dpi]=$((last - first + 1))
  echo "$dpi dpi: client ${w}x$h, Label1's glyphs $dark pixels, ${ink_height[$dpi]} rows high"
  kill -9 "$pid"
  wait_exit "$pid" 5 || true
done

# The glyphs grow with the resolution: half as tall again at 144, twice at
# 192, within a pixel or two of hinting.
for dpi in 144 192; do
  want=$((ink_height[96] * dpi / 96))
  got=${ink_height[$dpi]}
  ((got >= want - 2 && got <= want + 2)) ||
    fail "$dpi dpi: captions ${got} rows high, not about $want (${ink_height[96]} at 96 dpi)"
done
echo "ok: the dialog keeps its twips and its captions at 96, 144 and 192 dpi ($out)"
