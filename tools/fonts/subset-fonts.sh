#!/bin/sh
# Rebuilds the embedded UI fonts in resources/fonts/ as subsets of Debian's OFL fonts.
#
# The CJK face carries printable ASCII (JUCE 7 has no per-glyph fallback, so every Chinese or
# Japanese text is drawn with it alone, digits and Latin letters included), every character of the
# JSON tables in resources/ui/ (UI texts, preset texts), the texts the vector designs in
# resources/designs/ draw, and a margin of kana and CJK punctuation
# so that a new text rarely needs a rebuild. Run it again whenever a table in resources/ui/ gains
# characters; a unit test fails while the committed CJK face misses any of them.
#
# Needs (only here, never for the build): python3-fonttools fonts-croscore fonts-noto-extra
# fonts-noto-cjk-extra.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/resources/fonts"
python=${PYTHON:-/usr/bin/python3}

arimo=/usr/share/fonts/truetype/croscore/Arimo-Regular.ttf
notoLight=/usr/share/fonts/truetype/noto/NotoSans-Light.ttf
notoMedium=/usr/share/fonts/truetype/noto/NotoSans-Medium.ttf
cjkMedium=/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc
cjkScFaceIndex=2   # the collection holds JP, KR, SC, TC, HK in this order

for f in "$arimo" "$notoLight" "$notoMedium" "$cjkMedium"; do
    [ -f "$f" ] || { echo "missing $f (install fonts-croscore fonts-noto-extra fonts-noto-cjk-extra)" >&2; exit 1; }
done

# Latin faces: Basic Latin, Latin-1, general punctuation, arrows and a few symbols the UI shows.
latin="U+0020-007E,U+00A0-00FF,U+0131,U+0152-0153,U+02C6,U+02DA,U+02DC,U+2010-2027,U+2030-203A,U+2044,U+20AC,U+2122,U+2190-2195,U+2212,U+2215,U+2219,U+221E,U+2248,U+2260,U+2264-2265"

for pair in "$arimo:Arimo-Regular.ttf" "$notoLight:NotoSans-Light.ttf" "$notoMedium:NotoSans-Medium.ttf"; do
    src=${pair%%:*}
    dst=${pair#*:}
    "$python" -m fontTools.subset "$src" --output-file="$out/$dst" --unicodes="$latin" \
        --layout-features='kern,liga' --no-hinting --name-IDs='*' --name-languages='*'
done

# CJK face: the characters of every table in resources/ui/ and of the designs' texts, plus the margin.
chars=$(mktemp)
trap 'rm -f "$chars"' EXIT
"$python" - "$root/resources" > "$chars" <<'PY'
import glob, json, os, sys

def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from strings(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from strings(item)

def drawnTexts(value):
    if isinstance(value, list):
        for item in value:
            yield from drawnTexts(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            if key == "content" and isinstance(item, str):
                yield item
            else:
                yield from drawnTexts(item)

used = set(chr(c) for c in range(0x20, 0x7F))
for path in sorted(glob.glob(os.path.join(sys.argv[1], "ui", "*.json"))):
    with open(path, encoding="utf-8") as f:
        for text in strings(json.load(f)):
            used.update(text)
for path in sorted(glob.glob(os.path.join(sys.argv[1], "designs", "*.vdrui"))):
    with open(path, encoding="utf-8") as f:
        for text in drawnTexts(json.load(f)):
            used.update(text)

margin = "中日" "，。、：；！？（）【】「」『』“”‘’・…—～±×÷°·"
used.update(margin)
used.update(chr(c) for c in range(0x3041, 0x3097))   # hiragana
used.update(chr(c) for c in range(0x30A1, 0x30FB))   # katakana
used.update("ー゛゜ヽヾゝゞ々〆〇")
used.update(chr(c) for c in range(0xFF01, 0xFF5F))   # full-width ASCII forms
used.discard("\n")
sys.stdout.write("".join(sorted(used)))
PY

"$python" -m fontTools.subset "$cjkMedium" --font-number="$cjkScFaceIndex" \
    --output-file="$out/NotoSansSC-Medium.ttf" --text-file="$chars" \
    --layout-features='kern,vert,palt' --no-hinting --name-IDs='*' --name-languages='*'

ls -l "$out"/*.ttf
