#!/usr/bin/env bash
# Re-renders the committed icons from packaging/icons/meterhost.svg: the hicolor PNGs, the
# window icon built into the program and the Windows .ico. Run it after changing the SVG.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
icons=$here/packaging/icons

if ! command -v rsvg-convert >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends librsvg2-bin
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/meterhost.svg" -o "$work/$size.png"
done
for size in 48 128 256; do
  cp "$work/$size.png" "$icons/meterhost-$size.png"
done
cp "$work/48.png" "$here/src/console/meterhost.png"

# An .ico holding PNG images (Windows Vista and later read them): a 6-byte header, one
# 16-byte entry per image, then the PNG files; a width or height of 256 is written as 0.
/usr/bin/python3 - "$work" "$here/packaging/windows/meterhost.ico" <<'PY'
import struct, sys
work, out = sys.argv[1], sys.argv[2]
sizes = [16, 32, 48, 256]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
offset = 6 + 16 * len(sizes)
head = struct.pack("<HHH", 0, 1, len(sizes))
entries = b""
for s, data in zip(sizes, images):
    entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(head + entries + b"".join(images))
PY
echo "rendered icons into $icons, src/console/meterhost.png and packaging/windows/meterhost.ico"
