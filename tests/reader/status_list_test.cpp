// The one list of statuses: every number has one meaning, and every status
// that an object's group table sets (each tracked group twice, a required
// group missing) is the one the list gives it, with words that name the
// object and the group. The objects are converted for real, each in the
// place a drawing holds it.
#include "reader/conversion_status.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::DxfText;
using test::Group;

// A value that every take of a group accepts.
std::string ValueFor(int16_t code) {
  switch (code) {
    case 8: return "0";
    case 1:
    case 2:
    case 3: return "NAME";
    case 6: return "CONTINUOUS";
    default: return "1";
  }
}

// A drawing that holds the object of `block` with the given groups after
// its group 0, where such an object belongs, then whatever it needs to end.
std::string DrawingHolding(const GroupStatuses* block, const std::vector<Group>& groups) {
  auto with = [&](std::vector<Group> before, const std::string& keyword, std::vector<Group> after) {
    before.push_back({0, keyword});
    before.insert(before.end(), groups.begin(), groups.end());
    before.insert(before.end(), after.begin(), after.end());
    return DxfText(before);
  };
  const std::vector<Group> entities = {{0, "SECTION"}, {2, "ENTITIES"}};
  const std::vector<Group> end = {{0, "ENDSEC"}, {0, "EOF"}};
  std::map<const GroupStatuses*, std::string> keywords = {
      {&kLineStatuses, "LINE"},   {&kCircleStatuses, "CIRCLE"},     {&kArcStatuses, "ARC"},
      {&kSolidStatuses, "SOLID"}, {&kPointStatuses, "POINT"},       {&kTraceStatuses, "TRACE"},
      {&kTextStatuses, "TEXT"},   {&kPolylineStatuses, "POLYLINE"}, {&kInsertStatuses, "INSERT"},
      {&kAttdefStatuses, "ATTDEF"},
  };
  if (keywords.count(block) != 0) return with(entities, keywords[block], end);
  if (block == &kVertexStatuses) {
    std::vector<Group> before = entities;
    before.insert(before.end(), {{0, "POLYLINE"}, {8, "0"}, {66, "1"}});
    return with(before, "VERTEX", {{0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}});
  }
  if (block == &kAttribStatuses) {
    std::vector<Group> before = entities;
    before.insert(before.end(),
                  {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {66, "1"}});
    return with(before, "ATTRIB", {{0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}});
  }
  if (block == &kLtypeEntryStatuses || block == &kLayerEntryStatuses) {
    const std::string table = block == &kLtypeEntryStatuses ? "LTYPE" : "LAYER";
    return with({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, table}, {70, "1"}}, table,
                {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "EOF"}});
  }
  EXPECT_EQ(block, &kBlockStatuses) << "a block without a place in a drawing";
  return with({{0, "SECTION"}, {2, "BLOCKS"}}, "BLOCK", {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "EOF"}});
}

TEST(StatusList, EveryNumberHasOneMeaning) {
  std::map<uint16_t, std::string> meanings;
  auto enter = [&](uint16_t status, const std::string& owner) {
    EXPECT_NE(status, kStatusOk);
    EXPECT_TRUE(meanings.emplace(status, owner).second)
        << status << " is both " << meanings[status] << " and " << owner;
  };
  for (const FixedStatus& fixed : kFixedStatuses) {
    enter(fixed.status, fixed.text);
    // The words a user is shown are the entry's own, not those of a block
    // that would cover the same number.
    EXPECT_EQ(StatusDescription(fixed.status), fixed.text) << fixed.status;
  }
  for (const GroupStatuses* block : kGroupStatusBlocks) {
    ASSERT_GT(block->codeCount, 0);
    ASSERT_LE(block->requiredCount, block->codeCount);
    for (int i = 0; i < block->codeCount; ++i) {
      enter(static_cast<uint16_t>(block->firstRepeated + i), block->object);
    }
    if (block->missing != 0) enter(block->missing, std::string(block->object) + " missing");
  }
  EXPECT_EQ(StatusDescription(1131), "unknown error status 1131");
  EXPECT_EQ(StatusDescription(1999), "unknown error status 1999");
}

TEST(StatusList, EveryStatusAGroupTableSetsIsTheListsWithItsWords) {
  for (const GroupStatuses* block : kGroupStatusBlocks) {
    std::vector<Group> required;
    for (int i = 0; i < block->requiredCount; ++i) {
      required.push_back({block->codes[i], ValueFor(block->codes[i])});
    }
    for (int i = 0; i < block->codeCount; ++i) {
      const int16_t code = block->codes[i];
      std::vector<Group> groups = required;
      if (i >= block->requiredCount) groups.push_back({code, ValueFor(code)});
      groups.push_back({code, ValueFor(code)});
      auto outcome = test::ConvertDxf(DrawingHolding(block, groups));
      const uint16_t expected = static_cast<uint16_t>(block->firstRepeated + i);
      EXPECT_EQ(outcome.status, expected) << block->object << " with group " << code << " twice";
      EXPECT_EQ(StatusDescription(outcome.status),
                std::string(block->object) + " with group " + std::to_string(code) + " twice");
    }
    if (block->missing == 0) continue;
    auto outcome = test::ConvertDxf(DrawingHolding(block, {}));
    EXPECT_EQ(outcome.status, block->missing) << block->object << " without its groups";
    const std::string words = StatusDescription(outcome.status);
    EXPECT_EQ(words.rfind(std::string(block->object) + " without ", 0), 0u) << words;
    EXPECT_NE(words.find(std::to_string(block->codes[0])), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace dxfkrd
