// The meaning of every error status, for error reports.
#include "conversion/conversion_status.h"

#include <initializer_list>

namespace dxfkrd {

namespace {

// An object whose repeated groups have consecutive statuses from `first`, in
// the order of `codes`, followed by its missing-group status (0 for none);
// `required` names the groups that must be present.
struct GroupStatusRange {
  uint16_t first;
  const char* object;
  // The position in this list is part of the status number, so inserting or moving a code changes
  // the meaning of the statuses after it.
  std::initializer_list<int> codes;
  // Wherever it is set, it equals first plus the number of codes: VERTEX has 1000 to 1003 for its
  // four codes, then 1004.
  uint16_t missingStatus;
  // Shown to the reader as written; only the presence of a comma is examined, to choose between
  // singular and plural wording.
  const char* required;
};

// No range overlaps another or holds a number of kFixedStatuses, so the order of the rows does not
// matter. The LTYPE entry has no missing-group status here because 1118 means a negative group 73;
// its missing group 2 is 1119, in the fixed table.
const GroupStatusRange kGroupRanges[] = {
    {1000, "VERTEX", {10, 20, 42, 70}, 1004, "10, 20"},
    {1006, "LINE", {8, 10, 20, 11, 21, 6, 62}, 1013, "8, 10, 20, 11, 21"},
    {1014, "CIRCLE", {8, 10, 20, 40, 6, 62}, 1020, "8, 10, 20, 40"},
    {1021, "ARC", {8, 10, 20, 40, 50, 51, 6, 62}, 1029, "8, 10, 20, 40, 50, 51"},
    {1030, "SOLID or 3DFACE", {8, 10, 20, 11, 21, 12, 22, 13, 23, 6, 62}, 1041,
     "8, 10, 20, 11, 21, 12, 22"},
    {1042, "POINT", {8, 10, 20, 6, 62}, 1047, "8, 10, 20"},
    {1048, "TRACE", {8, 10, 20, 11, 21, 12, 22, 13, 23, 6, 62}, 1059,
     "8, 10, 20, 11, 21, 12, 22, 13, 23"},
    {1060, "TEXT", {8, 10, 20, 40, 1, 50, 51, 41, 71, 6, 62}, 1071, "8, 10, 20, 40, 1"},
    {1072, "POLYLINE", {8, 70, 40, 41, 71, 72, 73, 74, 6, 62}, 1082, "8"},
    {1084, "INSERT", {8, 2, 10, 20, 70, 71, 44, 45, 66, 50, 41, 42, 6, 62}, 1098,
     "8, 2, 10, 20"},
    {1100, "ATTDEF", {2, 3, 1}, 1103, "2"},
    {1116, "LTYPE entry", {2, 73}, 0, ""},
    {1123, "LAYER entry", {2, 70, 62, 6}, 1127, "2, 70, 62, 6"},
    {1132, "BLOCK", {2, 10, 20}, 1135, "2, 10, 20"},
    {1138, "ATTRIB", {2, 1}, 1140, "2, 1"},
};

// A status whose text is returned unchanged, for faults that do not fit the pattern of repeated
// and missing groups.
struct FixedStatus {
  uint16_t status;
  const char* text;
};

const FixedStatus kFixedStatuses[] = {
    {1, "the DXF file cannot be opened"},
    {2, "the KRD file cannot be created"},
    {3, "the temporary block file cannot be created or reopened, or copying it into the KRD "
        "file failed"},
    {4, "a write to the KRD file or the block file wrote fewer bytes than asked (disk full?)"},
    {5, "the DXF file cannot be read"},
    {6, "a DXF line longer than 255 characters, a code line that is not an integer, or a file "
        "that ends inside a group"},
    {1005, "the sections are not followed by 0 EOF: a section of another name, a repeated "
           "section, one out of order, or the file ends without 0 EOF"},
    {1083, "the entity after the vertices of a POLYLINE is not SEQEND"},
    {1099, "the attributes of an INSERT are not closed by SEQEND"},
    {1106, "the HEADER section does not end with 0 ENDSEC"},
    {1109, "TABLES section: the first group after 2 TABLES does not have code 0"},
    {1110, "TABLES section: the group after 0 TABLE does not have code 2"},
    {1111, "TABLES section: the group after a table's 0 ENDTAB does not have code 0"},
    {1112, "TABLES section: a group 0 that should start a table or end the section is neither "
           "TABLE nor ENDSEC"},
    {1113, "LTYPE table without group 70 after its name"},
    {1114, "LTYPE table without group 0 after its group 70"},
    {1115, "LTYPE table whose entries are not followed by 0 ENDTAB"},
    {1118, "LTYPE entry with a negative group 73"},
    {1119, "LTYPE entry without group 2"},
    {1120, "LTYPE entry with a group 49 missing where group 73 announces one"},
    {1121, "LAYER table without group 70 after its name"},
    {1122, "LAYER table without group 0 after its group 70"},
    {1128, "LAYER table whose entries are not followed by 0 ENDTAB"},
    {1130, "a section does not start with 0 SECTION followed by a group with code 2, and the "
           "group is not 0 EOF"},
    {2000, "the conversion was stopped before its end"},
    {2001, "the KRD file would pass the size limit of the conversion"},
};

}  // namespace

// Looks for an exact match among the fixed statuses first, then composes the text from the range
// that holds the number.
std::string StatusDescription(uint16_t status) {
  for (const FixedStatus& fixed : kFixedStatuses) {
    if (fixed.status == status) return fixed.text;
  }
  for (const GroupStatusRange& range : kGroupRanges) {
    // The end is exclusive: for LINE, 1006 + 7 codes gives 1006 to 1012, which leaves 1013 for the
    // missing group.
    if (status >= range.first && status < range.first + range.codes.size()) {
      // The offset is the index into the codes: 1008 - 1006 = 2 picks 20, giving "LINE with group
      // 20 twice".
      int code = range.codes.begin()[status - range.first];
      return std::string(range.object) + " with group " + std::to_string(code) + " twice";
    }
    // Without the test for 0, status 0 would match the LTYPE entry row and be described as a
    // missing group.
    if (range.missingStatus != 0 && status == range.missingStatus) {
      // "2" for ATTDEF has no comma and gives "ATTDEF without group 2".
      bool single = std::string(range.required).find(',') == std::string::npos;
      return std::string(range.object) + (single ? " without group " : " without one of the groups ") +
             range.required;
    }
  }
  // Reached also by status 0 and by the gaps between the ranges, such as 1104.
  return "unknown error status " + std::to_string(status);
}

}  // namespace dxfkrd
