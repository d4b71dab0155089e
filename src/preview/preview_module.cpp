// The entry point of the preview module (preview_module.h).
#include "preview/preview_module.h"

namespace {

// Overloads are resolved here, where the functions are known.
bool FormatOf(const std::string& path, dxfkrd::PreviewFormat& format) {
  return dxfkrd::PreviewFormatOf(path, format);
}
dxfkrd::PreviewReport WriteFile(const std::string& krdPath, const std::string& outputPath,
                                const dxfkrd::PreviewFileOptions& options) {
  return dxfkrd::WritePreviewFile(krdPath, outputPath, options);
}
std::vector<std::string> Warnings(const dxfkrd::PreviewReport& report) {
  return dxfkrd::PreviewWarnings(report);
}

constexpr dxfkrd::PreviewModuleFunctions kFunctions = {FormatOf, WriteFile, Warnings};

}  // namespace

// The table of the module's functions.
extern "C" __attribute__((visibility("default"))) const dxfkrd::PreviewModuleFunctions*
dxfkrd_preview_functions() {
  return &kFunctions;
}
