#!/usr/bin/env python3
"""Draws the programs' pictures (icons and bitmaps) into resources/<program>/ as PNG files.

Standard library only. Every picture is built from a few shapes in one style: a dark UPS
cabinet with a light front panel and a yellow lightning bolt, and round status badges.
Run from anywhere: python3 resources/draw_artwork.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUPER = 4  # samples per pixel along each axis

CABINET = (55, 71, 79, 255)
PANEL = (236, 239, 241, 255)
BOLT = (255, 193, 7, 255)
OUTLINE = (38, 50, 56, 255)
GREEN = (46, 125, 50, 255)
RED = (198, 40, 40, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)  # paints a hole into the shapes below it
SCREEN = (144, 202, 249, 255)
BLUE = (25, 118, 210, 255)
GREY = (120, 144, 156, 255)
DARKGREY = (84, 110, 122, 255)
METAL = (176, 190, 197, 255)
ORANGE = (239, 108, 0, 255)
AMBER = (255, 160, 0, 255)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def segment(ax, ay, bx, by, width):
    half = width / 2

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def render(size, shapes):
    """shapes: (inside(x, y) in units of a 1.0 x 1.0 picture, rgba) painted in order."""
    return sample(size, size, size, shapes)


def render_box(width, height, shapes, supersample=SUPER):
    """shapes: (inside(x, y) in pixels of a width x height picture, y down, rgba) painted in order."""
    return sample(width, height, 1, shapes, supersample)


def sample(width, height, unit, shapes, supersample=SUPER):
    """Each pixel averages supersample x supersample samples; a shape's coordinates are pixels / unit."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(supersample):
                for sx in range(supersample):
                    x = (px + (sx + 0.5) / supersample) / unit
                    y = (py + (sy + 0.5) / supersample) / unit
                    colour = None
                    for inside, rgba in shapes:
                        if inside(x, y):
                            colour = rgba
                    if colour:
                        alpha = colour[3] / 255
                        r += colour[0] * alpha
                        g += colour[1] * alpha
                        b += colour[2] * alpha
                        a += alpha
            n = supersample * supersample
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def cabinet(x0=0.22, y0=0.08, x1=0.78, y1=0.94):
    """A UPS cabinet: dark body, light front panel, a yellow bolt and a small lamp."""
    w, h = x1 - x0, y1 - y0
    return [
        (rounded_rect(x0, y0, x1, y1, 0.08 * w / 0.56), OUTLINE),
        (rounded_rect(x0 + 0.02, y0 + 0.02, x1 - 0.02, y1 - 0.02, 0.06 * w / 0.56), CABINET),
        (rounded_rect(x0 + 0.08 * w / 0.56, y0 + 0.10 * h / 0.86, x1 - 0.08 * w / 0.56, y0 + 0.60 * h / 0.86,
                      0.03), PANEL),
        (polygon([(x0 + 0.31 * w, y0 + 0.16 * h), (x0 + 0.62 * w, y0 + 0.16 * h), (x0 + 0.47 * w, y0 + 0.38 * h),
                  (x0 + 0.66 * w, y0 + 0.38 * h), (x0 + 0.34 * w, y0 + 0.64 * h), (x0 + 0.44 * w, y0 + 0.44 * h),
                  (x0 + 0.28 * w, y0 + 0.44 * h)]), BOLT),
        (circle(x0 + 0.5 * w, y0 + 0.80 * h, 0.045 * w / 0.56), (129, 199, 132, 255)),
    ]


def badge_ok():
    return [(circle(0.74, 0.76, 0.22), WHITE), (circle(0.74, 0.76, 0.19), GREEN),
            (segment(0.64, 0.77, 0.71, 0.84, 0.06), WHITE), (segment(0.71, 0.84, 0.85, 0.68, 0.06), WHITE)]


def badge_lost():
    return [(circle(0.74, 0.76, 0.22), WHITE), (circle(0.74, 0.76, 0.19), RED),
            (segment(0.66, 0.68, 0.82, 0.84, 0.06), WHITE), (segment(0.82, 0.68, 0.66, 0.84, 0.06), WHITE)]


def lamp(rgba):
    """A round lamp with a dark rim and a small highlight, for the client's list rows."""
    return [(circle(0.5, 0.5, 0.47), OUTLINE), (circle(0.5, 0.5, 0.38), rgba),
            (circle(0.37, 0.35, 0.09), (255, 255, 255, 140))]


def check_mark():
    return [(segment(0.15, 0.52, 0.40, 0.80, 0.16), GREEN), (segment(0.40, 0.80, 0.88, 0.20, 0.16), GREEN)]


def badge_minus():
    return [(circle(0.74, 0.76, 0.22), WHITE), (circle(0.74, 0.76, 0.19), DARKGREY),
            (segment(0.64, 0.76, 0.84, 0.76, 0.07), WHITE)]


def placed(shapes, dx, size):
    """Unit-square shapes drawn into a size x size box whose left edge is dx pixels in."""
    return [(lambda x, y, f=inside: f((x - dx) / size, y / size), rgba) for inside, rgba in shapes]


def monitor():
    """A computer screen on its stand."""
    return [
        (rounded_rect(0.04, 0.12, 0.68, 0.62, 0.05), OUTLINE),
        (rounded_rect(0.09, 0.17, 0.63, 0.56, 0.02), SCREEN),
        (polygon([(0.30, 0.62), (0.42, 0.62), (0.46, 0.74), (0.26, 0.74)]), OUTLINE),
        (rounded_rect(0.16, 0.73, 0.56, 0.80, 0.02), OUTLINE),
    ]


def person(colour):
    """Head and shoulders."""
    return [
        (circle(0.38, 0.30, 0.16), colour),
        (lambda x, y: y <= 0.88 and (x - 0.38) ** 2 + (y - 0.92) ** 2 <= 0.33 ** 2, colour),
    ]


def battery_on_duty():
    """A battery lying on its side, in use: orange, with a white bolt."""
    return [
        (rounded_rect(0.04, 0.28, 0.84, 0.74, 0.06), OUTLINE),
        (rounded_rect(0.84, 0.40, 0.94, 0.62, 0.02), OUTLINE),
        (rounded_rect(0.08, 0.32, 0.80, 0.70, 0.04), ORANGE),
        (polygon([(0.46, 0.35), (0.30, 0.53), (0.42, 0.53), (0.36, 0.67), (0.58, 0.46), (0.46, 0.46),
                  (0.54, 0.35)]), WHITE),
    ]


def mains_plug():
    """A mains plug with its cable, green while the utility power feeds the UPS."""
    return [
        (rounded_rect(0.36, 0.06, 0.44, 0.34, 0.02), METAL),
        (rounded_rect(0.56, 0.06, 0.64, 0.34, 0.02), METAL),
        (rounded_rect(0.24, 0.28, 0.76, 0.62, 0.08), OUTLINE),
        (rounded_rect(0.28, 0.32, 0.72, 0.58, 0.06), GREEN),
        (polygon([(0.38, 0.62), (0.62, 0.62), (0.56, 0.76), (0.44, 0.76)]), OUTLINE),
        (segment(0.50, 0.76, 0.50, 0.97, 0.08), OUTLINE),
    ]


def battery_gauge(bars, colour):
    """An upright battery with four cells, `bars` of them filled in `colour` from the bottom."""
    shapes = [
        (rounded_rect(0.40, 0.04, 0.60, 0.14, 0.02), OUTLINE),
        (rounded_rect(0.26, 0.10, 0.74, 0.96, 0.05), OUTLINE),
        (rounded_rect(0.31, 0.15, 0.69, 0.91, 0.03), PANEL),
    ]
    for i in range(bars):
        bottom = 0.88 - i * 0.18
        shapes.append((rounded_rect(0.34, bottom - 0.15, 0.66, bottom, 0.02), colour))
    return shapes


def warning():
    """A warning triangle with an exclamation mark."""
    return [
        (polygon([(0.50, 0.06), (0.97, 0.90), (0.03, 0.90)]), OUTLINE),
        (polygon([(0.50, 0.15), (0.89, 0.85), (0.11, 0.85)]), BOLT),
        (segment(0.50, 0.38, 0.50, 0.62, 0.10), OUTLINE),
        (circle(0.50, 0.74, 0.055), OUTLINE),
    ]


def power_off():
    """The power symbol in red: a shutdown is on its way."""
    return [
        (circle(0.50, 0.55, 0.40), RED),
        (circle(0.50, 0.55, 0.27), CLEAR),
        (polygon([(0.50, 0.55), (0.26, 0.0), (0.74, 0.0)]), CLEAR),
        (segment(0.50, 0.10, 0.50, 0.50, 0.13), RED),
    ]


def text_page():
    """A sheet of text with a folded corner and a small bolt: the readme viewer."""
    return [
        (polygon([(0.18, 0.06), (0.64, 0.06), (0.82, 0.24), (0.82, 0.94), (0.18, 0.94)]), OUTLINE),
        (polygon([(0.21, 0.09), (0.62, 0.09), (0.79, 0.26), (0.79, 0.91), (0.21, 0.91)]), PANEL),
        (polygon([(0.62, 0.09), (0.62, 0.26), (0.79, 0.26)]), METAL),
        (segment(0.29, 0.36, 0.71, 0.36, 0.035), GREY),
        (segment(0.29, 0.48, 0.71, 0.48, 0.035), GREY),
        (segment(0.29, 0.60, 0.56, 0.60, 0.035), GREY),
        (polygon([(0.58, 0.58), (0.74, 0.58), (0.66, 0.70), (0.76, 0.70), (0.60, 0.88), (0.65, 0.75),
                  (0.55, 0.75)]), BOLT),
    ]


def status_icons(folder):
    """The client's status bar icons: 37 x 32 (the shutdown icon 32 x 32), by bitmap id."""
    icons = {
        5002: monitor() + badge_lost(),                          # server communication lost
        5001: person(GREY) + badge_minus(),                      # logged out
        5000: person(BLUE) + badge_ok(),                         # logged in
        5003: cabinet(0.10, 0.06, 0.62, 0.90) + badge_lost(),    # UPS communication lost
        5004: battery_on_duty(),                                 # on battery
        5005: mains_plug(),                                      # on utility power
        5006: battery_gauge(4, GREEN),                           # battery 76-100 or OK
        5007: battery_gauge(3, GREEN),                           # 51-75
        5008: battery_gauge(2, AMBER),                           # 26-50
        5009: battery_gauge(1, RED),                             # 0-25 or low
        5010: warning(),                                         # new alarms
    }
    for number, shapes in icons.items():
        write_png(os.path.join(folder, "bitmaps", "%d.png" % number), render_box(37, 32, placed(shapes, 2.5, 32)))
    write_png(os.path.join(folder, "bitmaps", "5011.png"), render_box(32, 32, placed(power_off(), 0, 32)))


def boxed(shapes, x0, y0, size):
    """Unit-square shapes placed into a size x size box at (x0, y0) of a pixel picture."""
    return [((lambda inside: lambda x, y: inside((x - x0) / size, (y - y0) / size))(inside), rgba)
            for inside, rgba in shapes]


def install_picture(width, height):
    """The installer's pictures: a UPS cabinet on a blue field inside a white frame."""
    size = min(width, height) * 0.8
    return [
        (rounded_rect(0, 0, width, height, min(width, height) * 0.06), WHITE),
        (rounded_rect(width * 0.03, height * 0.03, width * 0.97, height * 0.97, min(width, height) * 0.05), BLUE),
    ] + boxed(cabinet(), (width - size) / 2, (height - size) / 2, size)


def install_pictures(folder):
    write_png(os.path.join(folder, "icons", "install.png"), render(48, cabinet()))
    for number, (width, height) in {201: (600, 393), 206: (120, 120), 207: (160, 240), 208: (100, 150)}.items():
        write_png(os.path.join(folder, "bitmaps", "%d.png" % number), render_box(width, height,
                                                                                install_picture(width, height)))


def gear(cx, cy, r):
    """A cog wheel: a ring with eight teeth around a hole."""
    shapes = [(circle(cx, cy, r), OUTLINE)]
    for i in range(8):
        a = i * math.pi / 4
        shapes.append((segment(cx + math.cos(a) * r * 0.8, cy + math.sin(a) * r * 0.8,
                               cx + math.cos(a) * r * 1.25, cy + math.sin(a) * r * 1.25, r * 0.45), OUTLINE))
    shapes.append((circle(cx, cy, r * 0.82), METAL))
    shapes.append((circle(cx, cy, r * 0.38), CLEAR))
    return shapes


def cross(rgba):
    return [(circle(0.5, 0.5, 0.44), rgba), (segment(0.32, 0.32, 0.68, 0.68, 0.12), WHITE),
            (segment(0.68, 0.32, 0.32, 0.68, 0.12), WHITE)]


def key():
    """A key lying across the picture: the password."""
    return [(circle(0.30, 0.50, 0.20), AMBER), (circle(0.30, 0.50, 0.08), CLEAR),
            (segment(0.45, 0.50, 0.92, 0.50, 0.10), AMBER), (segment(0.80, 0.50, 0.80, 0.66, 0.09), AMBER),
            (segment(0.90, 0.50, 0.90, 0.62, 0.09), AMBER)]


def setup_pictures(folder):
    """The setup program's icon (a cabinet with a cog) and its buttons' icons, 2001 to 2005."""
    write_png(os.path.join(folder, "icons", "svconfig.png"),
              render(48, cabinet(0.10, 0.06, 0.62, 0.90) + gear(0.74, 0.74, 0.16)))
    write_png(os.path.join(folder, "icons", "2001.png"), render(20, check_mark()))
    write_png(os.path.join(folder, "icons", "2002.png"), render(20, cross(RED)))
    write_png(os.path.join(folder, "icons", "2003.png"), render(20, key()))
    write_png(os.path.join(folder, "icons", "2004.png"),
              render(20, person(BLUE) + [(segment(0.66, 0.78, 0.96, 0.78, 0.10), GREEN),
                                         (segment(0.81, 0.63, 0.81, 0.93, 0.10), GREEN)]))
    write_png(os.path.join(folder, "icons", "2005.png"),
              render(20, person(GREY) + [(segment(0.66, 0.78, 0.96, 0.78, 0.10), RED)]))


def client_main_pictures(folder):
    """The client's main window icon (103) and its splash picture (537), the cabinet on a blue field."""
    write_png(os.path.join(folder, "icons", "gward.png"), render(48, cabinet()))
    write_png(os.path.join(folder, "bitmaps", "537.png"), render_box(320, 200, install_picture(320, 200)))


def threshold_layout(bands):
    """A meter's bar split into coloured zones, listed from the bottom, on a light panel (36 x 80)."""
    width, height = 36, 80
    shapes = [(rounded_rect(0, 0, width, height, 4), PANEL), (rounded_rect(10, 4, 26, 76, 3), OUTLINE)]
    step = 70.0 / len(bands)
    for i, colour in enumerate(bands):
        bottom = 75 - i * step
        shapes.append((rounded_rect(12, bottom - step + 1, 24, bottom, 1), colour))
    return shapes


def threshold_pictures(folder):
    """The threshold dialog's four zone layouts, bitmaps 5012 to 5015."""
    layouts = {5012: [GREEN], 5013: [GREEN, AMBER, RED], 5014: [RED, AMBER, GREEN],
               5015: [RED, AMBER, GREEN, AMBER, RED]}
    for number, bands in layouts.items():
        write_png(os.path.join(folder, "bitmaps", "%d.png" % number), render_box(36, 80, threshold_layout(bands)))


def arrow(x, y, direction, size, colour):
    """A filled arrow head pointing right, left, down or up, its tip at (x, y) pixels."""
    h = size / 2
    tips = {
        "right": [(x, y), (x - size, y - h), (x - size, y + h)],
        "left": [(x, y), (x + size, y - h), (x + size, y + h)],
        "down": [(x, y), (x - h, y - size), (x + h, y - size)],
        "up": [(x, y), (x - h, y + size), (x + h, y + size)],
    }
    return [(polygon(tips[direction]), colour)]


def power_path(on_battery):
    """The power path of a contact-closure UPS, 580 x 290: the wall outlet on the left, the UPS in
    the middle with its battery below, the computer on the right. On utility power the outlet is lit
    and the current (green) runs from it through the UPS to the computer and down to the charger and
    the battery; on battery the outlet is dark and the current (orange) runs up from the battery
    through the inverter to the computer."""
    flow = ORANGE if on_battery else GREEN
    idle = (189, 189, 189, 255)
    outlet = GREY if on_battery else BOLT
    mains = idle if on_battery else flow
    shapes = [
        (rounded_rect(0, 0, 580, 290, 18), WHITE),
        (rounded_rect(4, 4, 576, 286, 15), (245, 247, 248, 255)),
        # The wall outlet: a plate with two slots and an earth hole.
        (rounded_rect(34, 92, 118, 188, 12), OUTLINE),
        (rounded_rect(40, 98, 112, 182, 9), outlet),
        (rounded_rect(58, 118, 66, 146, 3), OUTLINE),
        (rounded_rect(86, 118, 94, 146, 3), OUTLINE),
        (circle(76, 164, 6), OUTLINE),
        # Mains cable into the UPS.
        (segment(118, 140, 206, 140, 8), mains),
        # UPS to computer, powered either way.
        (segment(296, 140, 404, 140, 8), flow),
        # Between the UPS and its battery: the charger (down) or the inverter (up).
        (segment(251, 188, 251, 214, 8), flow),
    ]
    if not on_battery:
        shapes += arrow(176, 140, "right", 22, OUTLINE) + arrow(251, 212, "down", 16, OUTLINE)
    else:
        shapes += arrow(251, 188, "up", 16, OUTLINE)
        # A dark outlet: a red cross over the dead mains cable.
        shapes += [(segment(150, 126, 174, 154, 6), RED), (segment(174, 126, 150, 154, 6), RED)]
    shapes += arrow(374, 140, "right", 22, OUTLINE)
    shapes += boxed(cabinet(), 196, 60, 110)
    shapes += boxed(battery_on_duty() if on_battery else [
        (rounded_rect(0.04, 0.28, 0.84, 0.74, 0.06), OUTLINE),
        (rounded_rect(0.84, 0.40, 0.94, 0.62, 0.02), OUTLINE),
        (rounded_rect(0.08, 0.32, 0.80, 0.70, 0.04), GREEN),
    ], 206, 188, 96)
    shapes += boxed(monitor(), 414, 64, 150)
    return shapes


def power_pictures(folder):
    """The client's picture page: 181 on battery, 182 on utility power (580 x 290)."""
    for number, on_battery in {181: True, 182: False}.items():
        write_png(os.path.join(folder, "bitmaps", "%d.png" % number), render_box(580, 290, power_path(on_battery), 2))


def calendar_day_picture(bits):
    """An Event Calendar day picture (16 x 16): a light tile with a dot for each category in
    `bits` (1 Information, 2 Critical, 4 Power, 8 Threshold), each always in its own corner."""
    corners = {2: ((4.5, 4.5), RED), 4: ((11.5, 4.5), (253, 216, 53, 255)),
               8: ((4.5, 11.5), (30, 136, 229, 255)), 1: ((11.5, 11.5), (20, 20, 20, 255))}
    shapes = [(rounded_rect(0, 0, 16, 16, 3), OUTLINE), (rounded_rect(1, 1, 15, 15, 2.5), PANEL)]
    for bit, ((cx, cy), colour) in corners.items():
        if bits & bit:
            shapes += [(circle(cx, cy, 3.4), OUTLINE), (circle(cx, cy, 2.6), colour)]
    return shapes


def calendar_pictures(folder):
    """The Event Calendar's day pictures by the categories they show: bitmaps 153, 112, 135, 114,
    146, 140, 142, 156, 132, 136, 138, 148, 149, 144, 151 for category bits 1 to 15."""
    numbers = [153, 112, 135, 114, 146, 140, 142, 156, 132, 136, 138, 148, 149, 144, 151]
    for bits, number in enumerate(numbers, start=1):
        write_png(os.path.join(folder, "bitmaps", "%d.png" % number), render_box(16, 16, calendar_day_picture(bits)))
def schedule_pictures(folder):
    """The schedule calendar's day marks (12 pixels high): 160 an operating-system shutdown (the
    power symbol), 158 a UPS action (the cabinet), 162 both side by side."""
    write_png(os.path.join(folder, "bitmaps", "160.png"), render(12, power_off()))
    write_png(os.path.join(folder, "bitmaps", "158.png"), render(12, cabinet()))
    write_png(os.path.join(folder, "bitmaps", "162.png"),
              render_box(26, 12, placed(power_off(), 0, 12) + placed(cabinet(), 14, 12)))


def main():
    client = os.path.join(HERE, "gward")
    # The container's lamps by event category, the check mark and the blank picture (11 x 11).
    lamps = {116: RED, 120: (253, 216, 53, 255), 118: GREEN, 125: (30, 136, 229, 255), 164: (20, 20, 20, 255),
             128: (158, 158, 158, 255)}
    for number, rgba in lamps.items():
        write_png(os.path.join(client, "bitmaps", "%d.png" % number), render(11, lamp(rgba)))
    write_png(os.path.join(client, "bitmaps", "166.png"), render(11, check_mark()))
    write_png(os.path.join(client, "bitmaps", "174.png"), render(11, []))
    status_icons(client)
    client_main_pictures(client)
    threshold_pictures(client)
    power_pictures(client)
    calendar_pictures(client)
    schedule_pictures(client)

    server = os.path.join(HERE, "gwserver")
    write_png(os.path.join(server, "icons", "gwserver.png"), render(48, cabinet()))
    write_png(os.path.join(server, "icons", "600.png"), render(48, cabinet(0.10, 0.06, 0.62, 0.90) + badge_ok()))
    write_png(os.path.join(server, "icons", "601.png"), render(48, cabinet(0.10, 0.06, 0.62, 0.90) + badge_lost()))
    write_png(os.path.join(server, "bitmaps", "150.png"), render(64, cabinet()))

    install_pictures(os.path.join(HERE, "install"))
    setup_pictures(os.path.join(HERE, "svconfig"))
    viewer = os.path.join(HERE, "vledit")
    write_png(os.path.join(viewer, "icons", "vledit.png"), render(48, text_page()))


if __name__ == "__main__":
    main()
