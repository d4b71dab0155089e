// `convert` with "-" as source or target: standard input and output give the
// bytes of a file-to-file run, a failure writes nothing anywhere, and a KRD
// file never goes to a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "krd/krd_records.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::CliStreams;
using test::RunCli;
using test::TempDir;

// The KRD bytes without the two date texts of the header, which tell when
// the file was written.
std::string WithoutDates(std::string krd) {
  for (std::size_t offset : {kKrdCreationTimeOffset, kKrdLastEditionTimeOffset}) {
    // Dots of the same length keep every other offset in place. The size check passes over a text
    // too short to hold the field, where replace could throw.
    if (krd.size() >= offset + kKrdHeaderTextSize) krd.replace(offset, kKrdHeaderTextSize, kKrdHeaderTextSize, '.');
  }
  return krd;
}

// The title ends at its first NUL. A field filled to its end has none; find then gives npos and
// the whole field is the title. A krd shorter than the title's offset makes substr throw.
std::string TitleOf(const std::string& krd) {
  std::string field = krd.substr(kKrdTitleOffset, kKrdTitleSize);
  return field.substr(0, field.find('\0'));
}

TEST(CliStreams, StandardInputAndOutputGiveTheBytesOfAFileRun) {
  TempDir dir;
  std::string source = dir.File("sample.dxf");
  test::WriteFile(source, test::ReadFile(test::TestDataPath("ezdxf_ASCII_R12.dxf")));
  ASSERT_EQ(RunCli({"convert", source, dir.File("sample.krd")}).exitCode, 0);
  std::string reference = WithoutDates(test::ReadFile(dir.File("sample.krd")));
  ASSERT_EQ(TitleOf(reference), "sample");

  struct Case {
    std::vector<std::string> args;
    bool fromInput;
    const char* title;  // a drawing from standard input is named after its target
  };
  // A drawing read from a file has that file's name as its title even when the result goes to
  // standard output. Leaving out the target means standard output, as a second - does.
  const Case cases[] = {
      {{"convert", "-", dir.File("piped/sample.krd")}, true, "sample"},
      {{"convert", source, "-"}, false, "sample"},
      {{"convert", "-", "-"}, true, ""},
      {{"convert", "-"}, true, ""},
  };
  ASSERT_EQ(::mkdir(dir.File("piped").c_str(), 0700), 0);
  TempDir spool;  // where a KRD file for standard output waits
  for (const Case& c : cases) {
    std::string joined = c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : "");
    CliStreams streams;
    if (c.fromInput) streams.inputPath = source;
    // TMPDIR points to a directory of the test's own, so anything a run leaves there shows up in
    // spool.Entries() at the end.
    auto result = RunCli(c.args, "", {"TMPDIR=" + spool.path()}, streams);
    EXPECT_EQ(result.exitCode, 0) << joined << result.err;
    EXPECT_EQ(result.err, "") << joined;
    // The size is tested first, because a run with two arguments has no args[2].
    bool toOutput = c.args.size() == 2 || c.args[2] == "-";
    std::string krd = toOutput ? result.out : test::ReadFile(c.args[2]);
    EXPECT_EQ(TitleOf(krd), c.title) << joined;
    std::string expected = reference;
    // The title has been checked on its own and may differ from the reference, so the result's own
    // title field goes into the expected bytes. Everything else but the dates must agree.
    expected.replace(kKrdTitleOffset, kKrdTitleSize, krd.substr(kKrdTitleOffset, kKrdTitleSize));
    // EXPECT_TRUE on the comparison keeps a failure from printing both binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(WithoutDates(krd) == expected) << joined;
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"piped", "sample.dxf", "sample.krd"}));
  EXPECT_EQ(spool.Entries(), std::vector<std::string>{});
}

TEST(CliStreams, FailureWritesNothingAndReportsAsAFileRun) {
  TempDir dir;
  std::string bad = dir.File("bad.dxf");
  // The LINE has x and y of its start (10 and 20) but only x of its end (11). Without group 21 the
  // conversion fails.
  test::WriteFile(bad, test::DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}}));
  test::WriteFile(dir.File("kept.krd"), "keep me");
  auto fileRun = RunCli({"convert", bad, dir.File("new.krd")});
  ASSERT_EQ(fileRun.exitCode, 1);

  const std::vector<std::vector<std::string>> runs = {
      {"convert", "-", dir.File("kept.krd")},
      {"convert", bad, "-"},
      {"convert", "-", "-"},
  };
  TempDir spool;
  for (const auto& args : runs) {
    auto result = RunCli(args, "", {"TMPDIR=" + spool.path()}, CliStreams{args[1] == "-" ? bad : ""});
    EXPECT_EQ(result.exitCode, 1) << args[1] << " " << args[2];
    // The text must be the same whether a file or a standard stream is used, so it cannot name the
    // source or the target.
    EXPECT_EQ(result.err, fileRun.err) << args[1] << " " << args[2];
    EXPECT_EQ(result.out, "") << args[1] << " " << args[2];
  }
  EXPECT_EQ(test::ReadFile(dir.File("kept.krd")), "keep me");
  // new.krd is not in the list: the failed file run must leave nothing behind either.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"bad.dxf", "kept.krd"}));
  EXPECT_EQ(spool.Entries(), std::vector<std::string>{});

  // A binary drawing on standard input is named as such.
  auto binary = RunCli({"convert", "-", "-"}, "", {}, CliStreams{test::TestDataPath("trimesh_ae.r12b.dxf")});
  EXPECT_EQ(binary.exitCode, 1);
  EXPECT_NE(binary.err.find("standard input is a binary DXF file"), std::string::npos) << binary.err;
}

TEST(CliStreams, ReadOverLineGoesToStandardErrorBesideAKrdOnStandardOutput) {
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}}));
  auto result = RunCli({"convert", dir.File("a.dxf"), "-"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "read over: 1 SHAPE\n");
  // sizeof counts the NUL that ends the magic text; the subtraction leaves it out of the
  // comparison.
  EXPECT_EQ(result.out.substr(0, sizeof kKrdMagic - 1), kKrdMagic);
  auto quiet = RunCli({"convert", "--quiet", dir.File("a.dxf"), "-"});
  EXPECT_EQ(quiet.err, "");
}

// True when this machine gives out pseudo-terminals (a container may not).
bool PseudoTerminalsAvailable() {
  // O_NOCTTY keeps the probe from becoming the controlling terminal of the test process.
  int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  ::close(terminal);
  return true;
}

TEST(CliStreams, NoKrdFileOnATerminal) {
  if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "this machine gives out no pseudo-terminal";
  TempDir dir;
  test::WriteFile(dir.File("a.dxf"), test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}}));
  // Both ways to ask for standard output are tried, - and no target at all. The same drawing
  // converts with exit code 0 in the test above, so the refusal is due to the terminal alone.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", dir.File("a.dxf"), "-"},
                                               std::vector<std::string>{"convert", "-"}}) {
    auto result = RunCli(args, "", {}, CliStreams{dir.File("a.dxf"), true});
    EXPECT_EQ(result.exitCode, 2) << args[1];
    EXPECT_NE(result.err.find("refusing to write a KRD file to the terminal"), std::string::npos) << result.err;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.dxf"});
}

TEST(CliStreams, StandardInputIsNotOneOfSeveralSources) {
  TempDir dir;
  // With --output-dir, - is refused even when it is the one source given.
  auto result = RunCli({"convert", "--output-dir", dir.path(), "-"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("standard input (-) cannot be one of several sources"), std::string::npos) << result.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace dxfkrd
