// Conversions side by side: several threads convert the test drawings at
// once, each with its own state, and every KRD file and status is the one
// that the same drawing gives when converted alone. The state holds no
// pointer into shared scratch space, and nothing of the core is global.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "conversion/conversion_run.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// A state is too large for a thread's stack and is never copied.
static_assert(!std::is_copy_constructible_v<ConversionState>);
static_assert(!std::is_copy_assignable_v<ConversionState>);
static_assert(!std::is_destructible_v<ConversionState>, "a state on the stack would compile");

const char* const kDrawings[] = {
    "assimp_lineTest.dxf",
    "ezdxf_AC1003_LINE_Example.dxf",
    "ezdxf_ASCII_R12.dxf",
    "ezdxf_AutoPOL_input_clean.dxf",
    "ezdxf_POLI-ALL210_12.DXF",
    "ezdxf_r12_blocks_with_no_names.dxf",
    "ixmilia_diamond-bin.dxf",
    "libredwg_r2.6_entities.dxf",
    "trimesh_ae.r12b.dxf",
};
constexpr std::size_t kDrawingCount = std::size(kDrawings);

struct Result {
  uint16_t status = 0;
  std::string krd;
};

// Converts drawing `index` into `dir` with a state of its own.
Result ConvertOne(std::size_t index, const test::TempDir& dir) {
  auto cs = std::make_unique<ConversionState>();
  cs->fixedTime = test::FixedTestTime();
  cs->sourcePath = test::TestDataPath(kDrawings[index]);
  cs->targetPath = dir.File("drawing" + std::to_string(index) + ".krd");
  Result result;
  ConvertFile(*cs, DefaultSettings());
  result.status = cs->conversionStatus;
  if (test::FileExists(cs->targetPath)) result.krd = test::ReadFile(cs->targetPath);
  return result;
}

TEST(ParallelConversion, ThreadsGiveTheBytesOfOneAfterAnother) {
  std::vector<Result> alone;
  {
    test::TempDir dir;
    for (std::size_t i = 0; i < kDrawingCount; ++i) alone.push_back(ConvertOne(i, dir));
  }
  int converted = 0;
  for (const Result& result : alone) converted += result.status == 0 && !result.krd.empty();
  ASSERT_GE(converted, 5) << "the drawings should mostly convert";

  // Each thread starts at another drawing and goes round twice, so that
  // different drawings are converted at the same moment.
  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kRounds = 2;
  std::vector<std::vector<Result>> results(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      test::TempDir dir;
      for (std::size_t n = 0; n < kRounds * kDrawingCount; ++n) {
        results[t].push_back(ConvertOne((t * 2 + n) % kDrawingCount, dir));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), kRounds * kDrawingCount);
    for (std::size_t n = 0; n < results[t].size(); ++n) {
      const std::size_t index = (t * 2 + n) % kDrawingCount;
      EXPECT_EQ(results[t][n].status, alone[index].status) << kDrawings[index];
      EXPECT_TRUE(results[t][n].krd == alone[index].krd) << kDrawings[index] << " on thread " << t;
    }
  }
}

}  // namespace
}  // namespace dxfkrd
