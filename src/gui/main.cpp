// The desktop program dxfkrd-gui. For now it opens one dialog on its own
// for a look (`--show-dialog NAME`), optionally saving a picture of it
// (`--screenshot FILE.png`), which scripts/screenshots uses.
//
// dxfkrd-gui --show-dialog PARAM1|ALERTBOX1..6|ABOUTBOX [--settings FILE] [--screenshot FILE]
// dxfkrd-gui --show-dialog FILESELECT [DIR] [--mode N] [--mask MASK] [--screenshot FILE]
// dxfkrd-gui --show-dialog FILEINFO|FILEINFOEXTRA FILE [--screenshot FILE]
//
// PARAM1 edits the settings file (the shared one, or FILE) and saves it
// when the dialog ends with OK; a box prints the code of the button
// pressed. FILESELECT opens in DIR (or a path whose name part fills the
// edit field; default the home directory) and prints the chosen path; it
// exits with 1 when cancelled. FILEINFO shows any file, FILEINFOEXTRA a
// file of the drafting program's own kinds.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "krd/cp1252.h"
#include "platform/platform.h"
#include "platform/qt_bridge.h"
#include "settings/parameter_dialog.h"
#include "settings/settings_file.h"
#include "shell/about_box.h"
#include "shell/directory_listing.h"
#include "shell/file_info_dialog.h"
#include "shell/file_selection.h"
#include "shell/message_boxes.h"
#include "shell/path_operations.h"

namespace {

using namespace dxfkrd;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kScreenshotPollMs = 20;
constexpr int kCaptionPadding = 8;
constexpr char kCaptionColour[] = "#2f4f7f";
constexpr char kFrameColour[] = "#2f4f7f";

struct Options {
  std::string dialog;
  std::string settingsFile;
  std::string screenshot;
  std::string path;  // FILESELECT, FILEINFO, FILEINFOEXTRA
  int selectionMode = kSelectExistingFile;
  std::string mask = kSourceMask;
};

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage: dxfkrd-gui --show-dialog NAME [PATH] [options]\n"
               "Opens one dialog of the desktop program on its own.\n"
               "\n"
               "  --show-dialog NAME  PARAM1, ALERTBOX1 .. ALERTBOX6, ABOUTBOX,\n"
               "                      FILESELECT [DIR], FILEINFO FILE or FILEINFOEXTRA FILE\n"
               "  --settings FILE     the settings file PARAM1 edits (default: the shared one)\n"
               "  --mode N            FILESELECT: 0 an existing file (default), 1 a file to\n"
               "                      write, 2 a directory\n"
               "  --mask MASK         FILESELECT: the files listed (default *.DXF)\n"
               "  --screenshot FILE   save a picture of the dialog as PNG and close it\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--show-dialog" && hasValue) {
      options.dialog = argv[++i];
    } else if (arg == "--settings" && hasValue) {
      options.settingsFile = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      options.screenshot = argv[++i];
    } else if (arg == "--mode" && hasValue) {
      std::string mode = argv[++i];
      if (mode != "0" && mode != "1" && mode != "2") return false;
      options.selectionMode = mode[0] - '0';
    } else if (arg == "--mask" && hasValue) {
      options.mask = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && !options.dialog.empty() && options.path.empty()) {
      options.path = arg;
    } else {
      return false;
    }
  }
  return !options.dialog.empty();
}

// The dialog's picture under a caption bar with its title, as a window
// manager would draw it (a picture of the window alone has none).
QImage WithCaption(QWidget* dialog) {
  QPixmap content = dialog->grab();
  qreal ratio = content.devicePixelRatio();
  QFont font = dialog->font();
  int bar = QFontMetrics(font).height() + kCaptionPadding;
  QSize size(dialog->width(), dialog->height() + bar);
  QImage image(size * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(kFrameColour));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, size.width(), bar), QColor(kCaptionColour));
  painter.setPen(Qt::white);
  painter.setFont(font);
  painter.drawText(QRect(kCaptionPadding, 0, size.width() - 2 * kCaptionPadding, bar),
                   Qt::AlignVCenter | Qt::AlignLeft, dialog->windowTitle());
  painter.drawPixmap(0, bar, content);
  return image;
}

// Saves a picture of the first dialog that is shown, then ends it.
void TakeScreenshotWhenShown(const std::string& file) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, file] {
    QWidget* dialog = platform::ActiveDialogWidget();
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    if (!WithCaption(dialog).save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "dxfkrd-gui: cannot write %s\n", file.c_str());
    }
    platform::EndDialogWidget(dialog, 0);
  });
  timer->start(kScreenshotPollMs);
}

int ShowParameterDialog(const Options& options) {
  std::string path = options.settingsFile.empty() ? SettingsFilePath() : options.settingsFile;
  MessageBoxFileMessages messages(nullptr);
  ParameterDialog dialog;
  if (path.empty() || LoadSettings(path, dialog.workingSettings, messages) == 0) {
    ResetSettings(dialog.workingSettings);
  }
  if (EditParameters(nullptr, dialog) != 1) return 0;
  if (path.empty()) return kExitFailure;
  if (options.settingsFile.empty() && !CreateSettingsDirectory(path)) {
    ShowFileMessage(nullptr, path, kFileCannotBeCreated);
    return kExitFailure;
  }
  return SaveSettings(path, dialog.workingSettings, messages) == 1 ? 0 : kExitFailure;
}

// The selection starts in the directory given (its name part, if any, in
// the edit field), else in the home directory with the mask.
int ShowFileSelection(const Options& options) {
  FileSelection selection;
  std::string start = options.path.empty() ? HomeDirectory() : options.path;
  if (KindOfPath(start) == PathKind::kDirectory) start = JoinPath(start, ToLowerForDisplay(options.mask));
  selection.directory = SplitPath(start, PathCase::kKeep).directory;
  selection.path = start;
  std::string title = "File selection box";
  if (SelectFile(nullptr, title, selection, options.mask, options.selectionMode) != 1) return kExitFailure;
  std::printf("%s\n", selection.path.c_str());
  return 0;
}

// One of the information boxes for a file, as "&Info..." shows it.
int ShowFileInfoBox(const Options& options) {
  FileInfo info;
  FileInfoRead read = ReadFileInfo(options.path, info);
  if (read != FileInfoRead::kRead) {
    ShowFileMessage(nullptr, options.path, read == FileInfoRead::kCannotOpen ? kFileDoesNotExist : kFileIsFaulty);
    return kExitFailure;
  }
  bool extra = options.dialog == "FILEINFOEXTRA";
  if (extra && info.kind == FileInfoKind::kPlain) {
    std::fprintf(stderr, "dxfkrd-gui: %s is not a drawing, library, symbol or info file\n", options.path.c_str());
    return kExitFailure;
  }
  if (!extra) info.kind = FileInfoKind::kPlain;
  FileInfoBox box;
  FillFileInfoBox(info, Utf8ToCp1252(FileNamePart(options.path, PathCase::kKeep)), box);
  int result = platform::RunDialog(nullptr, FileInfoTemplateName(box.kind),
                                   [&box](platform::Dialog& dialog, const platform::DialogMessage& message) {
                                     return FILEINFOMANAGE(dialog, message, box);
                                   });
  if (result == platform::kDialogNotCreated) {
    ShowMemoryMessage(nullptr);
    return kExitFailure;
  }
  return 0;
}

// A sample message for each box.
struct SampleBox {
  const char* name;
  AlertBox box;
  bool tall;
};

const SampleBox kSampleBoxes[] = {
    {"ALERTBOX1", {"The file\nPLAN.DXF\nis faulty\nor\nnot enough memory.", kButtonCancel, 0, 0, 1}, true},
    {"ALERTBOX2", {"Error writing to file\nPLAN.KRD\n\nDiskette/harddisk full?", kButtonRetry, kButtonCancel, 0, 2}, true},
    {"ALERTBOX3", {"The file\nPLAN.KRD\nalready exists.\n\nReplace it?", kButtonYes, kButtonNo, kButtonCancel, 1}, true},
    {"ALERTBOX4", {"\nIncorrect input.", kButtonCancel, 0, 0, 1}, false},
    {"ALERTBOX5", {"\nContinue conversion\nwith next file?", kButtonYes, kButtonNo, 0, 1}, false},
    {"ALERTBOX6", {"The file\nPLAN.DXF\ncannot be found.", kButtonRetry, kButtonIgnore, kButtonCancel, 1}, false},
};

int ShowSampleBox(const SampleBox& sample) {
  const AlertBox& b = sample.box;
  int code = sample.tall ? ShowTallAlert(nullptr, b.text, b.button1, b.button2, b.button3, b.defaultButton)
                         : ShowAlert(nullptr, b.text, b.button1, b.button2, b.button3, b.defaultButton);
  std::printf("%d\n", code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (!ParseOptions(argc, argv, options)) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  QApplication application(argc, argv);
  if (!platform::InitialisePlatform()) return kExitFailure;
  if (!options.screenshot.empty()) TakeScreenshotWhenShown(options.screenshot);

  if (options.dialog == "PARAM1") return ShowParameterDialog(options);
  if (options.dialog == "FILESELECT") return ShowFileSelection(options);
  if (options.dialog == "FILEINFO" || options.dialog == "FILEINFOEXTRA") {
    if (options.path.empty()) {
      PrintUsage(stderr);
      return kExitUsage;
    }
    return ShowFileInfoBox(options);
  }
  if (options.dialog == "ABOUTBOX") {
    std::printf("%d\n", ShowAboutBox(nullptr));
    return 0;
  }
  for (const SampleBox& sample : kSampleBoxes) {
    if (options.dialog == sample.name) return ShowSampleBox(sample);
  }
  std::fprintf(stderr, "dxfkrd-gui: no dialog named %s\n", options.dialog.c_str());
  return kExitUsage;
}
