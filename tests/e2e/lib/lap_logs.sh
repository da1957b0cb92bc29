# shellcheck shell=bash
# How the end-to-end scripts read the lap logs f1.rnd and f2.rnd: CP437, each
# line ended by CR LF, one table per race. Needs iconv.

# lap_rows FILE [summary] : the lap rows of the file's last table, each whole,
# with CR LF and numbered 1, 2, ...; prints their count, or what broke them.
# A last line without its line end counts as broken too. With "summary" the
# count is followed by ":1" when the table's summary closes it, ":0" if not.
lap_rows() {
  local row_start='^│ *([0-9]+) '
  local whole_row='^│ *([0-9]+)    +[0-9]+\.[0-9]{3}   +[0-9]+\.[0-9]{3}│'$'\r''$'
  local line rows=0 closed=0
  while IFS= read -r line; do
    [[ $line == ┌─Rundomatika⌐─* ]] && rows=0 && closed=0 && continue
    [[ $line == └──────────────────────────────┘$'\r' ]] && closed=1 && continue
    [[ $line =~ $row_start ]] || continue
    if ! [[ $line =~ $whole_row ]] || ((BASH_REMATCH[1] != rows + 1)); then
      echo "broken after row $rows: $line"
      return
    fi
    rows=$((rows + 1))
  done < <(iconv -f CP437 -t UTF-8 "$1"; echo)
  if [[ ${2:-} == summary ]]; then echo "$rows:$closed"; else echo "$rows"; fi
}

# table_rows FILE : every table of the file as "t:ROWS", apart by blanks: "t"
# when its summary ends with the corner "┘", "?" when not, and ROWS its lap
# rows; a table without a summary prints nothing.
table_rows() {
  iconv -f CP437 -t UTF-8 "$1" | awk '
    /^┌─Rundomatika⌐─/ { if (n++) printf " "; rows = 0; next }
    /^│ *[0-9]+    / { rows++ }
    /^└/ { printf "%s:%d", $0 ~ /┘/ ? "t" : "?", rows }
    END { print "" }'
}
