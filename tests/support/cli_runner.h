// Test support: runs the dxfkrd program with arguments and collects its exit
// status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace dxfkrd::test {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Where the program's standard input comes from (empty: /dev/null),
// whether its standard output is a terminal (a pseudo-terminal whose
// output is dropped) instead of the captured file, and whether its
// standard error is one (`err` is then what that terminal received, at
// most what a pseudo-terminal holds unread).
struct CliStreams {
  std::string inputPath;
  bool outputIsTerminal = false;
  bool errorIsTerminal = false;
};

// Runs build/bin/dxfkrd with args (no shell involved), in directory
// workingDirectory when it is not empty, with environment entries
// "NAME=VALUE" replacing the test's own. XDG_CONFIG_HOME is a directory of
// the test program's own unless given. With outputPath, standard output
// goes to that file (/dev/full: a disk that is full) and `out` stays empty.
CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDirectory = "",
                 const std::vector<std::string>& environment = {}, const CliStreams& streams = {},
                 const std::string& outputPath = "");

}  // namespace dxfkrd::test
