# Source-package entries for the set-up, derived from the machine's own apt sources: each
# active "deb" entry gets a "deb-src" twin with the same address, suites, components and
# options, so the set-up names no package host and follows whatever mirror is configured.
# Source this file, then:
#   vesk_write_deb_src_twins OUTPUT_FOLDER FILE...
# FILE: one-line source lists (sources.list, *.list) and deb822 files (*.sources, by their
# extension). Twins of one-line entries go to OUTPUT_FOLDER/vesk-deb-src.list, twins of
# deb822 stanzas to OUTPUT_FOLDER/vesk-deb-src.sources; an entry that has a twin already is
# left alone, and an output with nothing to hold is removed. The two output files are never
# read as input. Returns 1 when no deb entry was found at all.

VESK_DEB_SRC_NAME=vesk-deb-src

# One-line format: "deb [options] uri suite [component...]"; "#" starts a comment.
_vesk_deb_src_lines() {
  awk '
    { sub(/#.*/, ""); if (NF < 3) next }
    function key(first,   k, i) { k = ""; for (i = first; i <= NF; i++) k = k " " $i; return k }
    function body(   i, o) {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      return i
    }
    $1 == "deb-src" { have[key(body())] = 1 }
    $1 == "deb" { n++; line[n] = $0; start[n] = body(); k[n] = key(start[n]) }
    END {
      found = n > 0
      for (j = 1; j <= n; j++) {
        if (k[j] in have) continue
        have[k[j]] = 1
        text = line[j]
        sub(/^[ \t]*deb/, "deb-src", text)
        gsub(/[ \t]+/, " ", text)
        sub(/ $/, "", text)
        print text
      }
      exit found ? 0 : 3
    }' "$@"
}

# deb822 format: stanzas separated by blank lines, "Field: value", continuation lines start
# with a blank, "#" lines are comments. A stanza with "Enabled: no" is left out.
_vesk_deb_src_stanzas() {
  awk '
    function flush(   i, types, t, hasDeb, hasSrc, m) {
      if (count == 0) return
      types = ""; hasDeb = 0; hasSrc = 0
      if (tolower(enabled) != "no") {
        m = split(typesValue, t, /[ \t]+/)
        for (i = 1; i <= m; i++) { if (t[i] == "deb") hasDeb = 1; if (t[i] == "deb-src") hasSrc = 1 }
      }
      if (hasDeb) found = 1
      if (hasDeb && !hasSrc) {
        if (printed) print ""
        printed = 1
        print "Types: deb-src"
        for (i = 1; i <= count; i++) if (!isTypes[i]) print stanza[i]
      }
      count = 0; typesValue = ""; enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (count) { stanza[++count] = $0; isTypes[count] = inTypes } ; next }
    {
      field = $0; sub(/:.*/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      inTypes = tolower(field) == "types"
      if (inTypes) typesValue = value
      if (tolower(field) == "enabled") enabled = value
      stanza[++count] = $0; isTypes[count] = inTypes
    }
    END { flush(); exit found ? 0 : 3 }' "$@"
}

vesk_write_deb_src_twins() {
  local out="$1" file any=1
  shift
  local -a lists=() stanzas=()
  for file in "$@"; do
    [ -f "$file" ] || continue
    case "$(basename "$file")" in
      "$VESK_DEB_SRC_NAME".list | "$VESK_DEB_SRC_NAME".sources) continue ;;
      *.sources) stanzas+=("$file") ;;
      *) lists+=("$file") ;;
    esac
  done
  local text rc
  if [ ${#lists[@]} -gt 0 ]; then
    rc=0
    text="$(_vesk_deb_src_lines "${lists[@]}")" || rc=$?
    [ "$rc" = 0 ] && any=0
    if [ -n "$text" ]; then
      printf '%s\n' "$text" >"$out/$VESK_DEB_SRC_NAME.list"
    else
      rm -f "$out/$VESK_DEB_SRC_NAME.list"
    fi
  else
    rm -f "$out/$VESK_DEB_SRC_NAME.list"
  fi
  if [ ${#stanzas[@]} -gt 0 ]; then
    rc=0
    text="$(_vesk_deb_src_stanzas "${stanzas[@]}")" || rc=$?
    [ "$rc" = 0 ] && any=0
    if [ -n "$text" ]; then
      printf '%s\n' "$text" >"$out/$VESK_DEB_SRC_NAME.sources"
    else
      rm -f "$out/$VESK_DEB_SRC_NAME.sources"
    fi
  else
    rm -f "$out/$VESK_DEB_SRC_NAME.sources"
  fi
  return "$any"
}
