#!/usr/bin/python3
"""Writes the 21 frames of the credits animation as SVG files next to this
script: the mouse hopping and dancing under a turning sunburst, music notes
rising beside it. The loop lasts 21 frames (0.84 s at 25 frames per second);
every moving part is a periodic function of the phase p = frame / 21, so the
last frame flows into the first. Outside the rounded picture the frame is
transparent, which the renderer turns into pure red."""
import math
import os

FRAMES = 21
WIDTH, HEIGHT = 370, 303          # pixels
PICTURE = (5, 5, 360, 293, 42)    # x, y, w, h, corner radius of the picture, pixels
CENTRE_X = 185                    # the mouse's axis, pixels
GROUND_Y = 262                    # where the feet stand, pixels
HOP_HEIGHT = 24                   # pixels at the top of the hop
RAYS = 12                         # sunburst rays; one ray pair turns by per loop
NOTES = 3                         # music notes rising at once

HERE = os.path.dirname(os.path.abspath(__file__))

STYLE = """  <style>
    .ol { fill: none; stroke: #2a2230; stroke-width: 3; stroke-linejoin: round; stroke-linecap: round }
    .fur { fill: #9ca3ad }
    .fur-shade { fill: #7c838e }
    .belly { fill: #d6d9de }
    .pink { fill: #f3a3b5 }
    .cheek { fill: #f3a3b5; opacity: 0.55 }
    .eye { fill: #2a2230 }
    .hi { fill: #ffffff }
  </style>"""

# The mouse's front head, drawn around its centre (0, 0); strokes are set for
# the small scale it is drawn at here.
HEAD = """<g id="mouse-head">
      <g id="mouse-ear-left">
        <circle class="fur-shade" cx="-92" cy="-78" r="70"/>
        <circle class="fur" cx="-98" cy="-84" r="64" clip-path="url(#mouse-ear-left-clip)"/>
        <ellipse class="pink" cx="-86" cy="-72" rx="44" ry="46"/>
        <circle cx="-92" cy="-78" r="70" fill="none" stroke="#2a2230" stroke-width="7.5"/>
      </g>
      <g id="mouse-ear-right">
        <circle class="fur-shade" cx="92" cy="-78" r="70"/>
        <circle class="fur" cx="86" cy="-84" r="64" clip-path="url(#mouse-ear-right-clip)"/>
        <ellipse class="pink" cx="86" cy="-72" rx="44" ry="46"/>
        <circle cx="92" cy="-78" r="70" fill="none" stroke="#2a2230" stroke-width="7.5"/>
      </g>
      <ellipse class="fur-shade" cx="0" cy="8" rx="108" ry="98"/>
      <ellipse class="fur" cx="-10" cy="-2" rx="104" ry="94" clip-path="url(#mouse-head-clip)"/>
      <ellipse class="belly" cx="0" cy="56" rx="64" ry="44"/>
      <ellipse class="cheek" cx="-64" cy="38" rx="15" ry="9"/>
      <ellipse class="cheek" cx="64" cy="38" rx="15" ry="9"/>
      <ellipse class="eye" cx="-38" cy="-6" rx="13" ry="19"/>
      <ellipse class="eye" cx="38" cy="-6" rx="13" ry="19"/>
      <circle class="hi" cx="-34" cy="-13" r="5"/>
      <circle class="hi" cx="42" cy="-13" r="5"/>
      <path d="M-22 60 Q0 84 22 60 Z" fill="#a8322a" stroke="#2a2230" stroke-width="5" stroke-linejoin="round"/>
      <ellipse class="pink" cx="0" cy="30" rx="17" ry="12"/>
      <ellipse cx="0" cy="30" rx="17" ry="12" fill="none" stroke="#2a2230" stroke-width="5"/>
      <ellipse class="hi" cx="-5" cy="26" rx="5" ry="3"/>
      <path d="M-36 44 L-124 26 M-36 52 L-128 54 M-36 60 L-120 82 M36 44 L124 26 M36 52 L128 54 M36 60 L120 82"
            fill="none" stroke="#2a2230" stroke-width="3.5" stroke-linecap="round"/>
      <ellipse cx="0" cy="8" rx="108" ry="98" fill="none" stroke="#2a2230" stroke-width="7.5"/>
    </g>"""


def f(v):
    """A coordinate written with one decimal, so the output is the same on every run."""
    return f"{v:.1f}"


def sunburst(p):
    x, y, w, h, r = PICTURE
    cx, cy, reach = CENTRE_X, 150, 400
    turn = p * 2 * (360 / RAYS)
    rays = []
    for k in range(RAYS):
        a0 = math.radians(turn + k * 360 / RAYS)
        a1 = a0 + math.radians(360 / RAYS / 2)
        rays.append(f"M {cx} {cy} L {f(cx + reach * math.cos(a0))} {f(cy + reach * math.sin(a0))} "
                    f"L {f(cx + reach * math.cos(a1))} {f(cy + reach * math.sin(a1))} Z")
    return (f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#0067cb"/>\n'
            f'  <path d="{" ".join(rays)}" fill="#1f7fdc"/>\n'
            f'  <circle cx="{cx}" cy="{cy}" r="70" fill="#3a8fe2" opacity="0.6"/>')


def ground(p, hop):
    shadow = 1 - hop / HOP_HEIGHT * 0.45
    return (f'  <ellipse cx="{CENTRE_X}" cy="330" rx="260" ry="78" fill="#3f8f35"/>\n'
            f'  <ellipse cx="{CENTRE_X - 10}" cy="326" rx="250" ry="72" fill="#6cc04a"/>\n'
            f'  <ellipse cx="{CENTRE_X}" cy="330" rx="260" ry="78" class="ol"/>\n'
            f'  <ellipse cx="{CENTRE_X}" cy="{GROUND_Y + 2}" rx="{f(46 * shadow)}" ry="{f(8 * shadow)}" '
            f'fill="#3f8f35"/>')


def note(p, k):
    q = (p + k / NOTES) % 1.0
    side = -1 if k % 2 == 0 else 1
    x = CENTRE_X + side * (112 + 8 * k) + 10 * math.sin(2 * math.pi * q)
    y = 230 - 170 * q
    opacity = math.sin(math.pi * q)
    return (f'  <g transform="translate({f(x)} {f(y)}) rotate({f(12 * math.sin(2 * math.pi * q))})" '
            f'opacity="{opacity:.2f}">\n'
            f'    <path d="M 6 0 L 6 -30 Q 16 -24 20 -14" fill="none" stroke="#2a2230" stroke-width="6" '
            f'stroke-linecap="round" stroke-linejoin="round"/>\n'
            f'    <path d="M 6 0 L 6 -30 Q 16 -24 20 -14" fill="none" stroke="#ffffff" stroke-width="2.5" '
            f'stroke-linecap="round" stroke-linejoin="round"/>\n'
            f'    <ellipse cx="0" cy="0" rx="8" ry="6" transform="rotate(-20)" fill="#ffffff" stroke="#2a2230" '
            f'stroke-width="2.5"/>\n  </g>')


def arm(shoulder_x, shoulder_y, angle_deg, side):
    """A thin arm from the shoulder, angle measured from straight down, outwards."""
    a = math.radians(angle_deg)
    length = 40
    ex = shoulder_x + side * length * math.sin(a)
    ey = shoulder_y + length * math.cos(a)
    mx = shoulder_x + side * length * 0.5 * math.sin(a) + side * 4
    my = shoulder_y + length * 0.5 * math.cos(a)
    d = f"M {f(shoulder_x)} {f(shoulder_y)} Q {f(mx)} {f(my)} {f(ex)} {f(ey)}"
    return (f'  <path d="{d}" fill="none" stroke="#2a2230" stroke-width="14" stroke-linecap="round"/>\n'
            f'  <path d="{d}" fill="none" stroke="#9ca3ad" stroke-width="8" stroke-linecap="round"/>\n'
            f'  <circle cx="{f(ex)}" cy="{f(ey)}" r="8" class="pink"/>\n'
            f'  <circle cx="{f(ex)}" cy="{f(ey)}" r="8" class="ol" style="stroke-width:2.5"/>')


def mouse(p):
    hop = HOP_HEIGHT * math.sin(math.pi * p)
    squash = (1 - math.sin(math.pi * p)) ** 4        # 1 on the ground, 0 in the air
    swing = math.sin(2 * math.pi * p)
    base = GROUND_Y - hop
    body_h = 50 * (1 - 0.12 * squash)
    body_w = 40 * (1 + 0.08 * squash)
    body_cy = base - 14 - body_h
    parts = []
    # tail behind, swaying
    tail_tip_x = CENTRE_X + 70 + 14 * swing
    tail = (f"M {CENTRE_X + 20} {f(base - 22)} C {CENTRE_X + 60} {f(base - 10)} "
            f"{f(tail_tip_x + 20)} {f(base - 40)} {f(tail_tip_x)} {f(base - 70 - 6 * swing)} "
            f"C {f(tail_tip_x - 12)} {f(base - 88)} {f(tail_tip_x - 30)} {f(base - 74)} "
            f"{f(tail_tip_x - 20)} {f(base - 64)}")
    parts.append(f'  <path d="{tail}" fill="none" stroke="#2a2230" stroke-width="9" stroke-linecap="round"/>')
    parts.append(f'  <path d="{tail}" fill="none" stroke="#f3a3b5" stroke-width="4" stroke-linecap="round"/>')
    # feet
    for side in (-1, 1):
        fx = CENTRE_X + side * (20 + 4 * squash)
        parts.append(f'  <ellipse cx="{f(fx + side * 6)}" cy="{f(base - 5)}" rx="16" ry="8" class="pink"/>')
        parts.append(f'  <ellipse cx="{f(fx + side * 6)}" cy="{f(base - 5)}" rx="16" ry="8" class="ol"/>')
    # body
    parts.append(f'  <ellipse cx="{CENTRE_X}" cy="{f(body_cy)}" rx="{f(body_w)}" ry="{f(body_h)}" class="fur-shade"/>')
    parts.append(f'  <ellipse cx="{CENTRE_X - 5}" cy="{f(body_cy - 4)}" rx="{f(body_w - 6)}" ry="{f(body_h - 4)}" '
                 f'class="fur"/>')
    parts.append(f'  <ellipse cx="{CENTRE_X}" cy="{f(body_cy + 10)}" rx="{f(body_w * 0.62)}" '
                 f'ry="{f(body_h * 0.66)}" class="belly"/>')
    parts.append(f'  <ellipse cx="{CENTRE_X}" cy="{f(body_cy)}" rx="{f(body_w)}" ry="{f(body_h)}" class="ol"/>')
    # arms waving in turn
    shoulder_y = body_cy - body_h * 0.55
    parts.append(arm(CENTRE_X - body_w * 0.8, shoulder_y, 120 + 40 * swing, -1))
    parts.append(arm(CENTRE_X + body_w * 0.8, shoulder_y, 120 - 40 * swing, 1))
    # head, nodding a little
    head_y = body_cy - body_h - 30 + 6 * squash
    parts.append(f'  <g transform="translate({CENTRE_X} {f(head_y)}) rotate({f(8 * swing)}) scale(0.45)">\n'
                 f'    {HEAD}\n  </g>')
    return "\n".join(parts), hop


def frame_svg(index):
    p = index / FRAMES
    x, y, w, h, r = PICTURE
    body, hop = mouse(p)
    notes = "\n".join(note(p, k) for k in range(NOTES))
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">
  <!-- Frame {index + 1} of {FRAMES}; written by generate.py, edit that instead. -->
{STYLE}
  <defs>
    <clipPath id="picture"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}"/></clipPath>
    <clipPath id="mouse-head-clip"><ellipse cx="0" cy="8" rx="108" ry="98"/></clipPath>
    <clipPath id="mouse-ear-left-clip"><circle cx="-92" cy="-78" r="70"/></clipPath>
    <clipPath id="mouse-ear-right-clip"><circle cx="92" cy="-78" r="70"/></clipPath>
  </defs>
  <g clip-path="url(#picture)">
{sunburst(p)}
{ground(p, hop)}
{notes}
{body}
  </g>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="none" stroke="#2a2230" stroke-width="5"/>
</svg>
"""


def main():
    for i in range(FRAMES):
        path = os.path.join(HERE, f"frame{i + 1:02d}.svg")
        with open(path, "w", encoding="utf-8") as out:
            out.write(frame_svg(i))


if __name__ == "__main__":
    main()
