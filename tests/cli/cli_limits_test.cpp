// The command line at the system's limits: with an address-space limit that
// leaves room for only some of the threads asked (or none), every command
// ends with a clean result or a clean error, never aborted, and leaves no
// temporary file; and a number beyond a double is explained by name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::RunCli;
using test::TempDir;

struct LimitedRun {
  int status = -1;  // the wait status
  std::string err;
};

// Runs the program with its address space limited to limitKb kilobytes
// (as `ulimit -v` sets it), standard output to /dev/null.
LimitedRun RunLimited(const std::vector<std::string>& args, long limitKb, const TempDir& logs) {
  std::vector<std::string> argvStrings = {DXFKRD_CLI_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string errPath = logs.File("stderr");
  LimitedRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe after fork() in a program with threads.
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(limitKb) * 1024;
    int out = ::open("/dev/null", O_WRONLY);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
      ::_exit(125);
    }
    ::execv(argv[0], argv.data());
    ::_exit(126);
  }
  if (pid < 0) return run;
  ::waitpid(pid, &run.status, 0);
  run.err = test::ReadFile(errPath);
  return run;
}

bool HasTemporaryFile(const std::string& directory) {
  for (const std::string& name : test::DirectoryEntries(directory)) {
    if (name.find(".dxfkrd-tmp") != std::string::npos) return true;
  }
  return false;
}

TEST(CliLimits, FewerThreadsThanAskedGiveACleanResultOrACleanError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
  TempDir dir;
  std::string settings = dir.File("settings.npz");
  ASSERT_EQ(RunCli({"settings", "--settings", settings, "reset"}).exitCode, 0);
  ::mkdir(dir.File("src").c_str(), 0755);
  const std::string drawing = test::DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "9"}, {21, "9"}});
  for (int i = 0; i < 40; ++i) test::WriteFile(dir.File("src/d" + std::to_string(i) + ".dxf"), drawing);
  ASSERT_EQ(RunCli({"convert", "--settings", settings, dir.File("src/d0.dxf"), dir.File("d0.krd")}).exitCode, 0);

  int limitsTried = 0;
  bool fewerWorkersSeen = false;
  for (long limitKb : {30000L, 45000L, 60000L, 100000L, 200000L, 300000L, 400000L, 500000L, 700000L, 900000L}) {
    TempDir logs;
    // A limit below what the program needs to load at all says nothing.
    LimitedRun loads = RunLimited({"--version"}, limitKb, logs);
    if (!WIFEXITED(loads.status) || WEXITSTATUS(loads.status) != 0) continue;
    ++limitsTried;
    const std::string out = dir.File("out" + std::to_string(limitKb));
    ::mkdir(out.c_str(), 0755);
    const std::vector<std::vector<std::string>> commands = {
        {"convert-dir", "--settings", settings, "--jobs", "300", dir.File("src"), out},
        {"preview", "--settings", settings, dir.File("d0.krd"), "-o", out + "/d0.png"},
        {"convert", "--settings", settings, "--preview", out + "/p.pdf", dir.File("src/d1.dxf"), out + "/p.krd"},
    };
    for (const auto& command : commands) {
      std::string label = command[0] + " under " + std::to_string(limitKb) + " KB";
      LimitedRun run = RunLimited(command, limitKb, logs);
      ASSERT_TRUE(WIFEXITED(run.status)) << label << ": wait status " << run.status << "\n" << run.err;
      int code = WEXITSTATUS(run.status);
      EXPECT_TRUE(code == 0 || code == 1) << label << ": exit " << code << "\n" << run.err;
      EXPECT_EQ(run.err.find("terminate"), std::string::npos) << label << "\n" << run.err;
      if (!run.err.empty()) {
        EXPECT_EQ(run.err.rfind("dxfkrd: ", 0), 0u) << label << "\n" << run.err;
      }
      fewerWorkersSeen = fewerWorkersSeen || run.err.find("workers could be started") != std::string::npos;
      EXPECT_FALSE(HasTemporaryFile(out)) << label;
    }
  }
  EXPECT_GT(limitsTried, 0);
  EXPECT_TRUE(fewerWorkersSeen);
}

TEST(CliLimits, ANumberBeyondADoubleIsNamed) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"),
                  test::DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1e400"}, {20, "0"}, {11, "1"}, {21, "1"}}));
  auto result = RunCli({"convert", dir.File("plan.dxf")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Error status: 6\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("\nthe number 1e400 is too large for a double\n"), std::string::npos) << result.err;
  EXPECT_FALSE(test::FileExists(dir.File("plan.krd")));
}

}  // namespace
}  // namespace dxfkrd
