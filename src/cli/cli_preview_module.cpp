// Opening the preview module on demand (cli_preview.h).
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <string>

#include "base/cp1252.h"
#include "cli/cli_common.h"
#include "cli/cli_preview.h"

namespace dxfkrd::cli {

namespace {

// The longest path of the program that is looked at.
constexpr std::size_t kProgramPathMax = 4096;

// The directory of the running program, from the system (no variable of
// the environment decides which module is loaded); empty when unknown.
std::string ProgramDirectory() {
  std::array<char, kProgramPathMax> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

struct LoadedModule {
  const PreviewModuleFunctions* functions = nullptr;
  std::string error;
};

LoadedModule Load() {
  LoadedModule loaded;
  const std::string path = ProgramDirectory() + "/" + DXFKRD_PREVIEW_MODULE;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    loaded.error = "cannot load the preview module " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return loaded;
  }
  // The module stays loaded until the program ends.
  auto entry = reinterpret_cast<PreviewModuleEntry>(::dlsym(handle, kPreviewModuleEntry));
  if (entry == nullptr) {
    loaded.error = "the preview module " + path + " has no " + kPreviewModuleEntry;
    return loaded;
  }
  loaded.functions = entry();
  return loaded;
}

}  // namespace

const PreviewModuleFunctions* LoadPreviewModule(Terminal& terminal) {
  static std::once_flag once;
  static LoadedModule loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (loaded.functions == nullptr) {
    terminal.Err(std::string(kProgramName) + ": " + EscapeControlCharacters(loaded.error) + "\n");
  }
  return loaded.functions;
}

}  // namespace dxfkrd::cli
