#!/usr/bin/python3
"""Pictures for bench_png_decode and bench_inflate, written into a folder given on the command
line (build/bench/pictures by bench/run). Needs Pillow (Debian: python3-pil) and the shared
photos; the pictures are large, so they are made here and not kept in the repository.

- photo-base.png, photo-base-rgba.png: 4096 x 4096, a mosaic of 1024 x 1024 tiles cut from
  harvesters.png (each tile a different crop, some mirrored, so that no two rows repeat); the
  RGBA one has a soft vignette as alpha. Written at zlib level 1: bench_png_decode encodes the
  RGB and RGBA pictures it measures from them with libpng (levels 6 and 9, Paeth only, Adam7).
- photo-palette.png (256 colours) and photo-grey.png: the same mosaic, written by Pillow at
  level 6.
- ui-screenshot.png: a rendered 2560 x 1440 desktop: windows with title bars, menus, a code
  editor, a file list, buttons and anti-aliased text on flat colours.
- diagram.png: a 1600 x 900 diagram: boxes, arrows and labels on white.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SIZE = 4096
TILE = 1024


def font(size, mono=False, bold=False):
    name = "DejaVuSansMono" if mono else "DejaVuSans"
    if bold:
        name += "-Bold"
    for folder in ("/usr/share/fonts/truetype/dejavu",):
        path = os.path.join(folder, name + ".ttf")
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def mosaic(photo):
    src = Image.open(photo).convert("RGB")
    out = Image.new("RGB", (SIZE, SIZE))
    # Scale so that a tile is a crop of the photo enlarged about 1.2 times.
    scale = TILE * 1.2 / min(src.size)
    big = src.resize((round(src.width * scale), round(src.height * scale)), Image.LANCZOS)
    k = 0
    for ty in range(SIZE // TILE):
        for tx in range(SIZE // TILE):
            x = (k * 211) % (big.width - TILE)
            y = (k * 97) % (big.height - TILE)
            tile = big.crop((x, y, x + TILE, y + TILE))
            if k % 3 == 1:
                tile = tile.transpose(Image.FLIP_LEFT_RIGHT)
            if k % 5 == 2:
                tile = tile.transpose(Image.FLIP_TOP_BOTTOM)
            out.paste(tile, (tx * TILE, ty * TILE))
            k += 1
    return out


def vignette():
    # Alpha 255 in the middle, falling smoothly towards the corners.
    small = Image.new("L", (256, 256))
    px = small.load()
    for y in range(256):
        for x in range(256):
            r = math.hypot(x - 127.5, y - 127.5) / 181.0
            px[x, y] = max(0, min(255, round(255 * (1.15 - r * r))))
    return small.resize((SIZE, SIZE), Image.BICUBIC)


def screenshot():
    w, h = 2560, 1440
    im = Image.new("RGB", (w, h), (38, 50, 56))
    d = ImageDraw.Draw(im)
    ui = font(15)
    small = font(13)
    mono = font(14, mono=True)
    bold = font(15, bold=True)
    # Top bar and dock.
    d.rectangle((0, 0, w, 32), fill=(30, 30, 30))
    for i, label in enumerate(["Activities", "Files", "Editor", "Terminal", "Settings"]):
        d.text((16 + i * 120, 8), label, font=ui, fill=(230, 230, 230))
    d.text((w - 180, 8), "Tue 14:32", font=ui, fill=(230, 230, 230))
    d.rectangle((0, 32, 72, h), fill=(45, 45, 48))
    for i in range(12):
        c = [(220, 80, 60), (80, 160, 220), (90, 190, 110), (230, 180, 60)][i % 4]
        d.rounded_rectangle((12, 52 + i * 64, 60, 100 + i * 64), radius=10, fill=c)

    def window(x0, y0, x1, y1, title):
        d.rectangle((x0 + 6, y0 + 6, x1 + 6, y1 + 6), fill=(28, 36, 40))  # shadow
        d.rectangle((x0, y0, x1, y1), fill=(250, 250, 250), outline=(200, 200, 200))
        for i in range(36):  # title bar with a slight gradient
            g = 236 - i // 3
            d.line((x0, y0 + i, x1, y0 + i), fill=(g, g, g + 2))
        d.text((x0 + 14, y0 + 9), title, font=bold, fill=(40, 40, 40))
        for i, c in enumerate([(237, 106, 94), (245, 191, 79), (98, 197, 84)]):
            d.ellipse((x1 - 80 + i * 24, y0 + 11, x1 - 66 + i * 24, y0 + 25), fill=c)

    # A code editor.
    window(110, 70, 1450, 1000, "frame_decoder.cpp - Editor")
    d.rectangle((111, 106, 360, 999), fill=(243, 243, 243))
    for i in range(36):
        d.text((126, 118 + i * 24), ("  " if i % 4 else "") + f"file_{i:02d}.cpp", font=small, fill=(70, 70, 70))
    d.rectangle((361, 106, 1449, 999), fill=(253, 253, 253))
    words = ["bool", "uint32_t", "const", "return", "inflater", "row", "pixels", "for", "if", "width", "height",
             "size_t", "decode_pass", "out", "spans", "tables", "header", "stride", "prev", "data"]
    colours = [(0, 0, 160), (120, 0, 120), (0, 110, 0), (60, 60, 60), (160, 80, 0)]
    for line in range(37):
        y = 116 + line * 24
        d.text((372, y), f"{line + 1:4d}", font=mono, fill=(150, 150, 150))
        x = 430 + 34 * ((line * 7) % 4)
        for k in range(3 + (line * 5) % 7):
            word = words[(line * 3 + k * 7) % len(words)]
            d.text((x, y), word, font=mono, fill=colours[(line + k) % len(colours)])
            x += 9 * (len(word) + 1)
    d.rectangle((361, 500, 1449, 524), fill=(255, 250, 205))
    # A file list.
    window(1400, 160, 2460, 900, "Files - /home/user/pictures")
    d.rectangle((1401, 196, 2459, 240), fill=(246, 246, 246))
    for i, label in enumerate(["Back", "Forward", "Up", "New folder", "Sort"]):
        d.rounded_rectangle((1416 + i * 130, 204, 1530 + i * 130, 232), radius=6, fill=(255, 255, 255),
                            outline=(190, 190, 190))
        d.text((1430 + i * 130, 210), label, font=small, fill=(50, 50, 50))
    for i in range(26):
        y = 250 + i * 24
        if i % 2:
            d.rectangle((1401, y, 2459, y + 23), fill=(247, 249, 252))
        if i == 7:
            d.rectangle((1401, y, 2459, y + 23), fill=(53, 132, 228))
        fill = (255, 255, 255) if i == 7 else (40, 40, 40)
        d.rectangle((1416, y + 5, 1430, y + 18), fill=(230, 190, 90))
        d.text((1440, y + 4), f"holiday_{2000 + i}_{i * 37 % 100:02d}.png", font=small, fill=fill)
        d.text((1900, y + 4), f"{(i * 7919) % 9000 + 100} kB", font=small, fill=fill)
        d.text((2100, y + 4), f"2023-0{1 + i % 9}-{10 + i % 18}", font=small, fill=fill)
    # A dialog and a terminal.
    window(700, 900, 1500, 1350, "Settings")
    for i in range(6):
        y = 960 + i * 56
        d.text((730, y), f"Option number {i + 1}", font=ui, fill=(40, 40, 40))
        on = i % 2 == 0
        d.rounded_rectangle((1380, y - 2, 1440, y + 26), radius=14, fill=(53, 132, 228) if on else (200, 200, 200))
        d.ellipse((1412 if on else 1384, y + 2, 1436 if on else 1408, y + 22), fill=(255, 255, 255))
    window(1600, 960, 2500, 1400, "Terminal")
    d.rectangle((1601, 996, 2499, 1399), fill=(30, 30, 30))
    for i in range(16):
        d.text((1612, 1004 + i * 24), f"user@host:~$ ./run convert pic_{i}.png out_{i}.tga", font=mono,
               fill=(200, 230, 200))
    return im


def diagram():
    w, h = 1600, 900
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    label = font(18)
    title = font(26, bold=True)
    d.text((40, 30), "Decoding a PNG in a window", font=title, fill=(20, 20, 20))
    boxes = [("file bytes", 80, 160), ("chunk walk", 380, 160), ("IDAT spans", 680, 160), ("Inflater", 980, 160),
             ("window", 1280, 160), ("unfilter", 380, 520), ("convert", 680, 520), ("pixels", 980, 520)]
    fills = [(222, 235, 247), (229, 245, 224), (254, 230, 206), (239, 237, 245)]
    for i, (text, x, y) in enumerate(boxes):
        d.rounded_rectangle((x, y, x + 220, y + 110), radius=12, fill=fills[i % 4], outline=(60, 60, 60), width=2)
        d.text((x + 24, y + 40), text, font=label, fill=(20, 20, 20))

    def arrow(x0, y0, x1, y1):
        d.line((x0, y0, x1, y1), fill=(60, 60, 60), width=3)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-0.45, 0.45):
            d.line((x1, y1, x1 - 16 * math.cos(a + s), y1 - 16 * math.sin(a + s)), fill=(60, 60, 60), width=3)

    for i in range(4):
        arrow(300 + i * 300, 215, 380 + i * 300, 215)
    arrow(1390, 270, 490, 520)
    arrow(600, 575, 680, 575)
    arrow(900, 575, 980, 575)
    for i, text in enumerate(["32 KiB of history kept", "rows unfiltered in cache", "written straight into the output"]):
        d.text((80, 740 + i * 34), "- " + text, font=label, fill=(50, 50, 50))
    return im


def main():
    out = sys.argv[1]
    photos = sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def save(im, name, **options):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            im.save(path, "PNG", **options)
            print("made", path)

    base = mosaic(os.path.join(photos, "harvesters.png"))
    save(base, "photo-base.png", compress_level=1)
    rgba = base.copy()
    rgba.putalpha(vignette())
    save(rgba, "photo-base-rgba.png", compress_level=1)
    save(base.quantize(256), "photo-palette.png", compress_level=6)
    save(base.convert("L"), "photo-grey.png", compress_level=6)
    save(screenshot(), "ui-screenshot.png", compress_level=6)
    save(diagram(), "diagram.png", compress_level=6)


if __name__ == "__main__":
    main()
