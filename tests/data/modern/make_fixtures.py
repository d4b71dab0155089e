#!/usr/bin/python3
"""Writes the drawings of later releases that the tests of `--modern` read.

One drawing per release from R2000 to R2018, each with every entity kind
that the mode converts (LWPOLYLINE, MTEXT, ELLIPSE, SPLINE, HATCH) beside
the classic ones, a block and its reference, an attribute definition and
an attribute, a layer with a complex line
type, true colours and line weights, a text with letters beyond ASCII and
one entity in paper space, which is not converted. The R2000 drawing
carries its texts in code page 850 ($DWGCODEPAGE DOS850), the others in the
default of their release. The numbers are chosen so that tests can check
coordinates by hand.

Needs python3-ezdxf (Debian 12: 0.18; `scripts/setup python3-ezdxf` installs it).
The outputs are committed; the tests
never run this script. Run from anywhere:  tests/data/modern/make_fixtures.py
"""
import os

import ezdxf
from ezdxf.lldxf.const import DXF2000, DXF2004, DXF2007, DXF2010, DXF2013, DXF2018

HERE = os.path.dirname(os.path.abspath(__file__))
RELEASES = [("R2000", DXF2000), ("R2004", DXF2004), ("R2007", DXF2007),
            ("R2010", DXF2010), ("R2013", DXF2013), ("R2018", DXF2018)]


def build(version, codepage=None):
    doc = ezdxf.new(version, setup=False)
    if codepage:
        doc.header["$DWGCODEPAGE"] = codepage
    doc.linetypes.add("DASHED", pattern=[0.75, 0.5, -0.25], description="Dashed __ __")
    doc.linetypes.add("GAS", pattern='A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
                      description="Gas ----GAS----", length=1.0)
    doc.layers.add("GEOMETRY", color=1, linetype="DASHED")
    doc.layers.add("PIPES", color=3, linetype="GAS")
    doc.layers.add("NOTES", color=5)

    block = doc.blocks.new("MARK", base_point=(1, 1))
    block.add_line((0, 0), (2, 2))
    block.add_circle((1, 1), 1)
    labelled = doc.blocks.new("LABEL")
    labelled.add_attdef("SIZE", (0, 0), dxfattribs={"prompt": "Größe", "height": 1.0})

    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "GEOMETRY"})
    msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "PIPES", "true_color": 0xFF0000,
                                              "lineweight": 50})
    msp.add_circle((20, 0), 5)
    msp.add_arc((30, 0), 5, 0, 90)
    msp.add_text("Maße 10°", dxfattribs={"height": 2.5, "insert": (0, 20), "layer": "NOTES"})
    # An open polyline with a bulge (a half circle from (10,10) to (20,10)),
    # widths, and a closed square of constant width.
    msp.add_lwpolyline([(0, 10, 0, 0, 0), (10, 10, 0, 0, 1.0), (20, 10, 0, 0, 0)],
                       format="xyseb", dxfattribs={"layer": "GEOMETRY"})
    msp.add_lwpolyline([(40, 0), (50, 0), (50, 10), (40, 10)], close=True,
                       dxfattribs={"const_width": 0.5, "true_color": 0x00FF00})
    msp.add_mtext("First line\\PSecond {\\fArial|b1;bold} \\S1/2; \\U+00C4rger\\P%%c 20",
                  dxfattribs={"insert": (0, 40), "char_height": 2.0, "attachment_point": 1,
                              "width": 100.0})
    msp.add_mtext("Centred", dxfattribs={"insert": (50, 40), "char_height": 2.0,
                                          "attachment_point": 5, "rotation": 90.0})
    # A full ellipse (major radius 10, minor 5) and a quarter of one.
    msp.add_ellipse((60, 0), major_axis=(10, 0), ratio=0.5)
    msp.add_ellipse((90, 0), major_axis=(0, 10), ratio=0.5, start_param=0,
                    end_param=1.5707963267948966)
    # A clamped cubic by control points, a rational quadratic (a quarter
    # circle of radius 10 round (120, 0)) and one by fit points only.
    msp.add_open_spline([(100, 0), (105, 10), (110, -10), (115, 0)], degree=3)
    msp.add_rational_spline([(130, 0), (130, 10), (120, 10)], weights=[1, 0.7071067811865476, 1],
                            degree=2, knots=[0, 0, 0, 1, 1, 1])
    spline = msp.add_spline(fit_points=[(140, 0), (145, 5), (150, 0), (155, 5)])
    spline.dxf.flags = 0
    # A solid hatch with a polyline path (a square with a bulged side) and
    # an edge path of a line, an arc, an elliptic arc and a spline.
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 60, 0), (10, 60, 0), (10, 70, 0), (0, 70, 0.5)],
                                  is_closed=True)
    hatch = msp.add_hatch(color=4)
    edges = hatch.paths.add_edge_path()
    edges.add_line((20, 60), (30, 60))
    edges.add_arc((30, 65), radius=5, start_angle=-90, end_angle=90)
    edges.add_ellipse((25, 70), major_axis=(5, 0), ratio=0.5, start_angle=0, end_angle=180)
    edges.add_spline(control_points=[(20, 70), (18, 66), (20, 60)], degree=2,
                     knot_values=[0, 0, 0, 1, 1, 1])
    msp.add_blockref("MARK", (70, 40))
    msp.add_blockref("LABEL", (80, 40)).add_attrib("SIZE", "Ø 12", (80, 40))
    msp.add_polyline2d([(0, 80), (10, 80), (10, 90)])
    # Paper space: not converted.
    doc.layout("Layout1").add_line((0, 0), (100, 100))
    return doc


def square(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def build_hatches():
    """Hatches with holes, islands, styles and patterns (R2018)."""
    doc = ezdxf.new(DXF2018, setup=False)
    msp = doc.modelspace()
    # A: a solid ring: square 0..20 with the hole 5..15.
    hatch = msp.add_hatch(color=1)
    hatch.dxf.hatch_style = 0
    hatch.paths.add_polyline_path(square(0, 0, 20, 20), is_closed=True, flags=1)
    hatch.paths.add_polyline_path(square(5, 5, 15, 15), is_closed=True, flags=16)
    # B and C: three nested squares, style normal (ring and island) and
    # outer (the ring only).
    for x, style, color in ((30, 0, 3), (60, 1, 5)):
        hatch = msp.add_hatch(color=color)
        hatch.dxf.hatch_style = style
        hatch.paths.add_polyline_path(square(x, 0, x + 20, 20), is_closed=True, flags=1)
        hatch.paths.add_polyline_path(square(x + 3, 3, x + 17, 17), is_closed=True, flags=16)
        hatch.paths.add_polyline_path(square(x + 7, 7, x + 13, 13), is_closed=True, flags=16)
    # D: horizontal pattern lines 2 apart through y = 30.5, dash 1, gap
    # 0.5, dot, gap 0.5, in the square 0..20 x 30..50 round a circular hole
    # of radius 4 at (10, 40).
    hatch = msp.add_hatch()
    hatch.set_pattern_fill("DASHDOT", color=6, scale=1.0, style=0,
                           definition=[[0.0, (0.0, 30.5), (0.0, 2.0), [1.0, -0.5, 0.0, -0.5]]])
    hatch.paths.add_polyline_path(square(0, 30, 20, 50), is_closed=True, flags=1)
    hole = hatch.paths.add_edge_path(flags=16)
    hole.add_arc((10, 40), radius=4, start_angle=0, end_angle=360)
    # E: ANSI31 so fine (lines 0.016 apart) that it becomes its outline.
    hatch = msp.add_hatch()
    hatch.set_pattern_fill("ANSI31", color=2, scale=0.005, style=0)
    hatch.paths.add_polyline_path(square(30, 30, 50, 50), is_closed=True, flags=1)
    # F: continuous lines 5 apart in a hatch whose extrusion is (0, 0, -1):
    # the square -80..-60 of its own coordinates lies at 60..80 in the drawing.
    hatch = msp.add_hatch(dxfattribs={"extrusion": (0, 0, -1)})
    hatch.set_pattern_fill("LINES", color=4, scale=1.0, style=0,
                           definition=[[0.0, (0.0, 0.0), (0.0, 5.0), []]])
    hatch.paths.add_polyline_path(square(-80, 30, -60, 50), is_closed=True, flags=1)
    # G: ANSI31 at its own size: lines at 45 degrees, 3.175 apart.
    hatch = msp.add_hatch()
    hatch.set_pattern_fill("ANSI31", color=7, scale=1.0, style=0)
    hatch.paths.add_polyline_path(square(0, 60, 20, 80), is_closed=True, flags=1)
    return doc


def build_dimensions():
    """Dimensions drawn by their blocks, and leaders (R2018)."""
    doc = ezdxf.new(DXF2018, setup=False)
    doc.header["$DIMASZ"] = 2.0
    msp = doc.modelspace()
    # A linear dimension of the line (0, 0)-(10, 0), its line at y = 5,
    # and a radius dimension of the circle of radius 5 round (30, 0).
    msp.add_line((0, 0), (10, 0))
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0), dxfattribs={"color": 1}).render()
    msp.add_circle((30, 0), 5)
    msp.add_radius_dim(center=(30, 0), radius=5, angle=45, dxfattribs={"color": 3}).render()
    # Leaders: with its own arrow size 1, with the header's (2), as a
    # spline, and without an arrowhead.
    msp.add_leader([(40, 0), (45, 5), (50, 5)], override={"dimasz": 1.0}, dxfattribs={"color": 5})
    msp.add_leader([(40, 10), (44, 13), (50, 13)], dxfattribs={"color": 6})
    msp.add_leader([(40, 20), (45, 25), (50, 20)], dxfattribs={"color": 4, "path_type": 1})
    msp.add_leader([(40, 30), (50, 30)], dxfattribs={"color": 2, "has_arrowhead": 0})
    return doc


def main():
    for name, version in RELEASES:
        doc = build(version, "DOS850" if name == "R2000" else None)
        doc.saveas(os.path.join(HERE, f"ezdxf_{name}_entities.dxf"))
    build_hatches().saveas(os.path.join(HERE, "ezdxf_R2018_hatches.dxf"))
    build_dimensions().saveas(os.path.join(HERE, "ezdxf_R2018_dimensions.dxf"))


if __name__ == "__main__":
    main()
