#!/usr/bin/python3
"""Rebuild resources/fonts/ from Debian's font packages.

Each font of the bundle is an openly licensed (SIL OFL 1.1) Debian font, renamed to the family
that the forms ask for. Renaming is what the OFL asks of a modified version, whose outlines we
convert. PostScript outlines go to TrueType outlines where the bundle's file is a .ttf.

Needs (Debian 12):
    apt-get install python3-fonttools fonts-bebas-neue fonts-lobster fonts-league-spartan \
        fonts-yanone-kaffeesatz fonts-apropal

Usage:
    tools/buildfonts.py [--root DIR] [--out DIR]
--root is where the packages' /usr tree lies ("/" when installed; a folder into which the .deb
files were unpacked with `dpkg -x` also works). --out defaults to resources/fonts of this tree.
"""

import argparse
import gzip
import os
import sys

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

VENDOR = "TNVK"

# target file, Debian package, source file below /usr/share/fonts, legacy family and style,
# typographic family and style (None: none), OS/2 weight, italic
FONTS = [
    ("gradogradoonf.regular.ttf", "fonts-bebas-neue", "opentype/bebas-neue/BebasNeue-Bold.otf",
     "Grado Gradoo Nf", "Regular", None, None, 700, False),
    ("valleygrrrlnf.regular.ttf", "fonts-lobster", "opentype/lobster/lobster.otf",
     "Valley Grrrl NF", "Regular", None, None, 400, False),
    # One file carries both families: fontconfig reads the typographic family first and
    # registers the legacy family with its different style as a family of its own.
    ("JosefinSans-VariableFont_wght.ttf", "fonts-league-spartan",
     "opentype/league-spartan/LeagueSpartan-Light.otf",
     "Josefin Sans Light", "Regular", "Josefin Sans", "Light", 300, False),
    # No typographic family here: a normal-weight "Josefin Sans" would pick SemiBold as nearest.
    ("JosefinSans-SemiBold.ttf", "fonts-league-spartan",
     "opentype/league-spartan/LeagueSpartan-SemiBold.otf",
     "Josefin Sans SemiBold", "Regular", None, None, 600, False),
    ("SelznickRemixNF.ttf", "fonts-yanone-kaffeesatz",
     "opentype/yanone-kaffeesatz/YanoneKaffeesatz-Regular.otf",
     "Selznick Remix NF", "Regular", None, None, 400, False),
    ("Afterclap_Personal_Use.otf", "fonts-apropal", "opentype/apropal/Apropal-Bold.otf",
     "Afterclap", "Regular", None, None, 700, False),
]

REPLACED_NAME_IDS = {1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25}

# Faces whose digits are drawn centred in a box (the flip cards): their line box is moved so
# that its middle is the middle of the digits, keeping the line height of one em.
CENTRED_DIGITS = {"gradogradoonf.regular.ttf"}


def debian_version(root, package):
    path = os.path.join(root, "usr/share/doc", package, "changelog.Debian.gz")
    try:
        with gzip.open(path, "rt", encoding="utf-8") as log:
            first = log.readline()
        return first.split("(", 1)[1].split(")", 1)[0]
    except (OSError, IndexError):
        return "unknown"


def to_quadratic(font):
    """Replace CFF outlines by TrueType outlines (the fontTools otf2ttf recipe)."""
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    del font["CFF "]
    glyf.compile(font)
    hmtx = font["hmtx"]
    for name, glyph in glyf.glyphs.items():
        if hasattr(glyph, "xMin"):
            hmtx[name] = (hmtx[name][0], glyph.xMin)
    maxp = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions"):
        setattr(maxp, field, 0)
    maxp.maxComponentElements = max(
        (len(g.components) for g in glyf.glyphs.values() if hasattr(g, "components")), default=0)
    font["maxp"] = maxp
    maxp.compile(font)
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order
    font.sfntVersion = "\x00\x01\x00\x00"


def rename(font, family, style, typo_family, typo_style, weight, italic, origin):
    full = family if style == "Regular" else family + " " + style
    ps_name = (typo_family or family).replace(" ", "") + "-" + (typo_style or style)
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in REPLACED_NAME_IDS]
    entries = {1: family, 2: style, 3: VENDOR + ": " + full, 4: full, 6: ps_name}
    if typo_family:
        entries[16] = typo_family
        entries[17] = typo_style
    for name_id, text in entries.items():
        table.setName(text, name_id, 3, 1, 0x409)
    description = "Modified for Tonvik from " + origin + ": renamed" + (
        ", outlines converted to TrueType." if "glyf" in font else ".")
    table.removeNames(nameID=10)
    table.setName(description, 10, 3, 1, 0x409)

    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.achVendID = VENDOR
    bold = weight >= 700 and style in ("Bold", "Bold Italic")
    selection = os2.fsSelection & ~(0x01 | 0x20 | 0x40)
    selection |= (0x01 if italic else 0) | (0x20 if bold else 0)
    if not italic and not bold:
        selection |= 0x40
    if typo_family:
        selection |= 0x100  # the typographic names hold the whole family
    os2.fsSelection = selection
    font["head"].macStyle = (1 if bold else 0) | (2 if italic else 0)
    font["post"].italicAngle = font["post"].italicAngle if italic else 0

    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [ps_name]
        top = cff.topDictIndex[0]
        top.FullName = full
        top.FamilyName = family
        top.Weight = style
        top.Notice = description


def centre_digits(font):
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    from fontTools.pens.boundsPen import BoundsPen
    low, high = None, None
    for char in "0123456789":
        pen = BoundsPen(glyphs)
        glyphs[cmap[ord(char)]].draw(pen)
        if pen.bounds:
            low = pen.bounds[1] if low is None else min(low, pen.bounds[1])
            high = pen.bounds[3] if high is None else max(high, pen.bounds[3])
    em = font["head"].unitsPerEm
    ascent = round(em / 2 + (low + high) / 2)
    descent = em - ascent
    hhea, os2 = font["hhea"], font["OS/2"]
    hhea.ascent, hhea.descent, hhea.lineGap = ascent, -descent, 0
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascent, -descent, 0
    os2.usWinAscent, os2.usWinDescent = max(ascent, font["head"].yMax), max(descent, -font["head"].yMin)
    os2.version = max(os2.version, 4)
    os2.fsSelection |= 0x80  # use the typographic metrics


def build(root, out):
    for (target, package, source, family, style, typo_family, typo_style, weight,
         italic) in FONTS:
        source_path = os.path.join(root, "usr/share/fonts", source)
        font = TTFont(source_path, recalcTimestamp=False)
        original = font["name"].getDebugName(4) or os.path.basename(source)
        version = debian_version(root, package)
        origin = "%s (Debian package %s %s)" % (original, package, version)
        if target.endswith(".ttf") and "CFF " in font:
            to_quadratic(font)
        for table in ("DSIG", "FFTM"):
            if table in font:
                del font[table]
        rename(font, family, style, typo_family, typo_style, weight, italic, origin)
        if target in CENTRED_DIGITS:
            centre_digits(font)
        target_path = os.path.join(out, target)
        font.save(target_path)

        stem = os.path.splitext(target)[0]
        with open(os.path.join(root, "usr/share/doc", package, "copyright"),
                  encoding="utf-8") as src:
            licence = src.read()
        with open(os.path.join(out, "LICENSE-" + stem + ".txt"), "w", encoding="utf-8") as dst:
            dst.write("%s is a modified version of %s from the Debian package %s %s,\n"
                      "renamed as the SIL Open Font License asks of modified versions.\n"
                      "The package's copyright and licence follow.\n\n"
                      % (target, original, package, version))
            dst.write(licence)
        print("%-36s %7d bytes  %s" % (target, os.path.getsize(target_path), origin))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Rebuild resources/fonts from Debian fonts.")
    parser.add_argument("--root", default="/")
    parser.add_argument("--out", default=os.path.join(here, "..", "resources", "fonts"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    build(args.root, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
