// Dialogs shown on their own, and their pictures under a caption bar.
#include "gui/dialog_showing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>

#include "base/cp1252.h"
#include "base/path_operations.h"
#include "driver/file_info.h"
#include "platform/platform.h"
#include "platform/qt_bridge.h"
#include "settings/settings_file.h"
#include "window/about_box.h"
#include "window/file_info_box.h"
#include "window/file_selection.h"
#include "window/message_boxes.h"
#include "window/parameter_dialog.h"
#include "window/window_commands.h"

namespace dxfkrd {

namespace {

// Runs a single dialog chosen by name and turns its outcome into an exit status.
// ShowDialogOnItsOwn dispatches to one procedure per kind of dialog; these print results to stdout
// and return once the dialog has ended. A screenshot therefore has to be arranged beforehand: a
// timer started first fires while the dialog is open, takes the picture and ends the dialog with
// code 0, which the waiting procedure then receives as its result.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kScreenshotPollMs = 20;
constexpr int kCaptionPadding = 8;
constexpr char kCaptionColour[] = "#2f4f7f";
constexpr char kFrameColour[] = "#2f4f7f";

// The dialog's picture under a caption bar with its title, as a window
// manager would draw it (a picture of the window alone has none).
QImage WithCaption(QWidget* dialog) {
  QPixmap content = dialog->grab();
  // The pixmap is in device pixels, while the sizes below are logical. A 400 by 300 dialog with a
  // 24 high bar at ratio 2 needs an image of 800 by 648 pixels.
  qreal ratio = content.devicePixelRatio();
  QFont font = dialog->font();
  int bar = QFontMetrics(font).height() + kCaptionPadding;
  QSize size(dialog->width(), dialog->height() + bar);
  QImage image(size * ratio, QImage::Format_ARGB32);
  // Must be set before the painter is created, so that all drawing below can use logical
  // coordinates.
  image.setDevicePixelRatio(ratio);
  // A new QImage has uninitialised pixels, so it is filled before anything is drawn.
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
  // Owned by the application object, which must exist by now; the timer has to outlive this
  // function.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, file] {
    QWidget* dialog = platform::ActiveDialogWidget();
    // No dialog is up yet, so the next tick tries again.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopped at the first visible dialog, so later ones get no picture: with MESSAGES only the
    // first box is captured and ended, and the others wait for a button.
    timer->stop();
    if (!WithCaption(dialog).save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "dxfkrd-gui: cannot write %s\n", file.c_str());
    }
    // Reached after a failed save too, otherwise the dialog would stay open. In PARAM1 the code 0
    // counts as not confirmed, so taking a picture leaves the settings file unwritten.
    platform::EndDialogWidget(dialog, 0);
  });
  timer->start(kScreenshotPollMs);
}

int ShowParameterDialog(const DialogShowing& options) {
  std::string path = options.settingsFile.empty() ? SettingsFilePath() : options.settingsFile;
  MessageBoxFileMessages messages(nullptr);
  ParameterDialog dialog;
  // The empty path is tested first, so no load is tried without a file. In both cases the dialog
  // starts from the reset settings.
  if (path.empty() || LoadSettings(path, dialog.workingSettings, messages) == 0) {
    ResetSettings(dialog.workingSettings);
  }
  // Leaving without OK is no failure: nothing is saved and the exit status is 0.
  if (EditParameters(nullptr, dialog) != 1) return 0;
  // Without a path the dialog can still be shown; the failure counts only once there is something
  // to save.
  if (path.empty()) return kExitFailure;
  // The directory is created only for the shared settings file, not for a path given by the
  // caller.
  if (options.settingsFile.empty() && !CreateSettingsDirectory(path)) {
    ShowFileMessage(nullptr, path, kFileCannotBeCreated);
    return kExitFailure;
  }
  // SaveSettings reports success as 1, which becomes exit status 0.
  return SaveSettings(path, dialog.workingSettings, messages) == 1 ? 0 : kExitFailure;
}

// A sample message for each box.
struct SampleBox {
  // Compared exactly with the requested dialog name, and printed before the code in a MESSAGES
  // run.
  const char* name;
  AlertBox box;
  // Selects ShowTallAlert instead of ShowAlert.
  bool tall;
};

const SampleBox kSampleBoxes[] = {
    {"ALERTBOX1", {"The file\nPLAN.DXF\nis faulty\nor\nnot enough memory.", kButtonCancel, 0, 0, 1}, true},
    {"ALERTBOX2", {"Error writing to file\nPLAN.KRD\n\nDiskette/harddisk full?", kButtonRetry, kButtonCancel, 0, 2}, true},
    {"ALERTBOX3", {"The file\nPLAN.KRD\nalready exists.\n\nReplace it?", kButtonYes, kButtonNo, kButtonCancel, 1}, true},
    {"ALERTBOX4", {"\nIncorrect input.", kButtonCancel, 0, 0, 1}, false},
    {"ALERTBOX5", {"\nContinue conversion\nwith next file?", kButtonYes, kButtonNo, 0, 1}, false},
    {"ALERTBOX6", {"The file\nPLAN.DXF\ncannot be found.", kButtonRetry, kButtonIgnore, kButtonCancel, 1}, false},
    {"LATERRELEASE",
     {LaterReleaseQuestion("SITE_PLAN_OF_THE_NEW_HARBOUR_WAREHOUSE_SECOND_REVISION.DXF", "AC1015"), kButtonYes,
      kButtonNo, 0, 1},
     true},
};

// Picks an existing DXF file in directory (default: the working
// directory) and prints its path.
int ShowFileSelection(const DialogShowing& options) {
  FileSelection record;
  std::string directory = options.argument;
  if (directory.empty()) directory = std::filesystem::current_path().string();
  if (directory.back() != '/') directory += '/';
  record.directory = directory;
  record.path = directory + "*.dxf";
  if (SelectFile(nullptr, "Select DXF file", record, "*.DXF", kSelectExistingFile) != 1) return kExitFailure;
  std::printf("%s\n", record.path.c_str());
  return 0;
}

// The information box of one file, in the template the name asks for.
int ShowFileInformation(const DialogShowing& options) {
  FileInfo info;
  if (ReadFileInfo(options.argument, info) != FileInfoRead::kRead) {
    ShowFileMessage(nullptr, options.argument, kFileDoesNotExist);
    return kExitFailure;
  }
  FileInfoBox box;
  box.name = Utf8ToCp1252(FileNamePart(options.argument, PathCase::kKeep));
  box.length = FileLengthText(info.size);
  box.date = FormatFileTime(info.modified, kFileDateTemplate);
  box.time = FormatFileTime(info.modified, kFileTimeTemplate);
  // FILEINFO forces the plain kind; FILEINFOEXTRA keeps the kind found when the file was read.
  box.kind = options.dialog == "FILEINFO" ? FileInfoKind::kPlain : info.kind;
  box.header = info.header;
  // The box is captured by reference, so it must live until RunDialog returns. Of the results only
  // a dialog that could not be created is a failure.
  int result = platform::RunDialog(nullptr, options.dialog, [&box](platform::Dialog& dialog,
                                                                   const platform::DialogMessage& message) {
    return FILEINFOMANAGE(dialog, message, box);
  });
  return result == platform::kDialogNotCreated ? kExitFailure : 0;
}

int ShowSampleBox(const SampleBox& sample) {
  const AlertBox& b = sample.box;
  int code = sample.tall ? ShowTallAlert(nullptr, b.text, b.button1, b.button2, b.button3, b.defaultButton)
                         : ShowAlert(nullptr, b.text, b.button1, b.button2, b.button3, b.defaultButton);
  std::printf("%d\n", code);
  // Output to a pipe is buffered, so the flush lets a reading script see each code before the next
  // box opens.
  std::fflush(stdout);
  return 0;
}

// Every sample box, then every file message for the file, in order.
int ShowAllMessages(const DialogShowing& options) {
  for (const SampleBox& sample : kSampleBoxes) {
    // Leaves the line open; ShowSampleBox completes it with the code, for example "ALERTBOX5 1" if
    // the code is 1.
    std::printf("%s ", sample.name);
    ShowSampleBox(sample);
  }
  if (options.argument.empty()) return 0;
  for (int kind = 0; kind < kFileMessageKinds; ++kind) {
    // The box runs while the arguments are evaluated, so this whole line appears only after the
    // button is pressed.
    std::printf("FILEMESSAGE%d %d\n", kind, ShowFileMessage(nullptr, options.argument, kind));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int ShowDialogOnItsOwn(const DialogShowing& options) {
  // Has to come before the dispatch, since the calls below return only when their dialog is over.
  if (!options.screenshot.empty()) TakeScreenshotWhenShown(options.screenshot);
  if (options.dialog == "PARAM1") return ShowParameterDialog(options);
  if (options.dialog == "FILESELECT") return ShowFileSelection(options);
  if (options.dialog == "FILEINFO" || options.dialog == "FILEINFOEXTRA") return ShowFileInformation(options);
  if (options.dialog == "ABOUTBOX") {
    std::printf("%d\n", ShowAboutBox(nullptr));
    return 0;
  }
  if (options.dialog == "MESSAGES") return ShowAllMessages(options);
  for (const SampleBox& sample : kSampleBoxes) {
    if (options.dialog == sample.name) return ShowSampleBox(sample);
  }
  std::fprintf(stderr, "dxfkrd-gui: no dialog named %s\n", options.dialog.c_str());
  return kExitUsage;
}

}  // namespace dxfkrd
