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

#include <cstddef>
#include <cstdint>

namespace dxfkrd {

struct ConversionState;
struct AttributeFields;

struct ReadingRules {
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
  // A group that the group table of a classic entity kind does not track.
  // Empty: it is read over.
  void (*untrackedGroup)(ConversionState& cs) = nullptr;
  // What the untracked groups of the entity give its element's attributes;
  // withWidth: the element may take a line width. Empty: nothing.
  void (*entityAttributes)(const ConversionState& cs, AttributeFields& fields, bool withWidth) = nullptr;
  // A TEXT value in code page 1252 in `krd` (at most krdSize - 1 bytes and a
  // NUL), its % and caret codes resolved; returns the length.
  std::size_t (*textValue)(ConversionState& cs, const char* dxf, char* krd, std::size_t krdSize) = nullptr;
  // An attribute's tag or text, every character kept, in code page 1252,
  // valid up to the next call. Empty: the value as it stands.
  const char* (*attributeText)(ConversionState& cs, const char* dxf) = nullptr;
  // An entity whose kind the classic converters do not know, current and
  // looked up: converted or read over, up to the next entity.
  void (*otherEntity)(ConversionState& cs) = nullptr;
  // An entity of a known kind that was read but not converted. Empty:
  // nothing is said.
  void (*droppedEntity)(ConversionState& cs, const char* kind) = nullptr;
};

}  // namespace dxfkrd
