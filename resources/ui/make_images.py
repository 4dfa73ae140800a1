#!/usr/bin/env python3
"""Draws the window's pictures: the service logo and the operator logo
(65 x 32 pixels, bitmaps 132 and 161), the built-in icon (160), the
installation's main.ico and the desktop menu's icons (packaging/icons). Standard library only; the output is committed, run
this again after changing a drawing:  python3 resources/ui/make_images.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
INSTALL = os.path.join(HERE, "..", "install")
DESKTOP_ICONS = os.path.join(HERE, "..", "..", "packaging", "icons")
SCALE = 4  # supersampling for smooth edges

WHITE = (255, 255, 255)
TEAL = (10, 110, 138)
LIGHT_TEAL = (150, 220, 235)
ORANGE = (232, 115, 28)
LIGHT_ORANGE = (255, 226, 196)

FONT = {  # 5 x 7 capitals
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
}


class Canvas:
    """RGBA picture drawn at SCALE times its size, then averaged down."""

    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        self.big_w, self.big_h = width * SCALE, height * SCALE
        fill = background + (255,) if background else (0, 0, 0, 0)
        self.pixels = [list(fill) for _ in range(self.big_w * self.big_h)]

    def plot(self, x, y, colour):
        if 0 <= x < self.big_w and 0 <= y < self.big_h:
            self.pixels[y * self.big_w + x] = list(colour) + [255]

    def fill(self, inside, colour):
        """Fills every sample point (in picture pixels) for which inside(x, y) holds."""
        for by in range(self.big_h):
            for bx in range(self.big_w):
                if inside((bx + 0.5) / SCALE, (by + 0.5) / SCALE):
                    self.plot(bx, by, colour)

    def rounded_rect(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
        self.fill(inside, colour)

    def wifi(self, cx, cy, size, colour):
        """Three arcs and a dot, opening upwards from (cx, cy); size is the outer radius."""
        band = size / 7.0

        def inside(x, y):
            dx, dy = x - cx, cy - y
            r = (dx * dx + dy * dy) ** 0.5
            if r <= band * 1.2:
                return True
            if dy <= 0 or abs(dx) > dy:  # a quarter circle each side of up
                return False
            for ring in (3, 5, 7):
                if ring * band - band <= r <= ring * band:
                    return True
            return False
        self.fill(inside, colour)

    def text(self, x, y, text, colour):
        """Writes capitals at picture pixel (x, y), one pixel between letters."""
        for i, letter in enumerate(text):
            rows = FONT[letter]
            for row, bits in enumerate(rows):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        px, py = x + i * 6 + col, y + row
                        for sy in range(SCALE):
                            for sx in range(SCALE):
                                self.plot(px * SCALE + sx, py * SCALE + sy, colour)

    def rows(self):
        """The picture at its own size, rows of RGBA tuples."""
        out = []
        n = SCALE * SCALE
        for y in range(self.height):
            row = []
            for x in range(self.width):
                acc = [0, 0, 0, 0]
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        p = self.pixels[(y * SCALE + sy) * self.big_w + x * SCALE + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                if acc[3]:
                    pixel = (acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // n)
                else:
                    pixel = (0, 0, 0, 0)
                row.append(pixel)
            out.append(row)
        return out


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pictures):
    """An icon file of 32-bit bitmap images (alpha, empty AND mask)."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(pictures)
    for rows in pictures:
        size = len(rows)
        mask_stride = ((size + 31) // 32) * 4
        bitmap = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        for row in reversed(rows):
            bitmap += bytes(c for (r, g, b, a) in row for c in (b, g, r, a))
        bitmap += b"\0" * (mask_stride * size)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(bitmap), offset)
        blobs += bitmap
        offset += len(bitmap)
    return header + entries + blobs


def service_logo():
    c = Canvas(65, 32, WHITE)
    c.rounded_rect(0, 0, 65, 32, 6, TEAL)
    c.wifi(11.5, 22.5, 9.5, WHITE)
    c.text(22, 7, "NUVELLA", WHITE)
    c.text(22, 18, "CONNECT", LIGHT_TEAL)
    return c.rows()


def operator_logo():
    c = Canvas(65, 32, WHITE)
    c.rounded_rect(0, 0, 65, 32, 6, ORANGE)
    # A mast with two waves.
    c.fill(lambda x, y: abs(x - 8.5) <= 1.0 and 9 <= y <= 26, WHITE)
    c.fill(lambda x, y: abs(x - 8.5) <= 4.5 and 25 <= y <= 27, WHITE)
    for radius in (3.5, 6.5):
        c.fill(lambda x, y, r=radius: r - 1.1 <= ((x - 8.5) ** 2 + (y - 10) ** 2) ** 0.5 <= r
               and abs(y - 10) < abs(x - 8.5) * 1.2, WHITE)
    c.text(17, 7, "NETWORK", WHITE)
    c.text(17, 18, "PARTNER", LIGHT_ORANGE)
    return c.rows()


def app_icon(size):
    c = Canvas(size, size)
    c.rounded_rect(0, 0, size, size, size * 0.2, TEAL)
    c.wifi(size / 2.0, size * 0.74, size * 0.42, WHITE)
    return c.rows()


def app_icon_svg(size):
    """The same icon as a vector picture, for the desktop's scalable size."""
    radius = size * 0.2
    cx, cy, outer = size / 2.0, size * 0.74, size * 0.42
    band = outer / 7.0
    half = 0.5 ** 0.5  # the arcs span 45 degrees each side of up

    def num(value):
        return ("%.3f" % value).rstrip("0").rstrip(".")

    def ring(inner, outer_r):
        return ("M{} {} A{r} {r} 0 0 1 {} {} L{} {} A{q} {q} 0 0 0 {} {} Z".format(
            num(cx - outer_r * half), num(cy - outer_r * half), num(cx + outer_r * half), num(cy - outer_r * half),
            num(cx + inner * half), num(cy - inner * half), num(cx - inner * half), num(cy - inner * half),
            r=num(outer_r), q=num(inner)))
    rings = " ".join(ring((n - 1) * band, n * band) for n in (3, 5, 7))
    colour = "#%02x%02x%02x"
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 {s} {s}">\n'
            '  <rect width="{s}" height="{s}" rx="{rx}" fill="{teal}"/>\n'
            '  <circle cx="{cx}" cy="{cy}" r="{dot}" fill="{white}"/>\n'
            '  <path d="{rings}" fill="{white}"/>\n'
            '</svg>\n').format(s=size, rx=num(radius), teal=colour % TEAL, white=colour % WHITE, cx=num(cx),
                                cy=num(cy), dot=num(band * 1.2), rings=rings).encode()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write(os.path.join(HERE, "service_logo.png"), png(service_logo()))
    write(os.path.join(HERE, "operator_logo.png"), png(operator_logo()))
    write(os.path.join(HERE, "app_icon.png"), png(app_icon(32)))
    os.makedirs(DESKTOP_ICONS, exist_ok=True)
    for size in (48, 128):
        write(os.path.join(DESKTOP_ICONS, "app_icon_%d.png" % size), png(app_icon(size)))
    write(os.path.join(DESKTOP_ICONS, "app_icon.svg"), app_icon_svg(32))
    os.makedirs(INSTALL, exist_ok=True)
    write(os.path.join(INSTALL, "main.ico"), ico([app_icon(16), app_icon(32), app_icon(48)]))
