// The preview as the command line writes it, for `dxfkrd preview` and
// `dxfkrd convert --preview`.
#pragma once

#include <string>

#include "cli/cli_common.h"
#include "preview/cairo_preview.h"
#include "preview/preview_module.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::cli {

// The drawing options that follow from the conversion settings: the
// drawing area's colour and the font's width calibration.
PreviewDrawOptions PreviewDrawOptionsOf(const ConversionSettings& settings);

// The preview module's functions, opened the first time a picture is asked
// for, from beside the program (the path DXFKRD_PREVIEW_MODULE relative to
// its directory, in the build tree as where it is installed); null after
// the reason has gone to stderr.
const PreviewModuleFunctions* LoadPreviewModule(Terminal& terminal);

// Writes the preview of krdPath into outputPath; the warnings of a finished
// preview, or its error, go to stderr. Returns kExitOk or kExitFailed.
int WritePreviewForCli(const std::string& krdPath, const std::string& outputPath,
                       const PreviewFileOptions& options, Terminal& terminal);

}  // namespace dxfkrd::cli
