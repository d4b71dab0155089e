#!/usr/bin/python3
"""Writes the drawings of later releases that check what `--modern` keeps of
their content, one drawing per kind of content (content_*.dxf):

- content_long_lines.dxf: an MTEXT of 300 Cyrillic letters (its first part,
  250 letters, is a value line of 500 bytes in UTF-8) and a TEXT of 200
  letters Ä (400 bytes).
- content_embedded.dxf: embedded objects (group 101, R2018): a block TAG
  with an ATTDEF (prompt "Note") whose multi-line text is embedded, its
  INSERT at (10, 10) with an ATTRIB whose text is embedded, and an MTEXT
  of two static columns at (0, 50), text height 2, column width 20 and
  column height 30 (in the embedded object).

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


def embedded():
    doc = ezdxf.new("R2018", setup=False)
    msp = doc.modelspace()
    block = doc.blocks.new("TAG")
    attdef = block.add_attdef("NOTE", (0, 0), dxfattribs={"height": 1.0, "prompt": "Note"})
    attdef.embed_mtext(msp.add_mtext("First\\PSecond", dxfattribs={"char_height": 1.0}))
    insert = msp.add_blockref("TAG", (10, 10))
    attrib = insert.add_attrib("NOTE", "Value", (10, 10), dxfattribs={"height": 1.0})
    attrib.embed_mtext(msp.add_mtext("Line one\\PLine two", dxfattribs={"char_height": 1.0}))
    msp.add_mtext_static_columns(["Col one", "Col two"], width=20, gutter_width=2, height=30,
                                 dxfattribs={"char_height": 2.0, "insert": (0, 50)})
    return doc


DRAWINGS = {
    "content_long_lines.dxf": long_lines,
    "content_embedded.dxf": embedded,
}


def main():
    for name, build in DRAWINGS.items():
        build().saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    main()
