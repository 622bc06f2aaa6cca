#!/usr/bin/python3
"""Writes a stand-in file for every catalogue entry that has no real file yet.

Each stand-in has the entry's exact format and size (PNG colour type and
interlace, BMP depth, the icon's palette with pure red) so the show and its
catalogue test run before the real art and track exist. Run from anywhere:
    /usr/bin/python3 tools/make_placeholders.py [--all]
Without --all, files that already exist are left alone.
"""
import os, re, subprocess, sys, tempfile
from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")

# name: (kind, width, height); kinds: rgb, rgba, rgba_interlaced, bmp24, bmp24_key, bmp8_icon
CATALOGUE = {
    "IDR_ICON": ("bmp8_icon", 48, 48), "IDR_KRUMLO": ("rgb", 450, 120),
    "IDR_GUUR": ("rgba_interlaced", 100, 100), "IDR_LOADING": ("rgba", 222, 72),
    "IDR_MUSHUVUD": ("rgba", 438, 388), "IDR_TAG": ("rgba", 216, 166),
    "IDR_ROKSMALL": ("rgba", 53, 53), "IDR_ROK": ("rgba", 135, 135),
    "IDR_HUS": ("rgba", 227, 291), "IDR_FLAGGA": ("rgba", 130, 201),
    "IDR_RYMDEN": ("rgba", 800, 600), "IDR_SOLEN": ("rgba", 310, 310),
    "IDR_MARS": ("rgba", 89, 89), "IDR_JORDEN": ("rgba", 68, 68),
    "IDR_MOON": ("rgba", 24, 24), "IDR_INGET": ("rgba", 800, 600),
    "IDR_STOROST": ("rgba", 383, 317), "IDR_OSTLITEN": ("rgba", 192, 159),
    "IDR_MUSSPRINGR": ("rgba", 338, 155), "IDR_MUSSPRING": ("rgba", 338, 155),
    "IDR_OGON": ("rgba", 556, 372), "IDR_PUPILL": ("rgba", 211, 41),
    "IDR_BRUNN": ("rgba", 289, 314), "IDR_ASNA": ("rgba", 516, 499),
    "IDR_BAT": ("rgba", 705, 300), "IDR_FLOD": ("rgba", 983, 193),
    "IDR_CYMBAL": ("rgba", 218, 63), "IDR_PUKA": ("rgba", 96, 113),
    "IDR_MPUKA": ("rgba", 126, 146), "IDR_SPUKA": ("rgba", 184, 213),
    "IDR_MUSMOR": ("rgba", 800, 600), "IDR_PIANO": ("rgba", 576, 204),
    "IDR_SANG": ("rgba", 800, 600), "IDR_ZZZ": ("rgba", 240, 285),
    "IDR_CREDITS1": ("bmp24", 800, 600), "IDR_CREDITS2": ("bmp24", 800, 600),
}
CATALOGUE.update({f"IDR_GLIMMO{i}": ("bmp24_key", 370, 303) for i in range(1, 22)})


def table():
    """(name, path) of every RCDATA line of the resource script."""
    text = open(os.path.join(RES, "resources.rc")).read()
    return re.findall(r'^(IDR_\w+)\s+RCDATA\s+"([^"]+)"', text, re.M)


def labelled(name, w, h, fill):
    img = Image.new("RGBA", (w, h), fill)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(40, 34, 48, 255), width=2)
    d.text((4, 4), name[4:], fill=(40, 34, 48, 255))
    return img


def write_image(name, kind, w, h, path):
    hue = (sum(map(ord, name)) * 37) % 200 + 40
    img = labelled(name, w, h, (hue, 255 - hue, 160, 200))
    if kind == "rgb":
        img.convert("RGB").save(path, optimize=False)
    elif kind == "rgba":
        img.save(path)
    elif kind == "rgba_interlaced":
        # Pillow writes no interlaced PNGs; ImageMagick does.
        with tempfile.NamedTemporaryFile(suffix=".png") as tmp:
            img.save(tmp.name)
            subprocess.run(["convert", tmp.name, "-strip", "-interlace", "PNG", "PNG32:" + path], check=True)
    elif kind == "bmp24":
        img.convert("RGB").save(path)
    elif kind == "bmp24_key":
        key = Image.new("RGB", (w, h), (255, 0, 0))
        ImageDraw.Draw(key).ellipse([10, 10, w - 11, h - 11], fill=(hue, 255 - hue, 160))
        key.save(path)
    elif kind == "bmp8_icon":
        icon = Image.new("RGB", (w, h), (255, 0, 0))
        ImageDraw.Draw(icon).ellipse([6, 6, w - 7, h - 7], fill=(255, 210, 63), outline=(42, 34, 48))
        icon.quantize(colors=16, method=Image.Quantize.MEDIANCUT).save(path)


def write_track(path):
    # 263.35 s of a quiet stereo pulse, one click every 1.29 s.
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "t.wav")
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                        "synth", "263.35", "sine", "220", "tremolo", "0.775", "90", "vol", "0.3"], check=True)
        subprocess.run(["oggenc", "-Q", "-s", "1", "-o", path, wav], check=True)


def main():
    overwrite = "--all" in sys.argv
    for name, rel in table():
        path = os.path.join(RES, rel)
        if os.path.exists(path) and not overwrite:
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if name == "IDR_MUSIC":
            write_track(path)
        else:
            write_image(name, *CATALOGUE[name], path)
        print("placeholder", rel)


if __name__ == "__main__":
    main()
