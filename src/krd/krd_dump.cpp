// The listing and the summary of a KRD file.
#include "krd/krd_dump.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "krd/cp1252.h"

namespace dxfkrd {

namespace {

std::string Quoted(const std::string& cp1252) { return "\"" + Cp1252ToUtf8(cp1252) + "\""; }

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Attributes(const AttributeFields& a) {
  return "flags " + Hex(a.attributeFlags, 2) + " fill " + std::to_string(a.fillFlag) +
         " colour " + Hex(a.colour1, 6) + "/" + Hex(a.colour2, 6) + " width " +
         FormatReal(a.lineWidth) + " line type " + std::to_string(a.lineTypeNumber) + " layer " +
         std::to_string(a.layerNumber) + (a.reserved ? " reserved " + std::to_string(a.reserved) : "");
}

std::string Transform(const PlacementTransform& t) {
  return "[" + FormatReal(t.xx) + " " + FormatReal(t.xy) + " " + FormatReal(t.yx) + " " +
         FormatReal(t.yy) + " " + FormatReal(t.tx) + " " + FormatReal(t.ty) + "]";
}

std::string PointKindName(uint16_t kind) {
  switch (kind) {
    case kPointFirst: return "first point";
    case kPointNext: return "next point";
    case kPointCentre: return "centre";
    case kPointRadius: return "radius point";
    case kPointArcEnd: return "arc end point";
    case kPointBulgeEnd: return "bulge-arc end point";
    case kPointSingle: return "single point";
    default: return "";
  }
}

std::string DescribeRecord(const KrdRecordView& r) {
  std::string at = "@" + std::to_string(r.offset) + " ";
  // Point kinds 2 and 3 share their numbers with group headers and
  // references; the length tells them apart.
  if (!PointKindName(r.kind).empty() && r.length == kPointRecordSize) {
    PointRecord p = PointOf(r);
    return at + "point " + std::to_string(r.kind) + " " + PointKindName(r.kind) + " (" +
           FormatReal(p.x) + ", " + FormatReal(p.y) + ")";
  }
  switch (r.kind) {
    case kKindElementHeader:
      if (r.length == kElementHeaderSize) {
        return at + "element " + ElementKindName(r.I16(30)) + " (kind " + std::to_string(r.I16(30)) +
               ") " + Attributes(AttributesOf(r));
      }
      break;
    case kKindGroupHeader:
      if (r.length == kGroupHeaderSize) {
        return at + "group " + Quoted(r.Text(30, kBlockNameSize)) + " " + Attributes(AttributesOf(r));
      }
      break;
    case kKindGroupReference:
      if (r.length == kGroupReferenceSize) {
        return at + "reference to " + Quoted(r.Text(94, kBlockNameSize)) + " source " +
               Quoted(r.Text(30, kBlockNameSize)) + " " + Attributes(AttributesOf(r)) +
               " placement " + Transform(TransformAt(r, 158));
      }
      break;
    case kKindAttribute:
      if (r.length >= 38) {
        return at + "attribute tag " + Quoted(r.Text(4, kAttributeTagSize)) + " text " +
               Quoted(r.Text(36, r.length - 36u)) + " (length " + std::to_string(r.length) + ")";
      }
      break;
    case kKindArcSense:
      if (r.length == kArcSenseRecordSize) return at + "arc sense " + FormatReal(r.F64(4));
      break;
    case kKindBulge:
      if (r.length == kBulgeRecordSize) {
        return at + "bulge sense " + FormatReal(r.F64(4)) + " centre offset " + FormatReal(r.F64(12));
      }
      break;
    case kKindText:
      if (r.length >= 6) {
        return at + "text " + Quoted(r.Text(4, r.length - 4u)) + " (length " + std::to_string(r.length) + ")";
      }
      break;
    case kKindTextFormat:
      if (r.length == kTextFormatRecordSize) {
        return at + "text format tag " + Hex(r.U32(4), 8) + " " + std::to_string(r.U16(8)) + " " +
               std::to_string(r.U16(10)) + " font " + Quoted(r.Text(12, kTextFontNameSize)) + " " +
               Attributes(DecodeAttributeFields(r.data + 68)) + " placement " +
               Transform(TransformAt(r, 94)) + " " + FormatReal(r.F64(142)) + " " +
               FormatReal(r.F64(150)) + " " + std::to_string(r.U16(158));
      }
      break;
    default:
      break;
  }
  return at + "record kind " + std::to_string(r.kind) + ", " + std::to_string(r.length) + " bytes";
}

void DumpList(std::string& out, const std::vector<KrdNode>& list, int indent) {
  std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
  for (const KrdNode& node : list) {
    out += pad + DescribeRecord(node.record) + "\n";
    for (std::size_t i = 0; i < node.lists.size(); ++i) {
      if (node.record.kind == kKindGroupHeader) {
        out += pad + (i == 0 ? "  attribute definitions\n" : "  elements\n");
        DumpList(out, node.lists[i], indent + 2);
      } else {
        DumpList(out, node.lists[i], indent + 1);
      }
    }
  }
}

// Counts the items of an element list (or a group's attribute list); the
// inner records of elements are not items of their own.
void Count(const std::vector<KrdNode>& list, std::map<std::string, int>& counts) {
  for (const KrdNode& node : list) {
    const KrdRecordView& r = node.record;
    if (r.kind == kKindElementHeader) {
      ++counts[ElementKindName(r.I16(30))];
    } else if (r.kind == kKindGroupReference) {
      ++counts["group reference"];
      for (const auto& sub : node.lists) Count(sub, counts);
    } else if (r.kind == kKindAttribute) {
      ++counts["attribute"];
    } else if (r.kind == kKindGroupHeader) {
      ++counts["group"];
      for (const auto& sub : node.lists) Count(sub, counts);
    }
  }
}

}  // namespace

std::string FormatReal(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return "?";
  return std::string(text, end);
}

std::string ElementKindName(int16_t elementKind) {
  switch (elementKind) {
    case kElementLine: return "line";
    case kElementMeshColumns: return "mesh columns";
    case kElementCircle: return "circle";
    case kElementArc: return "arc";
    case kElementPolyline: return "polyline";
    case kElementFilledOutline: return "filled outline";
    case kElementText: return "text";
    case kElementPoint: return "point";
    default: return "kind " + std::to_string(elementKind);
  }
}

std::string DumpKrd(const KrdFile& file) {
  const KrdHeaderInfo& h = file.header;
  std::string out;
  out += "header\n";
  out += "  identification " + Quoted(h.magic) + ", header length " + std::to_string(h.headerLength) + "\n";
  out += "  title " + Quoted(h.title) + "\n";
  out += "  theme " + Quoted(h.theme) + "\n";
  out += "  creator " + Quoted(h.creator) + "\n";
  out += "  creation time " + Quoted(h.creationTime) + "\n";
  out += "  last editor " + Quoted(h.lastEditor) + "\n";
  out += "  last edition time " + Quoted(h.lastEditionTime) + "\n";
  out += "  comment " + Quoted(h.comment) + "\n";
  out += "  page format " + std::to_string(h.pageFormat) + ", orientation " +
         std::to_string(h.pageOrientation) + ", " + FormatReal(h.pageWidth) + " x " +
         FormatReal(h.pageHeight) + " mm\n";
  out += "line types: " + std::to_string(file.lineTypes.size()) + "\n";
  for (const KrdLineType& t : file.lineTypes) {
    out += "  " + std::to_string(t.number) + " " + Quoted(t.name) + " pairs " + std::to_string(t.pairs) +
           " (" + std::to_string(t.constantOne) + ") lengths";
    for (int16_t length : t.lengths) out += " " + std::to_string(length);
    out += "\n";
  }
  out += "layers: " + std::to_string(file.layers.size()) + " (" + std::to_string(file.layerTableConstant) + ")\n";
  for (const KrdLayer& l : file.layers) {
    out += "  " + std::to_string(l.number) + " " + Quoted(l.name) + " " + Attributes(l.attributes) +
           " frozen " + std::to_string(l.frozen) + " visible " + std::to_string(l.visible) + "\n";
  }
  out += "block list: " + std::to_string(file.blocks.size()) + " groups\n";
  DumpList(out, file.blocks, 1);
  out += "element list\n";
  DumpList(out, file.elements, 1);
  return out;
}

std::string SummariseKrd(const KrdFile& file) {
  std::map<std::string, int> inBlocks;
  std::map<std::string, int> inElements;
  Count(file.blocks, inBlocks);
  Count(file.elements, inElements);
  auto list = [](const std::map<std::string, int>& counts) {
    std::string text;
    for (const auto& [name, count] : counts) {
      if (name == "group") continue;
      text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    return text.empty() ? std::string("nothing") : text;
  };
  std::string out;
  out += "title " + Quoted(file.header.title) + ", " + std::to_string(file.bytes.size()) + " bytes\n";
  out += std::to_string(file.lineTypes.size()) + " line types, " + std::to_string(file.layers.size()) +
         " layers, " + std::to_string(file.blocks.size()) + " groups\n";
  out += "in groups: " + list(inBlocks) + "\n";
  out += "in the element list: " + list(inElements) + "\n";
  return out;
}

}  // namespace dxfkrd
