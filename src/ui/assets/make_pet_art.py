#!/usr/bin/env python3
"""Writes the pet's sprite sheet and the brand mark as SVG (run once; the output is committed).

The sheet is 8 columns by 9 rows of 192x208 cells: idle in row 0 (6 frames), waving in row 3
(4 frames), jumping in row 4 (5 frames), reviewing in row 8 (6 frames); other cells stay empty.
"""
import math
import pathlib

CELL_W, CELL_H = 192, 208
ROSE, ROSE_SOFT, CLAY, INK, MINT = "#e95782", "#ffaadd", "#c93f70", "#070809", "#287f7c"


def body(dx=0.0, dy=0.0, sx=1.0, sy=1.0, blink=False, look=0.0, arm=None, card=False, sparkle=False):
    cx, base = 96 + dx, 178 + dy
    rx, ry = 60 * sx, 58 * sy
    cy = base - ry - 6
    parts = [f'<ellipse cx="{cx:.1f}" cy="{base + 4 - dy:.1f}" rx="{44 * sx:.1f}" ry="7" fill="{INK}" opacity="0.10"/>']
    # feet
    for fx in (-26, 26):
        parts.append(f'<ellipse cx="{cx + fx * sx:.1f}" cy="{base - 4:.1f}" rx="15" ry="9" fill="{CLAY}"/>')
    # leaf tuft
    parts.append(f'<path d="M{cx:.1f},{cy - ry + 6:.1f} C{cx - 4:.1f},{cy - ry - 22:.1f} {cx - 26:.1f},{cy - ry - 20:.1f} {cx - 22:.1f},{cy - ry - 6:.1f} C{cx - 16:.1f},{cy - ry + 4:.1f} {cx - 6:.1f},{cy - ry + 6:.1f} {cx:.1f},{cy - ry + 6:.1f} Z" fill="{MINT}"/>')
    parts.append(f'<path d="M{cx:.1f},{cy - ry + 6:.1f} C{cx + 6:.1f},{cy - ry - 16:.1f} {cx + 24:.1f},{cy - ry - 16:.1f} {cx + 20:.1f},{cy - ry - 2:.1f} C{cx + 14:.1f},{cy - ry + 6:.1f} {cx + 6:.1f},{cy - ry + 6:.1f} {cx:.1f},{cy - ry + 6:.1f} Z" fill="{MINT}" opacity="0.8"/>')
    # body
    parts.append(f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="url(#skin)"/>')
    parts.append(f'<ellipse cx="{cx - rx * 0.35:.1f}" cy="{cy - ry * 0.45:.1f}" rx="{rx * 0.28:.1f}" ry="{ry * 0.18:.1f}" fill="#ffffff" opacity="0.45"/>')
    # arms
    left = f'<ellipse cx="{cx - rx + 2:.1f}" cy="{cy + 10:.1f}" rx="10" ry="17" fill="{CLAY}" transform="rotate(18 {cx - rx + 2:.1f} {cy + 10:.1f})"/>'
    parts.append(left)
    if arm is None:
        parts.append(f'<ellipse cx="{cx + rx - 2:.1f}" cy="{cy + 10:.1f}" rx="10" ry="17" fill="{CLAY}" transform="rotate(-18 {cx + rx - 2:.1f} {cy + 10:.1f})"/>')
    else:
        ax, ay = cx + rx - 4, cy - 6
        parts.append(f'<ellipse cx="{ax:.1f}" cy="{ay - 16:.1f}" rx="10" ry="19" fill="{CLAY}" transform="rotate({arm} {ax:.1f} {ay:.1f})"/>')
    # face
    ey = cy - 6
    for ex in (-20, 20):
        x = cx + ex + look
        if blink:
            parts.append(f'<path d="M{x - 8:.1f},{ey:.1f} Q{x:.1f},{ey + 5:.1f} {x + 8:.1f},{ey:.1f}" stroke="{INK}" stroke-width="4" fill="none" stroke-linecap="round"/>')
        else:
            parts.append(f'<ellipse cx="{x:.1f}" cy="{ey:.1f}" rx="7.5" ry="10" fill="{INK}"/>')
            parts.append(f'<circle cx="{x + 2.5:.1f}" cy="{ey - 4:.1f}" r="2.6" fill="#ffffff"/>')
    for ex in (-36, 36):
        parts.append(f'<ellipse cx="{cx + ex:.1f}" cy="{ey + 16:.1f}" rx="9" ry="5.5" fill="{ROSE_SOFT}" opacity="0.9"/>')
    parts.append(f'<path d="M{cx - 8 + look:.1f},{ey + 18:.1f} Q{cx + look:.1f},{ey + 26:.1f} {cx + 8 + look:.1f},{ey + 18:.1f}" stroke="{INK}" stroke-width="3.5" fill="none" stroke-linecap="round"/>')
    if card:
        parts.append(f'<g transform="rotate(-8 {cx:.1f} {cy + 30:.1f})"><rect x="{cx - 30:.1f}" y="{cy + 14:.1f}" width="60" height="40" rx="7" fill="#ffffff" stroke="{CLAY}" stroke-width="2.5"/>'
                     f'<rect x="{cx - 20:.1f}" y="{cy + 24:.1f}" width="40" height="4" rx="2" fill="{ROSE}"/>'
                     f'<rect x="{cx - 20:.1f}" y="{cy + 33:.1f}" width="30" height="4" rx="2" fill="{ROSE_SOFT}"/>'
                     f'<rect x="{cx - 20:.1f}" y="{cy + 42:.1f}" width="34" height="4" rx="2" fill="{ROSE_SOFT}"/></g>')
    if sparkle:
        sx0, sy0 = cx + 58, cy - ry + 4
        parts.append(f'<path d="M{sx0:.1f},{sy0 - 10:.1f} L{sx0 + 3:.1f},{sy0 - 3:.1f} L{sx0 + 10:.1f},{sy0:.1f} L{sx0 + 3:.1f},{sy0 + 3:.1f} L{sx0:.1f},{sy0 + 10:.1f} L{sx0 - 3:.1f},{sy0 + 3:.1f} L{sx0 - 10:.1f},{sy0:.1f} L{sx0 - 3:.1f},{sy0 - 3:.1f} Z" fill="#b47b2b"/>')
    return "".join(parts)


def frames():
    bob = [0, -2, -4, -5, -3, -1]
    for column in range(6):
        yield 0, column, body(dy=bob[column], blink=(column == 3))
    for column, angle in enumerate([-35, 5, -35, 5]):
        yield 3, column, body(dy=-2, arm=angle)
    hops = [(0, 1.08, 0.9), (-16, 0.96, 1.05), (-34, 0.98, 1.02), (-16, 0.96, 1.05), (0, 1.1, 0.88)]
    for column, (dy, sx, sy) in enumerate(hops):
        yield 4, column, body(dy=dy, sx=sx, sy=sy, blink=(column == 2))
    looks = [-4, -2, 0, 2, 4, 0]
    for column in range(6):
        yield 8, column, body(dy=-1 * (column % 2), look=looks[column], card=True, sparkle=(column in (1, 4)))


def sheet():
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{CELL_W * 8}" height="{CELL_H * 9}" viewBox="0 0 {CELL_W * 8} {CELL_H * 9}">',
           f'<defs><radialGradient id="skin" cx="0.4" cy="0.35" r="0.75"><stop offset="0" stop-color="{ROSE_SOFT}"/>'
           f'<stop offset="0.55" stop-color="{ROSE}"/><stop offset="1" stop-color="{CLAY}"/></radialGradient></defs>']
    for row, column, art in frames():
        out.append(f'<g transform="translate({column * CELL_W} {row * CELL_H})">{art}</g>')
    out.append("</svg>\n")
    return "\n".join(out)


def brand_mark():
    heart = "M64,100 C30,78 18,60 18,44 C18,30 29,20 42,20 C52,20 60,26 64,34 C68,26 76,20 86,20 C99,20 110,30 110,44 C110,60 98,78 64,100 Z"
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
            f'<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="{ROSE_SOFT}"/>'
            f'<stop offset="0.6" stop-color="{ROSE}"/><stop offset="1" stop-color="{CLAY}"/></linearGradient></defs>'
            '<rect width="128" height="128" rx="30" fill="url(#g)"/>'
            f'<path d="{heart}" fill="#ffffff" opacity="0.95"/>'
            f'<circle cx="52" cy="52" r="5" fill="{INK}"/><circle cx="76" cy="52" r="5" fill="{INK}"/>'
            f'<path d="M56,66 Q64,73 72,66" stroke="{INK}" stroke-width="4" fill="none" stroke-linecap="round"/>'
            f'<rect x="26" y="110" width="8" height="4" rx="2" fill="#ffffff"/><rect x="38" y="110" width="18" height="4" rx="2" fill="#ffffff" opacity="0.8"/>'
            f'<rect x="60" y="110" width="8" height="4" rx="2" fill="#ffffff" opacity="0.7"/><rect x="72" y="110" width="14" height="4" rx="2" fill="#ffffff" opacity="0.8"/>'
            f'<rect x="90" y="110" width="8" height="4" rx="2" fill="{MINT}"/></svg>\n')


if __name__ == "__main__":
    here = pathlib.Path(__file__).parent
    (here / "TolvaPetSpritesheet.svg").write_text(sheet())
    (here / "TolvaBrandMark.svg").write_text(brand_mark())
