// The preview as a module of its own: the command line opens it only when a
// picture is asked for, so that every other command starts without loading
// cairo and the libraries it draws with. The module holds the whole preview
// and hands out its entry points in one table.
#pragma once

#include <string>
#include <vector>

#include "preview/cairo_preview.h"

namespace dxfkrd {

struct PreviewModuleFunctions {
  bool (*formatOf)(const std::string& path, PreviewFormat& format);
  PreviewReport (*writeFile)(const std::string& krdPath, const std::string& outputPath,
                             const PreviewFileOptions& options);
  std::vector<std::string> (*warnings)(const PreviewReport& report);
};

// The name of the module's one exported function, which returns the table.
inline constexpr char kPreviewModuleEntry[] = "dxfkrd_preview_functions";
using PreviewModuleEntry = const PreviewModuleFunctions* (*)();

}  // namespace dxfkrd
