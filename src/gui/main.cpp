// The desktop program dxfkrd-gui: the main window, with the start
// directory of both file selections as its operand. For a look at one
// dialog on its own, `--show-dialog NAME` opens just that dialog,
// optionally saving a picture of it (`--screenshot FILE.png`), which
// scripts/screenshots uses.
//
// dxfkrd-gui [--settings FILE] [DIRECTORY]
// dxfkrd-gui --show-dialog NAME [ARGUMENT] [--settings FILE] [--screenshot FILE]
//
// The dialogs shown on their own are in dialog_showing.h.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/cp1252.h"
#include "gui/dialog_showing.h"
#include "help/help_texts.h"
#include "platform/platform.h"
#include "window/directory_listing.h"
#include "window/main_window.h"

namespace {

using namespace dxfkrd;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

struct Options {
  std::string directory;
  std::string dialog;
  std::string argument;
  std::string settingsFile;
  std::string screenshot;
};

void PrintUsage(FILE* out) { std::fputs(kDxfkrdGuiUsage, out); }

// What is wrong with an argument, as the usage error names it ("unknown
// option '--fast'"); empty when the arguments are good.
std::string ParseOptions(int argc, char** argv, Options& options) {
  std::string operand;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    bool takesValue = arg == "--show-dialog" || arg == "--settings" || arg == "--screenshot";
    if (takesValue && !hasValue) return "option '" + arg + "' needs a value";
    if (arg == "--show-dialog") {
      options.dialog = argv[++i];
    } else if (arg == "--settings") {
      options.settingsFile = argv[++i];
    } else if (arg == "--screenshot") {
      options.screenshot = argv[++i];
    } else if (arg == "--") {
      if (i + 1 < argc && operand.empty()) operand = argv[++i];
      if (i + 1 < argc) return "too many operands ('" + std::string(argv[i + 1]) + "')";
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option '" + arg + "'";
    } else if (operand.empty()) {
      operand = arg;
    } else {
      return "too many operands ('" + arg + "')";
    }
  }
  // The operand is the main window's start directory, or the argument of
  // the dialog shown on its own.
  if (options.dialog.empty()) {
    options.directory = operand;
    return options.screenshot.empty() ? "" : "--screenshot goes with --show-dialog";
  }
  options.argument = operand;
  return "";
}

int RunMainWindow(const Options& options) {
  StartOptions start;
  start.commandLine = options.directory;
  start.settingsPath = options.settingsFile;
  start.homeDirectory = HomeDirectory();
  return RunProgram(start);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::printf("dxfkrd-gui %s\n", DXFKRD_VERSION);
    return 0;
  }
  if (std::string error = ParseOptions(argc, argv, options); !error.empty()) {
    std::fprintf(stderr, "dxfkrd-gui: %s\nTry 'dxfkrd-gui --help' for more information.\n",
                 EscapeControlCharacters(error).c_str());
    return kExitUsage;
  }
  QApplication application(argc, argv);
  if (!platform::InitialisePlatform()) return kExitFailure;
  if (options.dialog.empty()) return RunMainWindow(options);
  DialogShowing showing;
  showing.dialog = options.dialog;
  showing.argument = options.argument;
  showing.settingsFile = options.settingsFile;
  showing.screenshot = options.screenshot;
  return ShowDialogOnItsOwn(showing);
}
