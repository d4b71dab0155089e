// The window platform layer on Qt 6 Widgets: dialogs built from their
// templates, the controls' operations, the keys of a dialog, focus,
// geometry and the program's look.
#include "platform/platform.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <QDialog>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "base/cp1252.h"
#include "platform/dialog_template.h"
#include "platform/qt_bridge.h"

// The resources live in a static library: their registration must be
// pulled in by name (outside any namespace).
static void LoadCompiledResources() { Q_INIT_RESOURCE(resources); }

namespace dxfkrd::platform {

namespace {

constexpr char kTemplatesResource[] = ":/dialogs.dlg";
constexpr char kIconResourceFormat[] = ":/icons/%1.png";
constexpr char kIconLargeResourceFormat[] = ":/icons/%1@2x.png";
constexpr char kBitmapResourceFormat[] = ":/bitmaps/%1.bmp";
constexpr char kDialogFontFamily[] = "DejaVu Sans";
constexpr int kDialogFontPointSize = 9;
constexpr char kControlNameFormat[] = "control%1";

// Dialog units of a drop-down list's closed field and of one entry of its
// opened list.
constexpr int kDropDownFieldUnits = 12;
constexpr int kDropDownEntryUnits = 8;
// Dialog units of one entry of a list box, and the height from which a
// text control holds several lines.
constexpr int kListEntryUnits = 8;
constexpr int kTwoLineUnits = 16;

std::vector<DialogTemplate>& Templates() {
  static std::vector<DialogTemplate> templates;
  return templates;
}

std::vector<std::string>& FailingTemplates() {
  static std::vector<std::string> names;
  return names;
}

bool IsText(ControlKind kind) {
  return kind == ControlKind::kLeftText || kind == ControlKind::kRightText ||
         kind == ControlKind::kCentredText;
}

bool IsInput(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kDropDownList || kind == ControlKind::kListBox;
}

// A button whose mnemonic presses it at once, as a click would (the
// toolkit's own shortcut animates the press first and reports it later).
template <typename Button>
class MnemonicButton : public Button {
 public:
  using Button::Button;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return Button::event(event);
    if (qobject_cast<QRadioButton*>(this) != nullptr) this->setFocus(Qt::ShortcutFocusReason);
    this->click();
    return true;
  }
};

// A radio button that the dialog procedure checks: a click reports the
// command but changes nothing by itself.
class PlainRadioButton : public MnemonicButton<QRadioButton> {
 public:
  using MnemonicButton<QRadioButton>::MnemonicButton;

 protected:
  void nextCheckState() override {}
};

// A picture control: an icon or a bitmap drawn into its rectangle, sharp
// at every screen density.
class PictureControl : public QWidget {
 public:
  PictureControl(QIcon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    int side = std::min(width(), height());
    icon_.paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
  }

 private:
  QIcon icon_;
};

// A static text. A word too wide for the control is shortened in its
// middle ("plan_of_the\x85ground.dxf"), so that a long name shows its start
// and its end; the control keeps the whole text.
class DialogText : public QLabel {
 public:
  DialogText(const QString& text, QWidget* parent) : QLabel(parent) { SetWholeText(text); }

  void SetWholeText(const QString& text) {
    whole_ = text;
    Fit();
  }
  const QString& WholeText() const { return whole_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Fit();
  }

 private:
  void Fit() {
    int room = width() - 2 * margin();
    if (room <= 0) {
      setText(whole_);
      return;
    }
    QFontMetrics metrics(font());
    QStringList lines = whole_.split(QLatin1Char('\n'));
    for (QString& line : lines) {
      QStringList words = line.split(QLatin1Char(' '));
      for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > room) word = metrics.elidedText(word, Qt::ElideMiddle, room);
      }
      line = words.join(QLatin1Char(' '));
    }
    QString shown = lines.join(QLatin1Char('\n'));
    if (shown != text()) setText(shown);
  }

  QString whole_;
};

// A list box that tells the dialog when a selection change comes from a
// key, and whose entries are as wide as their texts (a long name scrolls
// sideways).
class DialogList : public QListWidget {
 public:
  DialogList(Dialog& dialog, QWidget* parent) : QListWidget(parent), dialog_(dialog) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Dialog& dialog_;
};

// Hands the keys that move through a list from an edit field to the list.
class ListKeyForward : public QObject {
 public:
  ListKeyForward(QListWidget* list, QObject* parent) : QObject(parent), list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End: {
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
        QCoreApplication::sendEvent(list_, &copy);
        return true;
      }
      default: return false;
    }
  }

 private:
  QPointer<QListWidget> list_;
};

// Turns every letter typed into an edit field into lower case; the
// program's own texts keep their case.
class LowerCaseInput : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QString text = key->text();
    if (text.isEmpty() || text == text.toLower() || !text.at(0).isPrint()) return false;
    static_cast<QLineEdit*>(watched)->insert(text.toLower());
    return true;
  }
};

class DialogWidget;

constexpr char kPendingTopProperty[] = "pendingTop";

// Makes entry index the first visible one; with one entry per step of the
// scroll bar its value is the first visible row.
void ScrollToTop(QListWidget* list, int index) {
  list->doItemsLayout();
  list->verticalScrollBar()->setValue(index);
}

// Scrolls the lists whose first visible entry was set before they were
// shown.
void ApplyPendingTops(QWidget* window) {
  for (QListWidget* list : window->findChildren<QListWidget*>()) {
    // The scroll bars as the entries need them from the first picture on.
    list->doItemsLayout();
    QVariant pending = list->property(kPendingTopProperty);
    if (!pending.isValid()) continue;
    list->setProperty(kPendingTopProperty, QVariant());
    ScrollToTop(list, pending.toInt());
  }
}

}  // namespace

class Dialog {
 public:
  Dialog(const DialogTemplate& dialogTemplate, DialogProcedure procedure)
      : template_(dialogTemplate), procedure_(std::move(procedure)) {}

  // Delivers a message to the procedure unless the dialog has ended.
  bool Deliver(const DialogMessage& message) {
    if (ended_) return false;
    return procedure_(*this, message);
  }
  void Command(int id, int notification) {
    Deliver({MessageKind::kCommand, id, notification, byKey_ > 0});
  }

  const DialogTemplate& template_;
  DialogProcedure procedure_;
  DialogWidget* widget_ = nullptr;
  std::map<int, QWidget*> controls_;
  int defaultButton_ = 0;
  bool ended_ = false;
  int result_ = 0;
  bool focusSet_ = false;
  int silent_ = 0;  // > 0 while the layer changes a list by itself
  int byKey_ = 0;   // > 0 while a list handles a key
};

namespace {

void DialogList::keyPressEvent(QKeyEvent* event) {
  ++dialog_.byKey_;
  // Without a selection the first key that moves selects the entry the
  // list stands on (the first, when it has just got the focus), so that
  // a list of one entry can be chosen too.
  bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp ||
               event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
  if (moves && selectedItems().isEmpty() && count() > 0) {
    setCurrentRow(std::max(currentRow(), 0), QItemSelectionModel::ClearAndSelect);
  } else {
    QListWidget::keyPressEvent(event);
  }
  --dialog_.byKey_;
}

std::vector<Dialog*>& RunningDialogs() {
  static std::vector<Dialog*> dialogs;
  return dialogs;
}

// The dialog's window: the keys of a dialog and its close box.
class DialogWidget : public QDialog {
 public:
  DialogWidget(Dialog& dialog, QWidget* owner) : QDialog(owner), dialog_(dialog) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      PressFocusedOrDefault();
      return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
      dialog_.Command(kIdCancel, kButtonClicked);
      return;
    }
    QDialog::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    if (dialog_.ended_) {
      event->accept();
      return;
    }
    event->ignore();
    dialog_.Command(kIdCancel, kButtonClicked);
  }

 private:
  // Enter: the push button with the focus, the selected entry of a list
  // with the focus, else the default button.
  void PressFocusedOrDefault() {
    QWidget* focus = focusWidget();
    int id = focus != nullptr ? focus->property("controlId").toInt() : kNoControlId;
    bool ours = id != kNoControlId && dialog_.controls_.count(id) != 0 && dialog_.controls_[id] == focus;
    if (auto* button = qobject_cast<QPushButton*>(focus); ours && button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
    const ControlTemplate* c = ours ? FindControlTemplate(dialog_.template_, id) : nullptr;
    if (c != nullptr && c->kind == ControlKind::kListBox && (c->style & kStyleNotify)) {
      auto* list = static_cast<QListWidget*>(focus);
      if (!list->selectedItems().isEmpty()) dialog_.Command(id, kDoubleClick);
      return;
    }
    PressDefaultButton();
  }

  void PressDefaultButton() {
    if (dialog_.defaultButton_ == 0) {
      dialog_.Command(kIdOk, kButtonClicked);
      return;
    }
    auto* button = qobject_cast<QPushButton*>(dialog_.controls_[dialog_.defaultButton_]);
    if (button != nullptr && button->isEnabled()) button->click();
  }

  Dialog& dialog_;
};

// Dialog units into pixels with the dialog font: x in quarters of the
// average character width, y in eighths of the character height.
struct DialogUnits {
  int averageWidth;
  int height;
  int X(int units) const { return (units * averageWidth + 2) / 4; }
  int Y(int units) const { return (units * height + 4) / 8; }
};

DialogUnits UnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QIcon LoadIcon(const std::string& name) {
  QIcon icon;
  QString qname = QString::fromStdString(name);
  icon.addFile(QString(kIconResourceFormat).arg(qname));
  QString large = QString(kIconLargeResourceFormat).arg(qname);
  if (QFile::exists(large)) icon.addFile(large);
  return icon;
}

QIcon LoadBitmap(const std::string& name) {
  return QIcon(QPixmap(QString(kBitmapResourceFormat).arg(QString::fromStdString(name))));
}

// The control a text with a mnemonic labels: the nearest input control to
// its right on the same row, else the next input control in the template.
const ControlTemplate* LabelledControl(const DialogTemplate& dialog, std::size_t textIndex) {
  const ControlTemplate& text = dialog.controls[textIndex];
  const ControlTemplate* best = nullptr;
  for (const ControlTemplate& c : dialog.controls) {
    if (!IsInput(c.kind)) continue;
    bool sameRow = c.y < text.y + text.height && text.y < c.y + std::min(c.height, 12);
    if (!sameRow || c.x < text.x + text.width / 2) continue;
    if (best == nullptr || c.x < best->x) best = &c;
  }
  if (best != nullptr) return best;
  for (std::size_t i = textIndex + 1; i < dialog.controls.size(); ++i) {
    if (IsInput(dialog.controls[i].kind)) return &dialog.controls[i];
  }
  return nullptr;
}

bool HasMnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&') {
      if (text[i + 1] != '&') return true;
      ++i;
    }
  }
  return false;
}

QWidget* MakeControl(Dialog& dialog, const ControlTemplate& c, QWidget* parent) {
  QString text = FromAnsi(c.text);
  int id = c.id;
  switch (c.kind) {
    case ControlKind::kLeftText:
    case ControlKind::kRightText:
    case ControlKind::kCentredText: {
      auto* label = new DialogText(text, parent);
      label->setTextFormat(Qt::PlainText);
      Qt::Alignment horizontal = c.kind == ControlKind::kLeftText    ? Qt::AlignLeft
                                 : c.kind == ControlKind::kRightText ? Qt::AlignRight
                                                                     : Qt::AlignHCenter;
      label->setAlignment(horizontal | Qt::AlignTop);
      // Texts break at words where their control has room for more lines.
      label->setWordWrap(c.kind == ControlKind::kCentredText || c.height >= kTwoLineUnits);
      return label;
    }
    case ControlKind::kGroupBox: return new QGroupBox(text, parent);
    case ControlKind::kIcon: return new PictureControl(LoadIcon(c.text), parent);
    case ControlKind::kBitmap: return new PictureControl(LoadBitmap(c.text), parent);
    case ControlKind::kPushButton:
    case ControlKind::kDefaultPushButton: {
      auto* button = new MnemonicButton<QPushButton>(text, parent);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, [&dialog, id] { dialog.Command(id, kButtonClicked); });
      if (c.kind == ControlKind::kDefaultPushButton && dialog.defaultButton_ == 0) dialog.defaultButton_ = id;
      return button;
    }
    case ControlKind::kRadioButton: {
      auto* radio = new PlainRadioButton(text, parent);
      radio->setAutoExclusive(false);
      QObject::connect(radio, &QRadioButton::clicked, [&dialog, id] { dialog.Command(id, kButtonClicked); });
      return radio;
    }
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(parent);
      if (c.style & kStyleLowerCase) edit->installEventFilter(new LowerCaseInput(edit));
      QObject::connect(edit, &QLineEdit::textChanged, [&dialog, id] { dialog.Command(id, kEditChange); });
      return edit;
    }
    case ControlKind::kDropDownList: {
      auto* combo = new QComboBox(parent);
      // A list that opens below the field, with a scroll bar, as the
      // template's height asks for.
      combo->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
      QObject::connect(combo, &QComboBox::activated, [&dialog, id] { dialog.Command(id, kSelectionChange); });
      return combo;
    }
    case ControlKind::kListBox: {
      auto* list = new DialogList(dialog, parent);
      list->setUniformItemSizes(false);
      list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
      // A scroll bar when the entries need one, as the system's lists have.
      list->setVerticalScrollBarPolicy(c.style & kStyleVerticalScroll ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
      if (c.style & kStyleNotify) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, [&dialog, id] {
          if (dialog.silent_ == 0) dialog.Command(id, kSelectionChange);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked,
                         [&dialog, id] { dialog.Command(id, kDoubleClick); });
      }
      return list;
    }
  }
  return nullptr;
}

// Reports focus changes of edit fields as their notifications.
class EditFocusFilter : public QObject {
 public:
  EditFocusFilter(Dialog& dialog, QObject* parent) : QObject(parent), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // One notification per change: showing and activating a window may
    // repeat the focus event of the field that already has it.
    bool in = event->type() == QEvent::FocusIn;
    if (!in && event->type() != QEvent::FocusOut) return false;
    if (in == (focused_ == watched)) return false;
    focused_ = in ? watched : nullptr;
    dialog_.Command(watched->property("controlId").toInt(), in ? kEditSetFocus : kEditKillFocus);
    return false;
  }

 private:
  Dialog& dialog_;
  QObject* focused_ = nullptr;
};

void Place(QWidget* widget, const ControlTemplate& c, const DialogUnits& units) {
  int height = units.Y(c.height);
  if (c.kind == ControlKind::kDropDownList) height = units.Y(kDropDownFieldUnits);
  widget->setGeometry(units.X(c.x), units.Y(c.y), units.X(c.width), height);
}

Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& c) {
  if (IsText(c.kind) || c.kind == ControlKind::kGroupBox || c.kind == ControlKind::kIcon ||
      c.kind == ControlKind::kBitmap) {
    return Qt::NoFocus;
  }
  return c.style & kStyleTabStop ? Qt::StrongFocus : Qt::ClickFocus;
}

// Builds the window and its controls from the template.
void BuildDialog(Dialog& dialog, QWidget* owner) {
  const DialogTemplate& t = dialog.template_;
  auto* window = new DialogWidget(dialog, owner);
  dialog.widget_ = window;
  window->setObjectName(QString::fromStdString(t.name));
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (t.style & kStyleCaption) flags |= Qt::WindowTitleHint;
  if (t.style & kStyleSystemMenu) flags |= Qt::WindowCloseButtonHint;
  window->setWindowFlags(flags);
  window->setWindowTitle(FromAnsi(t.caption));
  window->setModal(true);
  DialogUnits units = UnitsOf(window->font());
  window->setFixedSize(units.X(t.width), units.Y(t.height));
  window->move(units.X(t.x), units.Y(t.y));

  auto* focusFilter = new EditFocusFilter(dialog, window);
  std::vector<QWidget*> built;
  for (const ControlTemplate& c : t.controls) {
    QWidget* widget = MakeControl(dialog, c, window);
    Place(widget, c, units);
    widget->setFocusPolicy(FocusPolicyOf(c));
    widget->setEnabled(!(c.style & kStyleDisabled));
    widget->setProperty("controlId", c.id);
    if (c.id != kNoControlId) {
      widget->setObjectName(QString(kControlNameFormat).arg(c.id));
      dialog.controls_[c.id] = widget;
    }
    if (c.kind == ControlKind::kEdit) widget->installEventFilter(focusFilter);
    if (c.kind == ControlKind::kListBox) widget->setProperty("entryHeight", units.Y(kListEntryUnits));
    if (c.kind == ControlKind::kDropDownList) {
      int entries = (c.height - kDropDownFieldUnits + kDropDownEntryUnits / 2) / kDropDownEntryUnits;
      static_cast<QComboBox*>(widget)->setMaxVisibleItems(std::max(1, entries));
    }
    built.push_back(widget);
  }
  // Mnemonics of texts move the focus to the control they label.
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    if (!IsText(c.kind) || !HasMnemonic(c.text)) continue;
    const ControlTemplate* target = LabelledControl(t, i);
    if (target == nullptr) continue;
    auto* label = static_cast<QLabel*>(built[i]);
    label->setBuddy(built[static_cast<std::size_t>(target - t.controls.data())]);
  }
  // Group boxes frame the controls that lie on them.
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    if (t.controls[i].kind == ControlKind::kGroupBox) built[i]->lower();
  }
}

QWidget* Control(Dialog& dialog, int id) {
  auto it = dialog.controls_.find(id);
  return it == dialog.controls_.end() ? nullptr : it->second;
}

void GiveFocusToFirstTabStop(Dialog& dialog) {
  for (const ControlTemplate& c : dialog.template_.controls) {
    QWidget* widget = Control(dialog, c.id);
    if ((c.style & kStyleTabStop) && widget != nullptr && widget->isEnabled()) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

QString FromAnsi(std::string_view ansi) { return QString::fromStdString(Cp1252ToUtf8(ansi)); }

std::string ToAnsi(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QWidget* WidgetOf(WindowHandle window) { return reinterpret_cast<QWidget*>(window); }

WindowHandle HandleOf(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }

QWidget* ActiveDialogWidget() {
  std::vector<Dialog*>& running = RunningDialogs();
  return running.empty() ? nullptr : running.back()->widget_;
}

QWidget* ControlWidget(QWidget* dialogWindow, int id) {
  if (dialogWindow == nullptr) return nullptr;
  return dialogWindow->findChild<QWidget*>(QString(kControlNameFormat).arg(id), Qt::FindDirectChildrenOnly);
}

void EndDialogWidget(QWidget* dialogWindow, int result) {
  for (Dialog* dialog : RunningDialogs()) {
    if (dialog->widget_ == dialogWindow) EndDialog(*dialog, result);
  }
}

bool InitialisePlatform() {
  LoadCompiledResources();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QString::fromLatin1(kDialogFontFamily), kDialogFontPointSize);
  QApplication::setFont(font);
  QFile file(QString::fromLatin1(kTemplatesResource));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "dxfkrd-gui: the dialog templates are missing\n");
    return false;
  }
  QByteArray bytes = file.readAll();
  std::string error;
  Templates().clear();
  if (!ParseDialogTemplates(std::string_view(bytes.constData(), bytes.size()), Templates(), error)) {
    std::fprintf(stderr, "dxfkrd-gui: dialog templates: %s\n", error.c_str());
    return false;
  }
  return true;
}

void SetFailingTemplates(std::vector<std::string> names) { FailingTemplates() = std::move(names); }

int RunDialog(WindowHandle owner, std::string_view templateName, const DialogProcedure& procedure) {
  const DialogTemplate* t = FindDialogTemplate(Templates(), templateName);
  if (t == nullptr) return kDialogNotCreated;
  const std::vector<std::string>& failing = FailingTemplates();
  if (std::find(failing.begin(), failing.end(), templateName) != failing.end()) return kDialogNotCreated;

  Dialog dialog(*t, procedure);
  BuildDialog(dialog, WidgetOf(owner));
  std::unique_ptr<DialogWidget> window(dialog.widget_);
  RunningDialogs().push_back(&dialog);
  bool giveFocus = dialog.Deliver({MessageKind::kInitialise, 0, 0});
  if (giveFocus && !dialog.focusSet_ && !dialog.ended_) GiveFocusToFirstTabStop(dialog);
  if (!dialog.ended_) {
    window->show();
    ApplyPendingTops(window.get());
    // The messages of showing it may already have ended it.
    if (!dialog.ended_) window->exec();
  }
  dialog.ended_ = true;
  RunningDialogs().pop_back();
  // The owner's window takes the keys again at once (the window system
  // might otherwise leave the focus nowhere).
  QWidget* ownerWindow = owner != nullptr ? WidgetOf(owner)->window() : nullptr;
  if (ownerWindow != nullptr && ownerWindow->isVisible()) {
    window->hide();
    ownerWindow->activateWindow();
  }
  return dialog.result_;
}

void EndRunningDialogs() {
  for (Dialog* dialog : RunningDialogs()) EndDialog(*dialog, 0);
}

void FitDialogToCaption(Dialog& dialog) {
  QWidget* window = dialog.widget_;
  QFont font = window->font();
  font.setBold(true);
  QFontMetrics metrics(font);
  // Room for the window manager's icon and buttons at the caption's ends.
  // The window manager draws the caption in screen pixels, unscaled by a
  // density the program's own pixels follow.
  constexpr int kCaptionButtonsInHeights = 8;
  qreal ratio = std::max<qreal>(1.0, window->devicePixelRatioF());
  int needed = static_cast<int>(
      (metrics.horizontalAdvance(window->windowTitle()) + kCaptionButtonsInHeights * metrics.height()) / ratio);
  int width = window->width();
  if (needed <= width) return;
  int shift = (needed - width) / 2;
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    child->move(child->x() + shift, child->y());
  }
  window->setFixedSize(needed, window->height());
}

void EndDialog(Dialog& dialog, int result) {
  if (dialog.ended_) return;
  dialog.ended_ = true;
  dialog.result_ = result;
  dialog.widget_->done(result);
}

WindowHandle DialogWindow(Dialog& dialog) { return HandleOf(dialog.widget_); }


void SetDialogCaption(Dialog& dialog, std::string_view text) { dialog.widget_->setWindowTitle(FromAnsi(text)); }

void SetControlText(Dialog& dialog, int id, std::string_view text) {
  QWidget* widget = Control(dialog, id);
  QString qtext = FromAnsi(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(qtext);
  } else if (auto* text = dynamic_cast<DialogText*>(widget)) {
    text->SetWholeText(qtext);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(qtext);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(qtext);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(qtext);
  }
}

std::string ControlText(Dialog& dialog, int id, std::size_t maxLength) {
  QWidget* widget = Control(dialog, id);
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
  } else if (auto* whole = dynamic_cast<DialogText*>(widget)) {
    text = whole->WholeText();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    text = combo->currentText();
  }
  std::string ansi = ToAnsi(text);
  if (ansi.size() > maxLength) ansi.resize(maxLength);
  return ansi;
}

void CheckRadioButton(Dialog& dialog, int first, int last, int checked) {
  for (int id = first; id <= last; ++id) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id))) button->setChecked(id == checked);
  }
}

bool IsButtonChecked(Dialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
  return button != nullptr && button->isChecked();
}

void ClearList(Dialog& dialog, int id) {
  ++dialog.silent_;
  if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, id))) combo->clear();
  if (auto* list = qobject_cast<QListWidget*>(Control(dialog, id))) list->clear();
  --dialog.silent_;
}

int AddListEntry(Dialog& dialog, int id, std::string_view text) {
  QString qtext = FromAnsi(text);
  QWidget* widget = Control(dialog, id);
  const ControlTemplate* c = FindControlTemplate(dialog.template_, id);
  bool sorted = c != nullptr && (c->style & kStyleSorted);
  auto placeOf = [&](int count, auto entry) {
    if (!sorted) return count;
    int at = 0;
    while (at < count && QString::compare(entry(at), qtext, Qt::CaseInsensitive) <= 0) ++at;
    return at;
  };
  ++dialog.silent_;
  int index = -1;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    index = placeOf(combo->count(), [combo](int i) { return combo->itemText(i); });
    combo->insertItem(index, qtext);
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    index = placeOf(list->count(), [list](int i) { return list->item(i)->text(); });
    auto* item = new QListWidgetItem(qtext);
    // One entry per character height, as the template's height counts them,
    // and as wide as its text.
    int width = list->fontMetrics().horizontalAdvance(qtext) + list->fontMetrics().averageCharWidth();
    item->setSizeHint(QSize(width, list->property("entryHeight").toInt()));
    list->insertItem(index, item);
  }
  --dialog.silent_;
  return index;
}

int ListEntryCount(Dialog& dialog, int id) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, id))) return combo->count();
  if (auto* list = qobject_cast<QListWidget*>(Control(dialog, id))) return list->count();
  return 0;
}

std::string ListEntryText(Dialog& dialog, int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, id))) {
    if (index >= 0 && index < combo->count()) return ToAnsi(combo->itemText(index));
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(dialog, id))) {
    if (index >= 0 && index < list->count()) return ToAnsi(list->item(index)->text());
  }
  return {};
}

void SelectListEntry(Dialog& dialog, int id, int index) {
  ++dialog.silent_;
  if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, id))) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  }
  if (auto* list = qobject_cast<QListWidget*>(Control(dialog, id))) {
    list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    if (index < 0) list->clearSelection();
  }
  --dialog.silent_;
}

int ListSelection(Dialog& dialog, int id) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, id))) return combo->currentIndex();
  if (auto* list = qobject_cast<QListWidget*>(Control(dialog, id))) {
    QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
  }
  return -1;
}

int ListTopIndex(Dialog& dialog, int id) {
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  if (list == nullptr || list->count() == 0) return 0;
  QListWidgetItem* top = list->itemAt(1, 1);
  return top != nullptr ? list->row(top) : 0;
}

void SetListTopIndex(Dialog& dialog, int id, int index) {
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  if (list == nullptr || index < 0 || index >= list->count()) return;
  // A list not shown yet has no scroll range: the entry goes to the top
  // when the dialog is shown.
  if (!list->isVisible()) {
    list->setProperty(kPendingTopProperty, index);
    return;
  }
  ScrollToTop(list, index);
}

void SelectEditText(Dialog& dialog, int id, int start, int end) {
  auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id));
  if (edit == nullptr) return;
  int length = static_cast<int>(edit->text().size());
  start = std::clamp(start, 0, length);
  end = std::clamp(end, start, length);
  // Selected from its end back to its start: the cursor, and so the part
  // shown, is at the start.
  edit->setSelection(end, start - end);
}

void LimitEditText(Dialog& dialog, int id, std::size_t maxLength) {
  if (auto* edit = qobject_cast<QLineEdit*>(Control(dialog, id))) {
    edit->setMaxLength(static_cast<int>(std::min<std::size_t>(maxLength, kWholeText)));
  }
}

void ForwardListKeys(Dialog& dialog, int editId, int listId) {
  auto* edit = qobject_cast<QLineEdit*>(Control(dialog, editId));
  auto* list = qobject_cast<QListWidget*>(Control(dialog, listId));
  if (edit == nullptr || list == nullptr) return;
  edit->installEventFilter(new ListKeyForward(list, edit));
}

void EnableControl(Dialog& dialog, int id, bool enabled) {
  if (QWidget* widget = Control(dialog, id)) widget->setEnabled(enabled);
}

void SetDefaultButton(Dialog& dialog, int id) {
  if (auto* old = qobject_cast<QPushButton*>(Control(dialog, dialog.defaultButton_))) old->setDefault(false);
  auto* button = qobject_cast<QPushButton*>(Control(dialog, id));
  dialog.defaultButton_ = button != nullptr ? id : 0;
  if (button != nullptr) button->setDefault(true);
}

int DefaultButton(const Dialog& dialog) { return dialog.defaultButton_; }

WindowHandle SetFocusTo(Dialog& dialog, int id) {
  WindowHandle previous = FocusedWindow();
  if (QWidget* widget = Control(dialog, id)) {
    widget->setFocus(Qt::OtherFocusReason);
    dialog.focusSet_ = true;
  }
  return previous;
}

WindowHandle SetFocusToDialog(Dialog& dialog) {
  WindowHandle previous = FocusedWindow();
  dialog.widget_->setFocus(Qt::OtherFocusReason);
  dialog.focusSet_ = true;
  return previous;
}

WindowHandle FocusedWindow() { return HandleOf(QApplication::focusWidget()); }

void RestoreFocus(WindowHandle window) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr || !QApplication::allWidgets().contains(widget)) return;
  widget->setFocus(Qt::OtherFocusReason);
}

int FocusedControl(Dialog& dialog) {
  QWidget* focus = dialog.widget_->focusWidget();
  for (const auto& [id, widget] : dialog.controls_) {
    if (widget == focus) return id;
  }
  return 0;
}

Rect WindowRect(Dialog& dialog) {
  QRect frame = dialog.widget_->frameGeometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void MoveDialog(Dialog& dialog, int x, int y) { dialog.widget_->move(x, y); }

Rect ScreenRect(Dialog& dialog) {
  QScreen* screen = dialog.widget_->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  QRect area = screen->geometry();
  return {area.x(), area.y(), area.width(), area.height()};
}

}  // namespace dxfkrd::platform
