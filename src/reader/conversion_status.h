// Every error status of a conversion run, in one list: its number, its name
// and what it means. A run keeps the first non-zero status it meets and ends
// with it; the error box shows the number.
//
// Two kinds of entry. Statuses of one fault each are named constants below,
// explained in kFixedStatuses. The statuses of the objects that are read by
// a group table (group_table.h) come in blocks, one GroupStatuses per
// object: one status for each tracked group that occurs twice, consecutive
// in the order of the object's codes, then one for a required group that is
// missing. The group tables take their numbers from these blocks
// (GroupStatuses::Repeated, at compile time; a plain number in a table does
// not compile), so a table and the explanation of its numbers cannot drift
// apart. An object that gets a group table gets its block here, with
// numbers that no other entry uses (the StatusList test checks that).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "krd/krd_writer.h"

namespace dxfkrd {

inline constexpr uint16_t kStatusOk = 0;

// Files and the reader.
inline constexpr uint16_t kStatusCannotOpenDxf = 1;
inline constexpr uint16_t kStatusCannotCreateKrd = 2;
inline constexpr uint16_t kStatusBlockFile = 3;
inline constexpr uint16_t kStatusShortWrite = kKrdStatusShortWrite;
inline constexpr uint16_t kStatusReadError = 5;
inline constexpr uint16_t kStatusMalformedGroup = 6;

// Sections and objects.
inline constexpr uint16_t kStatusSectionOrder = 1005;
// The reader's name for 1005: the file ends between two groups, before 0 EOF.
inline constexpr uint16_t kStatusEndsWithoutEof = kStatusSectionOrder;
inline constexpr uint16_t kStatusPolylineNoSeqend = 1083;
inline constexpr uint16_t kStatusInsertNoSeqend = 1099;
inline constexpr uint16_t kStatusHeaderNotClosed = 1106;
inline constexpr uint16_t kStatusTablesNoGroup0 = 1109;
inline constexpr uint16_t kStatusTableNoName = 1110;
inline constexpr uint16_t kStatusAfterEndtabNoGroup0 = 1111;
inline constexpr uint16_t kStatusNotTableOrEndsec = 1112;
inline constexpr uint16_t kStatusLtypeTableNo70 = 1113;
inline constexpr uint16_t kStatusLtypeTableNoGroup0 = 1114;
inline constexpr uint16_t kStatusLtypeTableNoEndtab = 1115;
inline constexpr uint16_t kStatusLtype73Negative = 1118;
inline constexpr uint16_t kStatusLtypeLengthMissing = 1120;
inline constexpr uint16_t kStatusLayerTableNo70 = 1121;
inline constexpr uint16_t kStatusLayerTableNoGroup0 = 1122;
inline constexpr uint16_t kStatusLayerTableNoEndtab = 1128;
inline constexpr uint16_t kStatusNoSection = 1130;

// The run itself, beyond the faults of a drawing: numbers above every
// status that a drawing's content can give, so that no front end mistakes
// them for one.
inline constexpr uint16_t kStatusStopped = 2000;
inline constexpr uint16_t kStatusOutputLimit = kKrdStatusOutputLimit;

struct FixedStatus {
  uint16_t status;
  const char* text;
};

inline constexpr FixedStatus kFixedStatuses[] = {
    {kStatusCannotOpenDxf, "the DXF file cannot be opened"},
    {kStatusCannotCreateKrd, "the KRD file cannot be created"},
    {kStatusBlockFile, "the temporary block file cannot be created or reopened, or copying it "
                       "into the KRD file failed"},
    {kStatusShortWrite, "a write to the KRD file or the block file wrote fewer bytes than asked "
                        "(disk full?)"},
    {kStatusReadError, "the DXF file cannot be read"},
    {kStatusMalformedGroup, "a DXF line longer than 255 characters, a code line that is not an "
                            "integer, or a file that ends inside a group"},
    {kStatusSectionOrder, "the sections are not followed by 0 EOF: a section of another name, a "
                          "repeated section, one out of order, or the file ends without 0 EOF"},
    {kStatusPolylineNoSeqend, "the entity after the vertices of a POLYLINE is not SEQEND"},
    {kStatusInsertNoSeqend, "the attributes of an INSERT are not closed by SEQEND"},
    {kStatusHeaderNotClosed, "the HEADER section does not end with 0 ENDSEC"},
    {kStatusTablesNoGroup0, "TABLES section: the first group after 2 TABLES does not have code 0"},
    {kStatusTableNoName, "TABLES section: the group after 0 TABLE does not have code 2"},
    {kStatusAfterEndtabNoGroup0,
     "TABLES section: the group after a table's 0 ENDTAB does not have code 0"},
    {kStatusNotTableOrEndsec, "TABLES section: a group 0 that should start a table or end the "
                              "section is neither TABLE nor ENDSEC"},
    {kStatusLtypeTableNo70, "LTYPE table without group 70 after its name"},
    {kStatusLtypeTableNoGroup0, "LTYPE table without group 0 after its group 70"},
    {kStatusLtypeTableNoEndtab, "LTYPE table whose entries are not followed by 0 ENDTAB"},
    {kStatusLtype73Negative, "LTYPE entry with a negative group 73"},
    {kStatusLtypeLengthMissing, "LTYPE entry with a group 49 missing where group 73 announces one"},
    {kStatusLayerTableNo70, "LAYER table without group 70 after its name"},
    {kStatusLayerTableNoGroup0, "LAYER table without group 0 after its group 70"},
    {kStatusLayerTableNoEndtab, "LAYER table whose entries are not followed by 0 ENDTAB"},
    {kStatusNoSection, "a section does not start with 0 SECTION followed by a group with code 2, "
                       "and the group is not 0 EOF"},
    {kStatusStopped, "the conversion was stopped before its end (by the user, a signal or the "
                     "program)"},
    {kStatusOutputLimit, "the KRD file would pass the size limit of the conversion"},
};

// Called where a group table names a code that its object's block does not
// list; never defined, so such a table does not compile.
void GroupCodeMissingFromItsStatusBlock();

struct GroupStatuses;

// The status of a tracked group that occurs twice, as a group table holds
// it: made only by GroupStatuses::Repeated, so that a table cannot hold a
// number that the list does not explain.
class RepeatedGroupStatus {
 public:
  constexpr uint16_t value() const { return value_; }

 private:
  friend struct GroupStatuses;
  consteval explicit RepeatedGroupStatus(uint16_t value) : value_(value) {}
  uint16_t value_;
};

// The statuses of one object read by a group table.
struct GroupStatuses {
  static constexpr std::size_t kMaxCodes = 16;

  const char* object;            // as the explanations name it
  uint16_t firstRepeated;        // status of the first code occurring twice
  std::array<int16_t, kMaxCodes> codes{};
  int codeCount = 0;
  int requiredCount = 0;         // the first codes are the required ones
  uint16_t missing = 0;          // a required group is missing

  consteval GroupStatuses(const char* objectName, uint16_t first,
                          std::initializer_list<int16_t> tracked, int required,
                          uint16_t missingStatus)
      : object(objectName), firstRepeated(first), requiredCount(required), missing(missingStatus) {
    for (int16_t code : tracked) codes[static_cast<std::size_t>(codeCount++)] = code;
  }

  // The status of `code` occurring twice; a code outside the block stops
  // the compilation.
  consteval RepeatedGroupStatus Repeated(int16_t code) const {
    for (int i = 0; i < codeCount; ++i) {
      if (codes[static_cast<std::size_t>(i)] == code) {
        return RepeatedGroupStatus(static_cast<uint16_t>(firstRepeated + i));
      }
    }
    GroupCodeMissingFromItsStatusBlock();
    return RepeatedGroupStatus(0);
  }

  constexpr uint16_t LastRepeated() const {
    return static_cast<uint16_t>(firstRepeated + codeCount - 1);
  }
};

inline constexpr GroupStatuses kVertexStatuses{"VERTEX", 1000, {10, 20, 42, 70}, 2, 1004};
inline constexpr GroupStatuses kLineStatuses{"LINE", 1006, {8, 10, 20, 11, 21, 6, 62}, 5, 1013};
inline constexpr GroupStatuses kCircleStatuses{"CIRCLE", 1014, {8, 10, 20, 40, 6, 62}, 4, 1020};
inline constexpr GroupStatuses kArcStatuses{"ARC", 1021, {8, 10, 20, 40, 50, 51, 6, 62}, 6, 1029};
inline constexpr GroupStatuses kSolidStatuses{
    "SOLID or 3DFACE", 1030, {8, 10, 20, 11, 21, 12, 22, 13, 23, 6, 62}, 7, 1041};
inline constexpr GroupStatuses kPointStatuses{"POINT", 1042, {8, 10, 20, 6, 62}, 3, 1047};
inline constexpr GroupStatuses kTraceStatuses{
    "TRACE", 1048, {8, 10, 20, 11, 21, 12, 22, 13, 23, 6, 62}, 9, 1059};
inline constexpr GroupStatuses kTextStatuses{
    "TEXT", 1060, {8, 10, 20, 40, 1, 50, 51, 41, 71, 6, 62}, 5, 1071};
inline constexpr GroupStatuses kPolylineStatuses{
    "POLYLINE", 1072, {8, 70, 40, 41, 71, 72, 73, 74, 6, 62}, 1, 1082};
inline constexpr GroupStatuses kInsertStatuses{
    "INSERT", 1084, {8, 2, 10, 20, 70, 71, 44, 45, 66, 50, 41, 42, 6, 62}, 4, 1098};
inline constexpr GroupStatuses kAttdefStatuses{"ATTDEF", 1100, {2, 3, 1}, 1, 1103};
inline constexpr GroupStatuses kLtypeEntryStatuses{"LTYPE entry", 1116, {2, 73}, 1, 1119};
inline constexpr GroupStatuses kLayerEntryStatuses{"LAYER entry", 1123, {2, 70, 62, 6}, 4, 1127};
inline constexpr GroupStatuses kBlockStatuses{"BLOCK", 1132, {2, 10, 20}, 3, 1135};
inline constexpr GroupStatuses kAttribStatuses{"ATTRIB", 1138, {2, 1}, 2, 1140};

inline constexpr const GroupStatuses* kGroupStatusBlocks[] = {
    &kVertexStatuses,   &kLineStatuses,     &kCircleStatuses,     &kArcStatuses,
    &kSolidStatuses,    &kPointStatuses,    &kTraceStatuses,      &kTextStatuses,
    &kPolylineStatuses, &kInsertStatuses,   &kAttdefStatuses,     &kLtypeEntryStatuses,
    &kLayerEntryStatuses, &kBlockStatuses,  &kAttribStatuses,
};

// What a status means, in one line: "LINE without one of the groups 8, 10,
// 20, 11, 21". An unknown number gives "unknown error status N".
std::string StatusDescription(uint16_t status);

}  // namespace dxfkrd
