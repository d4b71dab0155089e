// The convert commands' driver as the window uses it: the status texts in
// their order, the question after a failed file and what each answer does
// to the run and its count, the single file's completion text, and the
// names in upper case.
#include "driver/convert_commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::TempDir;

const std::string kGood = test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}});
const std::string kBad = "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n0\nEOF\n";

// Records what the driver shows, as a window would show it.
class RecordingClient : public ConvertCommandsUi {
 public:
  bool answer = false;
  std::vector<std::string> shown;  // status texts, questions, boxes and the beep, in order

  void ShowStatus(StatusKind, const std::string& text) override { shown.push_back(text); }
  void FileFinished(const ConvertItem&, const ConvertOutcome& outcome) override {
    for (const std::string& alert : outcome.alerts) shown.push_back("box: " + alert.substr(0, alert.find('\n')));
  }
  bool ContinueAfterFailure(const ConvertItem&, const ConvertOutcome&) override {
    shown.push_back(std::string("question:") + kContinueQuestion);
    return answer;
  }
  void RunEnded() override { shown.push_back("beep"); }
};

DirectoryListing ThreeDrawingsTheSecondFailing(const TempDir& dir) {
  test::WriteFile(dir.File("plan1.dxf"), kGood);
  test::WriteFile(dir.File("plan2.dxf"), kBad);
  test::WriteFile(dir.File("plan3.dxf"), kGood);
  DirectoryListingRequest request;
  request.sourceDirectory = dir.path();
  request.targetDirectory = dir.path();
  request.shownCase = PathCase::kUpper;
  return ListDirectory(request);
}

TEST(ConvertCommands, AFailureAsksWhetherToGoOn) {
  const char* const kQuestion = "question:\nContinue conversion\nwith next file?";
  for (bool answer : {false, true}) {
    TempDir dir;
    DirectoryListing listing = ThreeDrawingsTheSecondFailing(dir);
    ASSERT_EQ(listing.items.size(), 3u);
    RecordingClient client;
    client.answer = answer;
    ConvertRunResult result = ConvertFiles(listing.items, DefaultSettings(), ConvertRunOptions{}, client);
    std::vector<std::string> expected = {
        "Converting \"PLAN1.DXF\" to \"PLAN1.KRD\"...",
        "Converting \"PLAN2.DXF\" to \"PLAN2.KRD\"...",
        "box: Conversion stopped due to an error!",
        kQuestion,
    };
    if (answer) expected.push_back("Converting \"PLAN3.DXF\" to \"PLAN3.KRD\"...");
    expected.push_back("beep");
    expected.push_back(answer ? "Conversion complete. 3 files have been converted."
                              : "Conversion complete. 2 files have been converted.");
    EXPECT_EQ(client.shown, expected) << answer;
    EXPECT_EQ(result.started, answer ? 3 : 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(test::FileExists(dir.File("plan3.krd")), answer);
    EXPECT_FALSE(test::FileExists(dir.File("plan2.krd")));
  }
}

// Only normal files are drawings: a link that leads nowhere is left out,
// whatever entry came before it.
TEST(ConvertCommands, ListingLeavesOutLinksThatLeadNowhere) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), kGood);
  ASSERT_EQ(::symlink("missing.dxf", dir.File("b.dxf").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.File("c.dxf").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("missing.dxf", dir.File("d.dxf").c_str()), 0);
  test::WriteFile(dir.File("e.DXF"), kGood);
  DirectoryListingRequest request;
  request.sourceDirectory = dir.path();
  request.targetDirectory = dir.File("out");
  std::vector<std::string> listed;
  for (const ConvertItem& item : ListDirectory(request).items) listed.push_back(item.sourceShown);
  EXPECT_EQ(listed, (std::vector<std::string>{"a.dxf", "e.DXF"}));
}

TEST(ConvertCommands, EmptyDirectoryAndSingleFile) {
  TempDir dir;
  DirectoryListingRequest request;
  request.sourceDirectory = dir.path();
  request.targetDirectory = dir.path();
  RecordingClient empty;
  ConvertFiles(ListDirectory(request).items, DefaultSettings(), ConvertRunOptions{}, empty);
  EXPECT_EQ(empty.shown, (std::vector<std::string>{"beep", "Conversion complete. 0 files have been converted."}));

  // The single file reports the lines read, also after a failure.
  test::WriteFile(dir.File("bad.dxf"), kBad);
  ConvertItem item;
  item.source = dir.File("bad.dxf");
  item.target = dir.File("bad.krd");
  item.sourceShown = "BAD.DXF";
  item.targetShown = "BAD.KRD";
  RecordingClient single;
  ConvertOutcome outcome = ConvertSingleFile(item, DefaultSettings(), ConvertRunOptions{}, single);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(single.shown, (std::vector<std::string>{"Converting \"BAD.DXF\" to \"BAD.KRD\"...",
                                                    "box: Conversion stopped due to an error!", "beep",
                                                    "Conversion complete. 4 lines have been converted."}));
}

TEST(ConvertCommands, AStopLeavesNothingAndReportsNoMore) {
  TempDir dir;
  DirectoryListing listing = ThreeDrawingsTheSecondFailing(dir);
  std::atomic<bool> stop{true};
  ConvertRunOptions options;
  options.stop = &stop;
  RecordingClient client;
  ConvertRunResult result = ConvertFiles(listing.items, DefaultSettings(), options, client);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.started, 0);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plan1.dxf", "plan2.dxf", "plan3.dxf"}));

  // A single file stopped is told apart from one converted.
  ConvertOutcome single = ConvertSingleFile(listing.items[0], DefaultSettings(), options, client);
  EXPECT_TRUE(single.stopped);
  EXPECT_FALSE(test::FileExists(dir.File("plan1.krd")));
}

}  // namespace
}  // namespace dxfkrd
