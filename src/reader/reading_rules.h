// The rules of a reading mode: what the section driver, the table and block
// readers, the group tables and the entity converters do where drawings of
// Release 13 and later differ from the classic ones. ConvertFile chooses
// one table of rules for the whole run (conversion/reading_modes.h) and
// keeps a copy in the conversion state, so that the readers call through
// it and never ask which mode is on.
//
// Two kinds of entries: a rule that every mode has (the HEADER section, a
// table head, a TEXT value, an unknown entity) always points to a
// function; a step that only the later releases add (the groups between
// complex dash lengths, the groups a classic converter does not track, an
// entity's true colour) is empty in the classic table and skipped there at
// the cost of one test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dxfkrd {

// The longest code or value line of the classic releases, and the longest
// value line of the later ones (a text of 2049 characters in UTF-8, with
// room to spare). A longer line stops the run with status 6.
inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr std::size_t kMaxLongLineLength = 8192;

// The group codes below this have their rule for untracked groups in a
// table (ReadingRules::untrackedGroupOfCode); the group tables index their
// own rules by the same codes.
inline constexpr std::size_t kRuleTableCodes = 128;

struct ConversionState;
struct AttributeFields;
struct PlacementTransform;

struct ReadingRules {
  // The group reader: the longest value line.
  std::size_t maxValueLength = kMaxLineLength;

  // Sections.
  // With 2 HEADER current: reads the section up to its 0 ENDSEC.
  void (*headerSection)(ConversionState& cs) = nullptr;
  // With the name of a section current (group 2, looked up): the keyword
  // of the section to convert, kKeyEof at the end of the drawing, kKeyNone
  // (with a status) when no section follows, 0 after a reader error.
  int16_t (*sectionOfName)(ConversionState& cs) = nullptr;
  // Between sections, with a group other than 0 current: reads it over up
  // to the next group 0, looked up. Empty: such a group ends the run with
  // status 1130.
  void (*groupsBetweenSections)(ConversionState& cs) = nullptr;
  // With 2 ENTITIES current: converts the section up to its 0 ENDSEC.
  void (*entitiesSection)(ConversionState& cs) = nullptr;

  // Tables.
  // After a table's name: reads its head up to the first entry or the 0
  // ENDTAB, looked up; false, with a status, when it fails.
  bool (*tableHead)(ConversionState& cs, uint16_t no70Status, uint16_t noGroup0Status) = nullptr;
  // Whether a line-type entry of that name takes a slot of the table.
  // Empty: every entry does.
  bool (*keepsLineType)(const char* name) = nullptr;
  // Inside a line-type entry, after a dash length: reads over what stands
  // before the next length. Empty: nothing may.
  void (*afterDashLength)(ConversionState& cs) = nullptr;
  // Whether a layer entry needs all of its groups (name, flags, colour and
  // line type), or only its name.
  bool layerGroupsRequired = true;

  // Blocks.
  // Whether a block head needs its name and base point.
  bool blockGroupsRequired = true;
  // With the first group 0 after a block's head current and the block's
  // name (nullptr when it has none): true when the block was read over, up
  // to the group 0 after its ENDBLK. Empty: every block is converted.
  bool (*readsOverBlock)(ConversionState& cs, const char* name) = nullptr;

  // Entities.
  // Before each entity of a block or of the ENTITIES section. Empty: none.
  void (*beginEntity)(ConversionState& cs) = nullptr;
  // A group that the group table of a classic entity kind does not track,
  // by its code: the entry of a code below kRuleTableCodes, untrackedGroup
  // for the others. An empty entry: the group is read over, at the cost of
  // one test (most such groups are z coordinates that no mode looks at).
  std::array<void (*)(ConversionState& cs), kRuleTableCodes> untrackedGroupOfCode{};
  void (*untrackedGroup)(ConversionState& cs) = nullptr;
  // What the untracked groups of the entity give its element's attributes;
  // withWidth: the element may take a line width. Empty: nothing.
  void (*entityAttributes)(const ConversionState& cs, AttributeFields& fields, bool withWidth) = nullptr;
  // A TEXT value in code page 1252 in `krd` (at most krdSize - 1 bytes and a
  // NUL), its % and caret codes resolved; returns the length.
  std::size_t (*textValue)(ConversionState& cs, const char* dxf, char* krd, std::size_t krdSize) = nullptr;
  // An attribute's tag or text, every character kept, in code page 1252,
  // valid up to the next call and while dxf is (it may be dxf itself).
  // Empty: the value as it stands.
  const char* (*attributeText)(ConversionState& cs, const char* dxf) = nullptr;
  // Colours and line types. With explicitByLayer, colour 256 and the line
  // type BYLAYER (any case) are taken as if they were not given: the
  // layer's. colourOfNumber: the colour of a given colour number other
  // than BYBLOCK under inheritance by blocks; empty: the classic entry,
  // |n| mod 16.
  bool explicitByLayer = false;
  uint32_t (*colourOfNumber)(const ConversionState& cs, int16_t colourNumber) = nullptr;
  // A layer, line-type or block name in code page 1252, every character
  // kept (at most size - 1 bytes in `buffer`): the name itself when it needs
  // no change, else buffer. Empty: names stand as written.
  const char* (*nameText)(const ConversionState& cs, const char* dxf, char* buffer, std::size_t size) = nullptr;
  // An entity whose kind the classic converters do not know, current and
  // looked up: converted or read over, up to the next entity.
  void (*otherEntity)(ConversionState& cs) = nullptr;
  // The object coordinate system of the current planar entity (CIRCLE,
  // ARC, SOLID, TRACE, TEXT, INSERT), as a map of the page onto itself:
  // false when the entity lies in the world's XY plane. Empty: all do.
  bool (*objectPlane)(const ConversionState& cs, PlacementTransform& pageToPage) = nullptr;
  // POLYLINE with its VERTEX entities and SEQEND.
  void (*polyline)(ConversionState& cs) = nullptr;
  // A DIMENSION, current and looked up: converted or read over, up to the
  // next entity.
  void (*dimensionEntity)(ConversionState& cs) = nullptr;
};

}  // namespace dxfkrd
