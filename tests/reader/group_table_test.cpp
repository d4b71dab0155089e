// Reading an object's groups by its group table: the rule of each code
// (small codes through the per-object code table, large and negative ones
// by a scan), the first rule of a code that a table names twice, repeats
// and untracked codes.
#include "reader/group_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reader/dxf_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// The groups of `groups` read from a real file by ReadObjectGroups.
struct ObjectRead {
  explicit ObjectRead(const std::vector<test::Group>& groups) {
    test::WriteFile(dir.File("in.dxf"), test::DxfText(groups));
    ResetReader(*cs);
    cs->dxfFile = cs->files->OpenRead(dir.File("in.dxf"));
  }
  ~ObjectRead() { cs->files->Close(cs->dxfFile); }

  test::TempDir dir;
  std::unique_ptr<ConversionState> cs = std::make_unique<ConversionState>();
  GroupReadout out;
};

// Statuses of a made-up object, and of another for a rule never used.
constexpr GroupStatuses kTestStatuses{"TEST", 901, {10, 127, 128, 210, -5, 1}, 1, 1000};
constexpr GroupStatuses kOtherStatuses{"OTHER", 950, {10}, 0, 0};

constexpr GroupRule kRules[] = {
    {10, Take::kReal, kTestStatuses.Repeated(10)},
    {127, Take::kReal, kTestStatuses.Repeated(127)},
    {128, Take::kReal, kTestStatuses.Repeated(128)},
    {210, Take::kReal, kTestStatuses.Repeated(210)},
    {-5, Take::kInteger, kTestStatuses.Repeated(-5)},
    {10, Take::kReal, kOtherStatuses.Repeated(10)},  // never used
    {1, Take::kText, kTestStatuses.Repeated(1)},
};

TEST(ReadObjectGroups, FindsTheFirstRuleOfEveryCode) {
  ObjectRead read({{10, "1.5"}, {127, "2.5"}, {128, "3.5"}, {210, "4.5"}, {-5, "-7"},
                   {1, "text"}, {11, "9"}, {1071, "9"}, {-6, "9"}, {0, "LINE"}});
  ASSERT_TRUE(ReadObjectGroups(*read.cs, kRules, 1, 1000, read.out));
  EXPECT_EQ(read.out.Real(0), 1.5);
  EXPECT_EQ(read.out.Real(1), 2.5);
  EXPECT_EQ(read.out.Real(2), 3.5);
  EXPECT_EQ(read.out.Real(3), 4.5);
  EXPECT_EQ(read.out.Integer(4), -7);
  EXPECT_FALSE(read.out.Seen(5));
  EXPECT_STREQ(read.out.Text(6), "text");
  EXPECT_EQ(read.cs->keywordIndex, kKeyLine);
}

TEST(ReadObjectGroups, ARepeatedGroupSetsTheStatusOfItsFirstRule) {
  struct Case {
    std::vector<test::Group> groups;
    uint16_t status;
  };
  const Case cases[] = {
      {{{10, "1"}, {10, "2"}, {0, "LINE"}}, 901},
      {{{10, "1"}, {127, "1"}, {127, "2"}, {0, "LINE"}}, 902},
      {{{10, "1"}, {210, "1"}, {210, "2"}, {0, "LINE"}}, 904},
      {{{10, "1"}, {-5, "1"}, {-5, "2"}, {0, "LINE"}}, 905},
      {{{1, "a"}, {0, "LINE"}}, 1000},  // required group 10 missing
  };
  for (const Case& c : cases) {
    ObjectRead read(c.groups);
    EXPECT_FALSE(ReadObjectGroups(*read.cs, kRules, 1, 1000, read.out));
    EXPECT_EQ(read.cs->conversionStatus, c.status);
  }
}

}  // namespace
}  // namespace dxfkrd
