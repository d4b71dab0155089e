// The preview as the command line writes it, for `dxfkrd preview` and
// `dxfkrd convert --preview`.
#pragma once

#include <string>

#include "cli/cli_common.h"
#include "preview/cairo_preview.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::cli {

// The drawing options that follow from the conversion settings: the
// drawing area's colour and the font's width calibration.
PreviewDrawOptions PreviewDrawOptionsOf(const ConversionSettings& settings);

// Writes the preview of krdPath into outputPath; the warnings of a finished
// preview, or its error, go to stderr. Returns kExitOk or kExitFailed.
int WritePreviewForCli(const std::string& krdPath, const std::string& outputPath,
                       const PreviewFileOptions& options, Terminal& terminal);

}  // namespace dxfkrd::cli
