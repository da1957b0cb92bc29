#!/usr/bin/env bash
# A chart of a real race: rundomat2 on the terminal platform under tmux drives a
# race in which Anna stops for a few seconds once, and rundomat-auswertung
# diagramm draws it. Checked: the PNG has the size asked for and both lanes'
# colours in its plot, Bert's laps spread over the plot's height (Anna's long
# lap did not set the scale), PNG, SVG and PDF begin as their formats do, the
# chart of a name has its two colours, and wrong calls end with status 2, a
# file that cannot be written with 1. The PNGs stay in build/e2e-charts/.
set -euo pipefail
test_name=chart_race
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_session.sh"
tmux_begin convert identify od
program="$e2e_programs/rundomat2"
auswertung="$e2e_build/auswertung/rundomat-auswertung"
e2e_require_program "$program"
e2e_require_program "$auswertung"

pane_start race "cd '$root' && RUNDOMAT_DISPLAY=terminal '$program' 2>stderr; echo \$? >status; sleep 600"
pane_dialogue race 0 Anna Bert
pane_wait race 5 "im Stoppmodus"
pane_countdown race
# press KEY SECONDS : a lap key, then the time to the next one.
press() {
  pane_type race "$1"
  sleep "$2"
}
for _ in 1 2 3 4 5; do press g 0.5; press G 0.5; done
for _ in 1 2 3 4 5 6; do press G 0.8; done  # Anna's lap of about 5 s
for _ in 1 2 3 4; do press g 0.5; press G 0.5; done
pane_type race s
pane_wait race 5 "hat gewonnen!!!"
pane_type race x
pane_keys race Enter
pane_wait_file race 20 "$root/status"
[[ $(cat "$root/status") == 0 ]] || e2e_fail "rundomat2 ended with $(cat "$root/status"): $(cat "$root/stderr")"

cd "$root"
# chart ARGS... : rundomat-auswertung diagramm; its status in `status`.
chart() {
  status=0
  "$auswertung" diagramm "$@" >out 2>err || status=$?
}
chart --breite 900 --hoehe 520 -o rennen.png
((status == 0)) || e2e_fail "diagramm ended with $status: $(cat err)"
[[ $(identify -format '%w %h %m' rennen.png) == "900 520 PNG" ]] ||
  e2e_fail "rennen.png is $(identify -format '%w %h %m' rennen.png)"

# rows COLOUR : the first and the last row below the heading with a pixel of the colour, and how many.
rows() {
  convert rennen.png -crop 900x390+0+130 +repage txt:- |
    awk -v c="$1" 'index($0, c) { split($1, p, "[,:]"); n++; if (!min || p[2] < min) min = p[2]; if (p[2] > max) max = p[2] }
                   END { print min + 0, max + 0, n + 0 }'
}
read -r _ _ anna < <(rows "#55FFFF")
read -r top bottom bert < <(rows "#FFFF55")
((anna > 300 && bert > 300)) || e2e_fail "the lanes' colours in the plot: $anna and $bert pixels"
((bottom - top > 100)) || e2e_fail "Bert's laps lie within $((bottom - top)) rows: the long lap set the scale"

chart --rennen 1 -o rennen.svg
((status == 0)) && [[ $(head -c 5 rennen.svg) == "<?xml" ]] && grep -q "<svg" rennen.svg ||
  e2e_fail "rennen.svg: status $status, begins with $(head -c 20 rennen.svg | od -c | head -2)"
chart -o rennen.pdf
((status == 0)) && [[ $(head -c 5 rennen.pdf) == "%PDF-" ]] ||
  e2e_fail "rennen.pdf: status $status, begins with $(head -c 20 rennen.pdf | od -c | head -2)"
[[ $(od -An -tx1 -N8 rennen.png | tr -d ' ') == 89504e470d0a1a0a ]] || e2e_fail "rennen.png has no PNG signature"

chart --name Anna -o anna.png
((status == 0)) || e2e_fail "diagramm --name ended with $status: $(cat err)"
for colour in "#55FF55" "#FF55FF"; do
  # grep -c reads to the end: convert must not see a closed pipe.
  (($(convert anna.png txt:- | grep -c "$colour") > 0)) || e2e_fail "the chart of Anna has no $colour"
done

# wrong CODE MESSAGE ARGS... : the call ends with the status and says the message.
wrong() {
  local code=$1 message=$2
  shift 2
  chart "$@"
  ((status == code)) || e2e_fail "diagramm $*: status $status, expected $code ($(cat err))"
  grep -qF -- "$message" err || e2e_fail "diagramm $*: says \"$(cat err)\""
}
wrong 2 "nötige Angabe fehlt" --rennen 1
wrong 2 "ungültiger Wert" -o rennen.jpg
wrong 2 "Rennen 2 gibt es nicht" --rennen 2 -o x.png
wrong 2 "den Namen „Zoe“ gibt es in den Dateien nicht" --name Zoe -o x.png
wrong 2 "nur eines von beiden" --name Anna --rennen 1 -o x.png
wrong 2 "ungültiger Wert" --breite 100 -o x.png
wrong 1 "Die Datei fehlt/x.png kann nicht geschrieben werden" -o fehlt/x.png

mkdir -p "$e2e_build/e2e-charts"
cp rennen.png anna.png "$e2e_build/e2e-charts/"
echo "PASS ($test_name)"
