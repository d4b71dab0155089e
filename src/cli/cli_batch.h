// Converting a list of files, as the directory command does: on N worker
// threads, each with its own conversion state, with the output of every
// file printed in list order, so that one worker gives exactly the output
// of the sequential run.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::cli {

struct BatchItem {
  std::string source;
  std::string target;
  std::string sourceShown;  // names on the status line
  std::string targetShown;
  std::string refusal;      // when not empty: not converted, this is the failure
};

struct BatchOptions {
  int jobs = 1;
  bool keepGoing = false;        // after a failure, go on with the next files
  bool quiet = false;            // no status lines, no read-over lines
  bool statusLines = true;       // "Converting ..." before each file
  bool countFiles = true;        // the progress counter shows the file count
  bool createTargetDirectories = false;
  bool modern = false;           // the reading mode for Release 13 and later (--modern)
};

struct BatchResult {
  int started = 0;
  int failed = 0;
};

// "Converting \"A.DXF\" to \"A.KRD\"..."
std::string ConvertingText(const std::string& sourceShown, const std::string& targetShown);

// Converts the items in order; after a failure without keepGoing no further
// item is started (items already started on other workers finish).
BatchResult RunBatch(const std::vector<BatchItem>& items, const ConversionSettings& settings,
                     const BatchOptions& options, Terminal& terminal);

}  // namespace dxfkrd::cli
