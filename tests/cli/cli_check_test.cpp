// The check command: its lines and verdicts, its JSON document, its exit
// status, the drawing's texts escaped, and nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::DrawingWithEntities;
using test::RunCli;
using test::TempDir;

// Three faults: a LINE without its end point's y, a CIRCLE whose radius
// comes twice, a TEXT on a layer the table does not hold, and an MTEXT that
// the classic reading reads over.
std::string ThreeFaults() {
  return DrawingWithEntities({
      {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"},
      {0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}, {40, "3"},
      {0, "TEXT"}, {8, "NOTES"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {1, "Plan"},
      {0, "MTEXT"}, {8, "0"}, {1, "x"},
  });
}

TEST(CliCheck, ListsEveryProblemWithItsLineAndAVerdict) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), ThreeFaults());
  test::WriteFile(dir.File("good.dxf"), DrawingWithEntities({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}}));
  auto result = RunCli({"check", "plan.dxf", "good.dxf"}, dir.path());
  // One file that would stop is enough for status 1, though the other converts. Problems found in
  // a drawing are results and go to standard output, so standard error stays empty.
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "plan.dxf:16: error 1013: LINE without one of the groups 8, 10, 20, 11, 21 (in the LINE at line 6)\n"
            "plan.dxf:26: error 1017: CIRCLE with group 40 twice (in the CIRCLE at line 16)\n"
            "plan.dxf:40: warning: 1 MTEXT read over, not converted\n"
            "plan.dxf:30: warning: layer NOTES referenced 1 time but not in the LAYER table (layer number 0)\n"
            "plan.dxf: would stop at line 16 with status 1013 (and 1 further error), 2 warnings\n"
            "good.dxf: converts\n");
  // The conversion stops where the check says.
  auto converted = RunCli({"convert", "--quiet", "plan.dxf"}, dir.path());
  // The conversion must name the first error of the check, with the same status and line.
  EXPECT_NE(converted.err.find("Error status: 1013\nLast line processed: 16"), std::string::npos) << converted.err;
}

// The three files cover the outcomes: one stops at an error, one converts with a warning, and one
// is not there at all. The missing file gets its own object and does not break off the document.
TEST(CliCheck, JsonIsOneDocumentWithAnObjectPerFile) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), ThreeFaults());
  test::WriteFile(dir.File("empty.dxf"), DrawingWithEntities({}));
  auto result = RunCli({"check", "--format", "json", "plan.dxf", "empty.dxf", "gone.dxf"}, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  const std::string& json = result.out;
  // Empty output ends the test here, before the subtraction of 2 from its size below could wrap
  // round.
  ASSERT_EQ(json.substr(0, 1), "[");
  EXPECT_EQ(json.substr(json.size() - 2), "]\n");
  EXPECT_NE(json.find("{\"name\": \"plan.dxf\", \"verdict\": \"stops\", \"summary\": \"would stop at line 16 with "
                      "status 1013 (and 1 further error), 2 warnings\", \"status\": 1013, \"line\": 16, "
                      "\"errors\": 2, \"warnings\": 2,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"severity\": \"error\", \"kind\": \"error\", \"status\": 1013, \"line\": 16, \"object\": "
                      "\"LINE\", \"object_line\": 6, \"count\": 1, \"message\": \"LINE without one of the groups "
                      "8, 10, 20, 11, 21 (in the LINE at line 6)\"}"),
            std::string::npos)
      << json;
  // This warning has no object of its own to point back to, so object_line is null and not 0. Its
  // line is that of the MTEXT.
  EXPECT_NE(json.find("{\"severity\": \"warning\", \"kind\": \"read-over\", \"status\": 0, \"line\": 40, "
                      "\"object\": \"MTEXT\", \"object_line\": null, \"count\": 1,"),
            std::string::npos)
      << json;
  // A drawing without entities is no error: it still converts, and the warning has a kind of its
  // own.
  EXPECT_NE(json.find("{\"name\": \"empty.dxf\", \"verdict\": \"converts-with-warnings\""), std::string::npos);
  EXPECT_NE(json.find("\"kind\": \"empty-drawing\""), std::string::npos);
  EXPECT_NE(json.find("{\"name\": \"gone.dxf\", \"verdict\": \"stops\""), std::string::npos);
  EXPECT_NE(json.find("the DXF file cannot be opened: No such file or directory"), std::string::npos);
  // One document: three objects, each opened and closed once.
  std::size_t objects = 0;
  // Only the object of a file begins with "name"; the objects of its problems begin with
  // "severity" and are not counted.
  for (std::size_t at = json.find("{\"name\""); at != std::string::npos; at = json.find("{\"name\"", at + 1)) ++objects;
  EXPECT_EQ(objects, 3u);
}

// The layer name holds an escape character, which would let a drawing send control sequences to
// the user's terminal. Warnings alone leave the exit status at 0.
TEST(CliCheck, TextsOfTheDrawingAreEscapedAndNothingIsWritten) {
  TempDir dir;
  test::WriteFile(dir.File("esc.dxf"), DrawingWithEntities({{0, "POINT"}, {8, "L\x1b[31m"}, {10, "1"}, {20, "2"}}));
  auto text = RunCli({"check", "esc.dxf"}, dir.path());
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("layer L\\x1b[31m referenced"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  auto json = RunCli({"check", "--format=json", "esc.dxf"}, dir.path());
  EXPECT_NE(json.out.find("\"object\": \"L\\u001b[31m\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  // The whole directory is compared after two checks, so a KRD file or a working file left behind
  // would show.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"esc.dxf"});
  // A name that is not UTF-8 still gives a valid document.
  auto latin1 = RunCli({"check", "--format", "json", "pl\xe4n.dxf"}, dir.path());
  // The byte E4 alone is not valid UTF-8 and becomes the replacement character U+FFFD. The file
  // need not exist, since its object carries the name in any case.
  EXPECT_NE(latin1.out.find("{\"name\": \"pl\\ufffdn.dxf\""), std::string::npos) << latin1.out;
}

TEST(CliCheck, SizeLimitAndReadingModeAsForTheConversion) {
  TempDir dir;
  std::vector<test::Group> entities;
  for (int i = 0; i < 50; ++i) entities.insert(entities.end(), {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}});
  test::WriteFile(dir.File("points.dxf"), DrawingWithEntities(entities));
  // The check has to work out the size of the result to meet this limit, though it writes no file.
  // The same drawing passes below without the option.
  auto limited = RunCli({"check", "--max-output", "1000", "points.dxf"}, dir.path());
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_NE(limited.out.find("error 2001: the KRD file would pass the size limit of the conversion (the limit is "
                             "1000 bytes)"),
            std::string::npos)
      << limited.out;
  EXPECT_EQ(RunCli({"check", "points.dxf"}, dir.path()).exitCode, 0);

  // One drawing gives both outcomes: it fails in the default reading and converts with --modern.
  // The exact output at the end shows that not even a warning is left then.
  test::WriteFile(dir.File("r2000.dxf"),
                  DrawingWithEntities({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}},
                                      {{0, "SECTION"}, {2, "CLASSES"}, {0, "ENDSEC"}}));
  EXPECT_EQ(RunCli({"check", "r2000.dxf"}, dir.path()).exitCode, 1);
  auto modern = RunCli({"check", "--modern", "r2000.dxf"}, dir.path());
  EXPECT_EQ(modern.exitCode, 0) << modern.out;
  EXPECT_EQ(modern.out, "r2000.dxf: converts\n");
}

TEST(CliCheck, StandardInput) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), ThreeFaults());
  // The length is given because the text ends in a zero byte, at which the constructor would
  // otherwise stop: 18 characters, two for the line end, 1A and the zero make 22.
  test::WriteFile(dir.File("binary.dxf"), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
  // The last argument gives the file that the program gets as its standard input; the report names
  // it "-".
  auto plan = RunCli({"check", "-"}, dir.path(), {}, {dir.File("plan.dxf")});
  EXPECT_EQ(plan.exitCode, 1);
  EXPECT_NE(plan.out.find("-: would stop at line 16 with status 1013"), std::string::npos) << plan.out;
  auto binary = RunCli({"check", "-"}, dir.path(), {}, {dir.File("binary.dxf")});
  EXPECT_NE(binary.out.find("error 6: "), std::string::npos) << binary.out;
  EXPECT_NE(binary.out.find("; standard input is a binary DXF file"), std::string::npos) << binary.out;
}

// Wrong arguments give status 2, apart from the 1 of a drawing that would stop, and print nothing
// on standard output. "-" may come only once, as standard input can be read only once.
TEST(CliCheck, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check"}, {"check", "--format", "xml", "a.dxf"}, {"check", "--max-output", "lots", "a.dxf"},
           {"check", "-", "-"}, {"check", "--bogus", "a.dxf"}}) {
    auto result = RunCli(args);
    EXPECT_EQ(result.exitCode, 2) << args.back();
    EXPECT_EQ(result.out, "");
  }
  // Help that was asked for is a success and goes to standard output.
  auto help = RunCli({"check", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: dxfkrd check [OPTIONS] FILE..."), std::string::npos);
  EXPECT_NE(RunCli({"--help"}).out.find("check "), std::string::npos);
}

}  // namespace
}  // namespace dxfkrd
