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
- content_polylines.dxf: a POLYLINE of each kind: a 2-D one with flag 128
  through (0, 0), (10, 0), (10, 10); a closed 3-D one through (20, 0, 0),
  (30, 0, 5), (30, 10, 10); a polygon mesh of 3 x 4 vertices at x = 40 +
  10 j, y = 10 i, closed in its N direction; a polyface mesh of a unit
  cube with its corner at (60, 0, 0) (six faces).
- content_extrusion.dxf: entities with the extrusion (0, 0, -1), which
  mirrors x: a CIRCLE at (10, 0) radius 1, an ARC at (20, 0) radius 5 from
  0 to 90 degrees, an INSERT of the block MARK (a line from (0, 0) to
  (2, 0)) at (30, 10), a TEXT at (40, 20) of height 2.5, a SOLID with the
  corners (50, 0), (52, 0), (50, 2), (52, 2), a 2-D POLYLINE from (60, 0)
  to (70, 0), an MTEXT at (0, 50) (world coordinates) of height 2, and a
  LINE from (0, 0) to (5, 5) (world coordinates, whatever its
  extrusion); then a CIRCLE of extrusion (1, 0, 0) at (5, 6) with
  elevation 7, whose centre is (7, 5, 6) in the world.
- content_colours.dxf: layers RED (colour 1, line type DASHED), GREY
  (colour 8) and TEAL (colour 152), and six LINEs from (0, k) to (10, k),
  k = 0 to 5: on RED with colour 256 and line type BYLAYER given; on layer
  0 with colours 8, 152 and 30; on GREY without a colour; on layer 0 with
  colour 7.
- content_names.dxf: names beyond ASCII (UTF-8, R2018): the line type
  "STRICH-Ü", the layers "Ebene-Ä" (with that line type) and "Слой", the
  block "Größe" (a line) with its INSERT at (5, 5) on "Слой", a LINE on
  "Ebene-Ä", and the TEXTs "Привет мир" (nine letters outside code page
  1252) and "A?B" (a question mark of its own).
- content_units.dxf: a drawing in inches ($INSUNITS 1): a LINE from (0, 0)
  to (1, 0) and a CIRCLE of radius 1 at (2, 0).
- content_paper_space.dxf: an empty model space and the layout Layout1
  with a LINE from (0, 0) to (100, 50), a CIRCLE of radius 10 at (50, 25)
  and a VIEWPORT.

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


def polylines():
    doc = ezdxf.new("R2018", setup=False)
    msp = doc.modelspace()
    plain = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)])
    plain.dxf.flags = plain.dxf.flags | 128
    msp.add_polyline3d([(20, 0, 0), (30, 0, 5), (30, 10, 10)], close=True)
    mesh = msp.add_polymesh(size=(3, 4))
    for i in range(3):
        for j in range(4):
            mesh.set_mesh_vertex((i, j), (40 + 10 * j, 10 * i, i * j))
    mesh.close(m_close=False, n_close=True)
    cube = msp.add_polyface()
    p = [(60 + x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)]
    for face in ((0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)):
        cube.append_face([p[k] for k in face])
    return doc


def extrusion():
    doc = ezdxf.new("R2018", setup=False)
    msp = doc.modelspace()
    block = doc.blocks.new("MARK")
    block.add_line((0, 0), (2, 0))
    down = {"extrusion": (0, 0, -1)}
    msp.add_circle((10, 0), 1, dxfattribs=down)
    msp.add_arc((20, 0), 5, 0, 90, dxfattribs=down)
    msp.add_blockref("MARK", (30, 10), dxfattribs=down)
    msp.add_text("Mirrored", dxfattribs={"insert": (40, 20), "height": 2.5, **down})
    msp.add_solid([(50, 0), (52, 0), (50, 2), (52, 2)], dxfattribs=down)
    msp.add_polyline2d([(60, 0), (70, 0)], dxfattribs=down)
    msp.add_mtext("Behind", dxfattribs={"insert": (0, 50), "char_height": 2.0, **down})
    msp.add_line((0, 0), (5, 5), dxfattribs=down)
    msp.add_circle((5, 6, 7), 1, dxfattribs={"extrusion": (1, 0, 0)})
    return doc


def colours():
    doc = ezdxf.new("R2018", setup=False)
    doc.linetypes.add("DASHED", pattern=[0.75, 0.5, -0.25], description="Dashed __ __")
    doc.layers.add("RED", color=1, linetype="DASHED")
    doc.layers.add("GREY", color=8)
    doc.layers.add("TEAL", color=152)
    msp = doc.modelspace()
    lines = [{"layer": "RED", "color": 256, "linetype": "BYLAYER"}, {"color": 8}, {"color": 152},
             {"color": 30}, {"layer": "GREY"}, {"color": 7}]
    for k, attribs in enumerate(lines):
        msp.add_line((0, k), (10, k), dxfattribs=attribs)
    return doc


def names():
    doc = ezdxf.new("R2018", setup=False)
    doc.linetypes.add("STRICH-Ü", pattern=[0.75, 0.5, -0.25], description="Strich")
    doc.layers.add("Ebene-Ä", color=1, linetype="STRICH-Ü")
    doc.layers.add("Слой", color=3)
    block = doc.blocks.new("Größe")
    block.add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_blockref("Größe", (5, 5), dxfattribs={"layer": "Слой"})
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "Ebene-Ä"})
    msp.add_text("Привет мир", dxfattribs={"insert": (0, 10), "height": 2.0})
    msp.add_text("A?B", dxfattribs={"insert": (0, 20), "height": 2.0})
    return doc


def units():
    doc = ezdxf.new("R2018", setup=False, units=ezdxf.units.IN)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1, 0))
    msp.add_circle((2, 0), 1)
    return doc


def paper_space():
    doc = ezdxf.new("R2018", setup=False)
    layout = doc.layout("Layout1")
    layout.add_line((0, 0), (100, 50))
    layout.add_circle((50, 25), 10)
    layout.add_viewport(center=(150, 100), size=(50, 50), view_center_point=(0, 0), view_height=10)
    return doc


DRAWINGS = {
    "content_long_lines.dxf": long_lines,
    "content_embedded.dxf": embedded,
    "content_polylines.dxf": polylines,
    "content_extrusion.dxf": extrusion,
    "content_colours.dxf": colours,
    "content_names.dxf": names,
    "content_units.dxf": units,
    "content_paper_space.dxf": paper_space,
}


def main():
    for name, build in DRAWINGS.items():
        build().saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    main()
