// Test support: running the command line.
#include "support/cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/conversion_harness.h"

// Runs the built program as a child process and gathers what it leaves behind. RunCli assembles
// the argument and environment arrays, records the redirections of the child's three standard
// streams, spawns it, waits for it to end and only then reads what was captured. The capture files
// lie in a temporary directory that lives as long as the call, and a pseudo-terminal takes the
// place of an output stream when the caller asks for one.
extern char** environ;

namespace dxfkrd::test {

CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDirectory,
                 const std::vector<std::string>& environment, const CliStreams& streams,
                 const std::string& outputPath) {
  TempDir capture;
  std::string outPath = outputPath.empty() ? capture.File("out") : outputPath;
  std::string errPath = capture.File("err");
  std::vector<std::string> argvStrings = {DXFKRD_CLI_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvStrings, so that vector must be complete before this loop and
  // unchanged until the spawn; the same holds for envStrings and envp.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The given entries replace the environment's own of the same names, and
  // the shared settings file lies in a configuration directory of the test
  // run's own unless a test names one, never in the user's.
  static TempDir configHome;
  std::vector<std::string> given = environment;
  auto names = [&given](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (const std::string& g : given) {
      if (g.substr(0, g.find('=')) == name) return true;
    }
    return false;
  };
  // This has to come before environ is copied: names looks through given by reference, so the
  // entry added here also keeps an inherited XDG_CONFIG_HOME out.
  if (!names("XDG_CONFIG_HOME=")) given.push_back("XDG_CONFIG_HOME=" + configHome.path());
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!names(*e)) envStrings.push_back(*e);
  }
  envStrings.insert(envStrings.end(), given.begin(), given.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string inputPath = streams.inputPath.empty() ? "/dev/null" : streams.inputPath;
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  int terminal = -1;
  if (streams.outputIsTerminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return {};
    }
    // ptsname may reuse its buffer on the next call, which does no harm because addopen copies the
    // path.
    posix_spawn_file_actions_addopen(&actions, 1, ::ptsname(terminal), O_WRONLY | O_NOCTTY, 0);
  } else {
    int truncate = outputPath.empty() ? O_TRUNC : 0;
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | truncate, 0600);
  }
  int errorTerminal = -1;
  if (streams.errorIsTerminal) {
    errorTerminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (errorTerminal < 0 || ::grantpt(errorTerminal) != 0 || ::unlockpt(errorTerminal) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      if (terminal >= 0) ::close(terminal);
      return {};
    }
    posix_spawn_file_actions_addopen(&actions, 2, ::ptsname(errorTerminal), O_WRONLY | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  pid_t pid = 0;
  CliResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported as shells do it, 128 plus the signal: SIGSEGV, 11, gives 139.
    // If the spawn fails, exitCode keeps its -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (terminal >= 0) ::close(terminal);
  // The files must be read before the return, when capture goes and removes them.
  if (outputPath.empty()) result.out = ReadFile(outPath);
  if (errorTerminal >= 0) {
    ::fcntl(errorTerminal, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(errorTerminal, buffer, sizeof buffer)) > 0;) {
      result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errorTerminal);
  } else {
    result.err = ReadFile(errPath);
  }
  return result;
}

}  // namespace dxfkrd::test
