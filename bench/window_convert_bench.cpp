// window_convert_bench: how long a conversion started from the main window
// takes (the command of F2, both file selections answered at once, on the
// offscreen platform), against the same conversion through the convert
// commands' driver without a window, as `dxfkrd convert` runs it. The two
// alternate, and the medians are printed with their ratio.
//
// With the path of the dxfkrd program as third argument, each run also
// times `dxfkrd convert --quiet` of the drawing as a process of its own
// (cli.krd), so that all three meet the same load of the machine.
//
// Usage: window_convert_bench DRAWING.dxf [RUNS [DXFKRD]]
// The KRD files are written beside the drawing (window.KRD, driver.krd),
// each into a new file: both are removed after every run. The drawing's
// name must be a plain name of at most eight characters before its
// extension, as the file selection takes typed names.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/path_operations.h"
#include "driver/convert_commands.h"
#include "platform/platform.h"
#include "platform/qt_bridge.h"
#include "settings/conversion_settings.h"
#include "window/file_selection.h"
#include "window/main_window.h"

namespace {

using namespace dxfkrd;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 5;
constexpr int kAnswerPollMs = 1;

// The driver's client as the command line's is, without the terminal: a
// progress tick at most five times a second, read from the clock.
class PlainUi final : public ConvertCommandsUi {
 public:
  bool TakeProgressTick() override {
    Clock::time_point now = Clock::now();
    if (now < next_) return false;
    next_ = now + std::chrono::milliseconds(kProgressIntervalMs);
    return true;
  }

 private:
  Clock::time_point next_;
};

// Answers each file selection with a name and OK, as soon as it shows.
void AnswerSelections(const std::string& source, const std::string& target) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [source, target] {
    QWidget* dialog = platform::ActiveDialogWidget();
    if (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != "FILESELECT") return;
    auto* field = qobject_cast<QLineEdit*>(platform::ControlWidget(dialog, kFileNameField));
    auto* ok = qobject_cast<QAbstractButton*>(platform::ControlWidget(dialog, platform::kIdOk));
    if (field == nullptr || ok == nullptr) return;
    bool sourceSide = dialog->windowTitle() == "Select source file - DXF";
    field->setText(QString::fromStdString(sourceSide ? source : target));
    ok->click();
  });
  timer->start(kAnswerPollMs);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: window_convert_bench DRAWING.dxf [RUNS]\n");
    return 2;
  }
  std::string drawing = argv[1];
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (!platform::InitialisePlatform()) return 1;

  PathParts parts = SplitPath(drawing, PathCase::kKeep);
  std::string directory = parts.directory.empty() ? "./" : parts.directory;
  StartOptions options;
  options.commandLine = directory;
  options.settingsPath = directory + "window_convert_bench.npz";
  if (StartMainWindow(options) == nullptr) return 1;
  Shell()->saveSettingsOnExit = false;
  AnswerSelections(parts.name, "window.krd");

  ConvertItem item;
  item.source = drawing;
  item.target = directory + "driver.krd";
  ConvertRunOptions driverOptions;
  driverOptions.countFiles = false;

  std::string cli = argc > 3 ? argv[3] : "";
  std::string cliTarget = directory + "cli.krd";
  std::string cliCommand = "'" + cli + "' convert --quiet --settings '" + options.settingsPath + "' '" + drawing +
                           "' '" + cliTarget + "'";

  std::vector<double> window, driver, command;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    MAINWNDPROC(platform::MainWindow(), {platform::WindowMessageKind::kCommand, kConvertFileCommand, 0, nullptr, {}});
    window.push_back(Seconds(Clock::now() - start));
    // The name as the selection completed it (window.KRD).
    std::remove(Shell()->targetSelection.path.c_str());

    PlainUi ui;
    start = Clock::now();
    ConvertOutcome outcome = ConvertSingleFile(item, Shell()->settings, driverOptions, ui);
    driver.push_back(Seconds(Clock::now() - start));
    std::remove(item.target.c_str());
    if (outcome.failed) {
      std::fprintf(stderr, "window_convert_bench: the conversion failed (status %u)\n", outcome.status);
      return 1;
    }
    if (!cli.empty()) {
      start = Clock::now();
      int status = std::system(cliCommand.c_str());
      command.push_back(Seconds(Clock::now() - start));
      std::remove(cliTarget.c_str());
      if (status != 0) {
        std::fprintf(stderr, "window_convert_bench: %s failed\n", cliCommand.c_str());
        return 1;
      }
    }
    std::printf("run %d: window %.3f s, driver %.3f s", run + 1, window.back(), driver.back());
    if (!cli.empty()) std::printf(", dxfkrd convert %.3f s", command.back());
    std::printf("\n");
  }
  double w = Median(window);
  double d = Median(driver);
  std::printf("median of %d: window %.3f s, driver %.3f s, window / driver %.3f\n", runs, w, d, w / d);
  if (!cli.empty()) {
    double c = Median(command);
    std::printf("median of %d: dxfkrd convert %.3f s, window / dxfkrd convert %.3f\n", runs, c, w / c);
  }
  CloseMainWindow();
  return 0;
}
