#!/usr/bin/python3
"""Writes the drawings of later releases that check what `--modern` keeps of
their content, one drawing per kind of content (content_*.dxf):

- content_long_lines.dxf: an MTEXT of 300 Cyrillic letters (its first part,
  250 letters, is a value line of 500 bytes in UTF-8) and a TEXT of 200
  letters Ä (400 bytes).

Each drawing is R2018 unless its content needs another release. The
numbers are chosen so that tests can check coordinates by hand.

Needs python3-ezdxf (Debian 12: 0.18; `scripts/setup python3-ezdxf` installs it).
The outputs are committed; the tests never run this script. Run from
anywhere:  tests/data/modern/make_content_fixtures.py
"""
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def long_lines():
    doc = ezdxf.new("R2018", setup=False)
    msp = doc.modelspace()
    msp.add_mtext("Ж" * 300 + "\\PEnde", dxfattribs={"insert": (0, 10), "char_height": 2.0})
    msp.add_text("Ä" * 200, dxfattribs={"height": 2.5, "insert": (0, 20)})
    return doc


DRAWINGS = {
    "content_long_lines.dxf": long_lines,
}


def main():
    for name, build in DRAWINGS.items():
        build().saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    main()
