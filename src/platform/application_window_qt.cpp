// The main window of the layer on Qt 6 Widgets: a QMainWindow with a menu
// bar and a canvas that forwards its paint events to the window procedure,
// the accelerator keys, a QTimer for the idle loop and a ticking thread for
// the conversion's poll, the keys held during a conversion, and the
// termination signals through a pipe that the event loop watches.
#include "platform/application_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <tuple>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "base/thread_start.h"

#include "platform/qt_bridge.h"

namespace dxfkrd::platform {

namespace {

constexpr char kIconResourceFormat[] = ":/icons/%1.png";
constexpr char kIconLargeResourceFormat[] = ":/icons/%1@2x.png";
constexpr char kBitmapResourceFormat[] = ":/bitmaps/%1.bmp";
constexpr char kBitmapLargeResourceFormat[] = ":/bitmaps/%1@2x.bmp";
// From this device pixel ratio on, a bitmap is drawn from its 2x picture.
constexpr qreal kLargeBitmapRatio = 1.5;
// The system font: the dialog font's family, bold, a little larger.
constexpr int kSystemFontPointSize = 10;
// The light grey of the stock brush.
constexpr QRgb kLightGrey = qRgb(192, 192, 192);

QFont SystemFont() {
  QFont font = QApplication::font();
  font.setPointSize(kSystemFontPointSize);
  font.setBold(true);
  return font;
}

// Sets a flag every interval, from its own thread, until it is stopped.
class TickSource {
 public:
  ~TickSource() { Stop(); }

  void Start(int intervalMs) {
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    interval_ = std::chrono::milliseconds(intervalMs);
    nextTick_ = std::chrono::steady_clock::now() + interval_;
    // Without a thread of its own (the system gave none) the ticks come
    // from the clock, read at each Take.
    onClock_ = !TryStartThread(thread_, [this, intervalMs] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return stopping_; })) {
        tick_.store(true, std::memory_order_relaxed);
      }
    });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    tick_.store(false, std::memory_order_relaxed);
  }

  bool Take() {
    if (onClock_) {
      auto now = std::chrono::steady_clock::now();
      if (now < nextTick_) return false;
      nextTick_ = now + interval_;
      return true;
    }
    return tick_.load(std::memory_order_relaxed) && tick_.exchange(false, std::memory_order_relaxed);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = true;
  std::thread thread_;
  std::atomic<bool> tick_{false};
  bool onClock_ = false;  // no thread: Take reads the clock
  std::chrono::milliseconds interval_{0};
  std::chrono::steady_clock::time_point nextTick_;
};

TickSource& Ticks() {
  static TickSource ticks;
  return ticks;
}

struct QuitState {
  bool posted = false;
  int code = 0;
  bool looping = false;  // RunMessageLoop runs
};

QuitState& Quit() {
  static QuitState quit;
  return quit;
}

class MainWindowWidget;

QPointer<MainWindowWidget>& TheMainWindow() {
  static QPointer<MainWindowWidget> window;
  return window;
}

// The client area: everything it shows is painted by the procedure.
class Canvas : public QWidget {
 public:
  Canvas(QWidget* parent, const WindowProcedure& procedure, WindowHandle window)
      : QWidget(parent), procedure_(procedure), window_(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const WindowProcedure& procedure_;
  WindowHandle window_;
};

class MainWindowWidget : public QMainWindow {
 public:
  MainWindowWidget(const WindowClass& windowClass, WindowProcedure procedure)
      : procedure_(std::move(procedure)) {
    setObjectName(QString::fromStdString(windowClass.className));
    setWindowTitle(FromAnsi(windowClass.title));
    QIcon icon(QString(kIconResourceFormat).arg(QString::fromStdString(windowClass.iconName)));
    icon.addFile(QString(kIconLargeResourceFormat).arg(QString::fromStdString(windowClass.iconName)));
    setWindowIcon(icon);
    canvas_ = new Canvas(this, procedure_, HandleOf(this));
    setCentralWidget(canvas_);
    BuildMenu(windowClass);
    for (const auto& [key, command] : windowClass.accelerators) accelerators_[KeyOf(key)] = command;
  }

  void Send(const WindowMessage& message) { procedure_(HandleOf(this), message); }
  void Command(int command) { Send({WindowMessageKind::kCommand, command, 0, nullptr, {}}); }

  Canvas* canvas_ = nullptr;
  std::map<int, QAction*> actions_;
  bool destroying_ = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (destroying_) {
      event->accept();
      return;
    }
    event->ignore();
    Send({WindowMessageKind::kClose, 0, 0, nullptr, {}});
  }

  // The accelerators are keys of the window (not shortcuts), so that a key
  // held during a conversion and given back later works as typed.
  void keyPressEvent(QKeyEvent* event) override {
    auto it = accelerators_.find(event->key());
    if (it == accelerators_.end() || event->modifiers() != Qt::NoModifier || event->isAutoRepeat()) {
      QMainWindow::keyPressEvent(event);
      return;
    }
    Command(it->second);
  }

  void timerEvent(QTimerEvent* event) override {
    auto it = timerIds_.find(event->timerId());
    if (it == timerIds_.end()) {
      QMainWindow::timerEvent(event);
      return;
    }
    Send({WindowMessageKind::kTimer, 0, it->second, nullptr, {}});
  }

 public:
  void StartTimer(int timerId, int intervalMs) { timerIds_[startTimer(intervalMs)] = timerId; }

 private:
  static int KeyOf(AcceleratorKey key) {
    switch (key) {
      case AcceleratorKey::kF2: return Qt::Key_F2;
      case AcceleratorKey::kF3: return Qt::Key_F3;
      case AcceleratorKey::kF4: return Qt::Key_F4;
    }
    return 0;
  }

  void BuildMenu(const WindowClass& windowClass) {
    QMenu* menu = menuBar()->addMenu(FromAnsi(windowClass.menuTitle));
    for (const MenuEntry& entry : windowClass.menu) {
      if (entry.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(FromAnsi(entry.text));
      action->setCheckable(entry.checkable);
      action->setChecked(entry.checked);
      // The window procedure sets the check mark itself.
      int command = entry.command;
      QObject::connect(action, &QAction::triggered, this, [this, action, command] {
        action->setChecked(!action->isChecked());
        Command(command);
      });
      actions_[command] = action;
    }
  }

  WindowProcedure procedure_;
  std::map<int, int> timerIds_;  // Qt's timer id, the program's
  std::map<int, int> accelerators_;  // Qt's key, the command
};

// Input that comes while a conversion runs: Escape noted, other keys held
// in their order, clicks dropped; paint, timer and close events pass.
class InputHold : public QObject {
 public:
  struct HeldKey {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
  };

  bool escape = false;
  std::vector<HeldKey> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Accepted: no shortcut fires; the key comes as a key press.
        event->accept();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (plain && key->key() == Qt::Key_Escape) {
          if (event->type() == QEvent::KeyPress) escape = true;
          return true;
        }
        keys.push_back({event->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat()});
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }
};

InputHold& Held() {
  static InputHold* hold = new InputHold;
  return *hold;
}

// The widget a held key goes to: the focus of the modal dialog that runs,
// else of the active window, else the main window.
QWidget* KeyReceiver() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    return modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
  }
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return TheMainWindow().data();
}

// Gives the next held key; the rest follow from the event loop, so that a
// dialog the key opens runs before them and takes them.
void ReleaseNextKey() {
  std::vector<InputHold::HeldKey>& keys = Held().keys;
  if (keys.empty()) return;
  InputHold::HeldKey key = keys.front();
  keys.erase(keys.begin());
  if (!keys.empty()) QTimer::singleShot(0, qApp, ReleaseNextKey);
  QWidget* receiver = KeyReceiver();
  if (receiver == nullptr) return;
  QKeyEvent event(key.type, key.key, key.modifiers, key.text, key.autoRepeat);
  QCoreApplication::sendEvent(receiver, &event);
}

// The termination signals: the handler sets the stop flag and writes the
// signal's number into a pipe, which the event loop reads.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<std::atomic<bool>*> signalStop{nullptr};
volatile sig_atomic_t firstSignal = 0;
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int signal) {
  int savedErrno = errno;
  if (firstSignal == 0) firstSignal = signal;
  if (std::atomic<bool>* stop = signalStop.load()) stop->store(true);
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t written = ::write(signalPipe[1], &byte, 1);
  (void)written;
  errno = savedErrno;
}

}  // namespace

class Painter {
 public:
  explicit Painter(QWidget* device) : painter(device) { painter.setFont(SystemFont()); }
  QPainter painter;
};

namespace {

void Canvas::paintEvent(QPaintEvent* event) {
  Painter painter(this);
  QRect r = event->rect();
  procedure_(window_, {WindowMessageKind::kPaint, 0, 0, &painter, {r.x(), r.y(), r.width(), r.height()}});
}

MainWindowWidget* WindowOf(WindowHandle window) {
  return dynamic_cast<MainWindowWidget*>(WidgetOf(window));
}

// The bitmap's black pixels in one colour, the rest transparent; from its
// 2x picture, when there is one, for a dense screen.
QImage BitmapFigure(const std::string& name, QRgb colour, bool large) {
  static std::map<std::tuple<std::string, QRgb, bool>, QImage> figures;
  auto key = std::make_tuple(name, colour, large);
  auto it = figures.find(key);
  if (it != figures.end()) return it->second;
  QString qname = QString::fromStdString(name);
  QString largeFile = QString(kBitmapLargeResourceFormat).arg(qname);
  bool fromLarge = large && QFile::exists(largeFile);
  QImage bitmap(fromLarge ? largeFile : QString(kBitmapResourceFormat).arg(qname));
  QImage figure(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
  figure.fill(Qt::transparent);
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (qGray(bitmap.pixel(x, y)) < 128) figure.setPixel(x, y, colour);
    }
  }
  if (fromLarge) figure.setDevicePixelRatio(2.0);
  figures[key] = figure;
  return figure;
}

}  // namespace

WindowHandle CreateMainWindow(const WindowClass& windowClass, WindowProcedure procedure) {
  if (TheMainWindow() != nullptr) return nullptr;
  QApplication::setQuitOnLastWindowClosed(false);
  Quit() = QuitState{};
  auto* window = new MainWindowWidget(windowClass, std::move(procedure));
  TheMainWindow() = window;
  window->Send({WindowMessageKind::kCreate, 0, 0, nullptr, {}});
  return HandleOf(window);
}

void ShowMainWindow(WindowHandle window, int showCommand) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr) return;
  if (showCommand == kShowMaximised) {
    w->showMaximized();
  } else if (showCommand == kShowMinimised || showCommand == kShowMinimisedNoActivate) {
    w->showMinimized();
  } else {
    w->showNormal();
  }
}

void DestroyMainWindow(WindowHandle window) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr || w->destroying_) return;
  w->destroying_ = true;
  w->Send({WindowMessageKind::kDestroy, 0, 0, nullptr, {}});
  Ticks().Stop();
  w->hide();
  TheMainWindow() = nullptr;
  w->deleteLater();
}

WindowHandle MainWindow() { return HandleOf(TheMainWindow().data()); }

int RunMessageLoop() {
  if (!Quit().posted) {
    Quit().looping = true;
    QApplication::exec();
    Quit().looping = false;
  }
  return Quit().code;
}

void PostQuitMessage(int code) {
  Quit().posted = true;
  Quit().code = code;
  // Outside the loop Qt would keep the quit and end every later event loop
  // (a dialog's) at once.
  if (Quit().looping) QApplication::exit(code);
}

void StartTimer(WindowHandle window, int timerId, int intervalMs) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr) return;
  w->StartTimer(timerId, intervalMs);
  Ticks().Start(intervalMs);
}

bool TakeTimerTick() { return Ticks().Take(); }

bool ProcessWindowEvents() {
  InputHold& hold = Held();
  hold.escape = false;
  qApp->installEventFilter(&hold);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(&hold);
  return hold.escape;
}

void ReleaseHeldInput() {
  if (!Held().keys.empty()) QTimer::singleShot(0, qApp, ReleaseNextKey);
}

void DropHeldInput() { Held().keys.clear(); }

void WatchTerminationSignals(std::atomic<bool>* stop, std::function<void(int)> onSignal) {
  static std::function<void(int)> handler;
  handler = std::move(onSignal);
  signalStop.store(stop);
  if (signalPipe[0] >= 0) return;
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
    }
    if (!handler) return;
    // Once: the program is ending.
    notifier->setEnabled(false);
    std::function<void(int)> call = handler;
    call(firstSignal);
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kTerminationSignals) sigaction(signal, &action, nullptr);
}

int TerminationSignal() { return firstSignal; }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void RedrawNow(WindowHandle window, const Rect& rect) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr || rect.width <= 0 || rect.height <= 0 || !w->canvas_->isVisible()) return;
  w->canvas_->repaint(rect.x, rect.y, rect.width, rect.height);
}

Rect ClientRect(WindowHandle window) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr) return {};
  return {0, 0, w->canvas_->width(), w->canvas_->height()};
}

void CheckMenuItem(WindowHandle window, int command, bool checked) {
  MainWindowWidget* w = WindowOf(window);
  if (w == nullptr) return;
  auto it = w->actions_.find(command);
  if (it != w->actions_.end()) it->second->setChecked(checked);
}

void FillRect(Painter& painter, const Rect& rect, StockBrush) {
  painter.painter.fillRect(QRect(rect.x, rect.y, rect.width, rect.height), QColor(kLightGrey));
}

void DrawLine(Painter& painter, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  // The end point is not drawn: step one pixel back towards the start.
  int ex = x2 - (x2 > x1) + (x2 < x1);
  int ey = y2 - (y2 > y1) + (y2 < y1);
  painter.painter.setPen(QPen(Qt::black, 0));
  painter.painter.drawLine(x1, y1, ex, ey);
}

void DrawText(Painter& painter, int x, int y, const std::string& ansi) {
  painter.painter.setPen(Qt::black);
  painter.painter.drawText(x, y + painter.painter.fontMetrics().ascent(), FromAnsi(ansi));
}

void DrawBitmap(Painter& painter, const std::string& name, int x, int y, RasterOperation operation) {
  QRgb colour = operation == RasterOperation::kAnd ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  bool large = painter.painter.device()->devicePixelRatioF() >= kLargeBitmapRatio;
  painter.painter.drawImage(x, y, BitmapFigure(name, colour, large));
}

Size TextExtent(WindowHandle, const std::string& ansi) {
  QFontMetrics metrics(SystemFont());
  return {metrics.horizontalAdvance(FromAnsi(ansi)), metrics.height()};
}

void ShowWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void ShowArrowCursor() {
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void Beep() { QApplication::beep(); }

}  // namespace dxfkrd::platform
