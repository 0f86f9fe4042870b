/*
 * Shows the core's colour editor and feeds it what the user types, scrolls and focuses. Input goes
 * to the editor first, and Refresh then redraws the fields, swatches and scroll bars from the
 * editor's state, so a change in one place shows in the others. While Refresh runs, filling_ keeps
 * the signals of its own changes from coming back as input. Fields are known by number throughout:
 * 1-11 are colours, 12-14 the mixer's components, 15-19 the ROM's details. The event filter tracks
 * the focused field in focused_, which tells the editor whether a change came from the field being
 * typed in.
 */
#include "app/coled/colour_editor_window.h"
#include "app/common/texts.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/common/on_screen.h"
#include "base/display_text.h"
#include "coled/colour_editor.h"

namespace veltor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(base::DisplayText(s)); }

}  // namespace

ColourEditorWindow::ColourEditorWindow(coled::ColourEditor& editor, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      editor_(editor),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(T("VELTORカラーエディタ"));
  setModal(false);
  auto* column = new QVBoxLayout(this);

  // Makes field n and files it under its number, which Refresh and the event filter use to find
  // it. A maxLength of 0 leaves Qt's own limit in place.
  auto field = [&](int n, QWidget* owner, int maxLength) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QStringLiteral("Edit%1").arg(n));
    if (maxLength > 0) e->setMaxLength(maxLength);
    fields_[static_cast<std::size_t>(n)] = e;
    return e;
  };
  auto* rom = new QGroupBox(T("ロム情報"), this);
  rom->setObjectName(QStringLiteral("GroupBox5"));
  auto* romGrid = new QGridLayout(rom);
  const std::pair<int, const char*> romFields[] = {{15, "タイトル (ロムヘッダ内の)"},
                                                   {16, "エイリアス"},
                                                   {17, "CRC"},
                                                   {18, "CC"},
                                                   {19, "CGB ?"}};
  int r = 0;
  for (const auto& [n, label] : romFields) {
    auto* l = new QLabel(T(label), rom);
    QLineEdit* e = field(n, rom, n == 16 ? 18 : 0);
    // Only the alias, 16, can be typed in, up to 18 characters; the rest just show what the editor
    // holds.
    e->setReadOnly(n != 16);
    l->setBuddy(e);
    romGrid->addWidget(l, r, 0);
    romGrid->addWidget(e, r, 1);
    ++r;
  }
  column->addWidget(rom);

  // The eleven colour fields with their swatches: objects 1-3, background 0-3, window 0-3.
  auto* palettes = new QHBoxLayout;
  const struct {
    const char* name;
    const char* caption;
    int first, count;
  } groups[] = {{"GroupBox1", "Objects", 1, 3},
                {"GroupBox2", "バックグラウンド", 4, 4},
                {"GroupBox3", "ウィンドウ", 8, 4}};
  for (const auto& g : groups) {
    auto* box = new QGroupBox(T(g.caption), this);
    box->setObjectName(QString::fromLatin1(g.name));
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < g.count; ++i) {
      // Numbers run on across the groups: the second background field is 4 + 1 = 5, and its swatch
      // is Shape5.
      const int n = g.first + i;
      QLineEdit* e = field(n, box, 6);
      e->setAccessibleName(
          QStringLiteral("%1 colour %2").arg(T(g.caption)).arg(g.first == 1 ? i + 1 : i));
      e->setFixedWidth(70);
      e->installEventFilter(this);
      auto* shape = new QFrame(box);
      shape->setObjectName(QStringLiteral("Shape%1").arg(n));
      shape->setFrameShape(QFrame::Box);
      shape->setFixedSize(22, 22);
      shape->setAutoFillBackground(true);
      shapes_[static_cast<std::size_t>(n)] = shape;
      grid->addWidget(e, i, 0);
      grid->addWidget(shape, i, 1);
      connect(e, &QLineEdit::textChanged, this, [this, n](const QString& text) {
        // textChanged also fires for setText, so without this test a redraw would reach the editor
        // as typing and start another Refresh inside the first.
        if (filling_) return;
        editor_.ColourFieldChanged(n, text.toStdString(), focused_ == n);
        Refresh();
      });
    }
    palettes->addWidget(box);
  }

  // The mixer: red, green and blue, each a field over an inverted scroll bar (top = 31).
  auto* mixer = new QGroupBox(this);
  mixer->setObjectName(QStringLiteral("GroupBox4"));
  auto* mixerGrid = new QGridLayout(mixer);
  const char* componentNames[] = {"Red", "Green", "Blue"};
  for (int c = 0; c < 3; ++c) {
    QLineEdit* e = field(12 + c, mixer, 2);
    e->setAccessibleName(QString::fromLatin1(componentNames[c]));
    e->setFixedWidth(36);
    e->installEventFilter(this);
    auto* bar = new QScrollBar(Qt::Vertical, mixer);
    bar->setObjectName(QStringLiteral("ScrollBar%1").arg(c + 1));
    // Labelled by its letter on the screen and for a screen reader alike.
    const QString letter = QString::fromLatin1(componentNames[c], 1);
    bar->setAccessibleName(letter);
    bar->setAccessibleDescription(QString::fromLatin1(componentNames[c]));
    auto* label = new QLabel(letter, mixer);
    label->setObjectName(QStringLiteral("LabelComponent%1").arg(letter));
    label->setBuddy(bar);
    label->setAlignment(Qt::AlignHCenter);
    // Qt puts the minimum of a vertical bar at the top, so position 0 is where the component is
    // 31. Nothing is turned round here: the raw position goes to the editor, and Refresh sets the
    // bar from the editor's scrollPositions.
    bar->setRange(0, 31);
    bar->setMinimumHeight(90);
    scrollBars_[static_cast<std::size_t>(c)] = bar;
    mixerGrid->addWidget(label, 0, c);
    mixerGrid->addWidget(e, 1, c);
    mixerGrid->addWidget(bar, 2, c, Qt::AlignHCenter);
    connect(e, &QLineEdit::textChanged, this, [this, c](const QString& text) {
      if (filling_) return;
      // The components' fields follow the colours, so green, c = 1, is field 13.
      editor_.ComponentTyped(c, text.toStdString(), focused_ == 12 + c);
      Refresh();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, c](int position) {
      if (filling_) return;
      // Not drawn by the window itself (filling), so the user moved it.
      editor_.ScrollBarMoved(c, position, true);
      Refresh();
    });
  }
  auto* shape12 = new QFrame(mixer);
  shape12->setObjectName(QStringLiteral("Shape12"));
  shape12->setFrameShape(QFrame::Box);
  shape12->setFixedSize(40, 40);
  shape12->setAutoFillBackground(true);
  // Slot 12 follows the eleven colour swatches and holds the mixer's own; field 12 is the red
  // component, not its partner.
  shapes_[12] = shape12;
  mixerGrid->addWidget(shape12, 3, 0, 1, 3, Qt::AlignHCenter);
  palettes->addWidget(mixer);
  column->addLayout(palettes);

  auto* buttons = new QHBoxLayout;
  write_ = new QPushButton(QStringLiteral("Write to USER.INI"), this);
  write_->setObjectName(QStringLiteral("BitBtn1"));
  cancel_ = new QPushButton(T("キャンセル"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addStretch();
  buttons->addWidget(write_);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);
  // The alias goes straight into the editor without a Refresh, as nothing else in the window is
  // drawn from it.
  connect(fields_[16], &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!filling_) editor_.alias = text.toStdString();
  });
  connect(write_, &QPushButton::clicked, this, [this] {
    if (hooks_.write) hooks_.write();
  });
  // Cancel only hides the window, which also keeps its position through hideEvent. The editor's
  // state is left as it is until a row is opened again.
  connect(cancel_, &QPushButton::clicked, this, &QWidget::hide);
  // Comes last, as the size hint must take in all the rows added above.
  setFixedSize(sizeHint());
}

// The colour shows because the swatches fill their background from the palette's Window role.
void ColourEditorWindow::SetSwatch(QFrame* shape, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  QPalette p = shape->palette();
  p.setColor(QPalette::Window, QColor(r, g, b));
  shape->setPalette(p);
}

// Redraws the window from the editor. filling_ must be cleared again on leaving, or the handlers
// would go on ignoring the user.
void ColourEditorWindow::Refresh() {
  filling_ = true;
  const auto set = [](QLineEdit* e, const QString& text) {
    // Text that already matches is left alone, so the field being typed in keeps its cursor and
    // selection. Otherwise the cursor is held within the new text: at 5 in a text cut to 3
    // characters it goes to 3.
    if (e->text() != text) {
      const int cursor = e->cursorPosition();
      e->setText(text);
      e->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
    }
  };
  set(fields_[15], Q(editor_.headerTitle));
  set(fields_[16], Q(editor_.alias));
  set(fields_[17], Q(editor_.crc));
  set(fields_[18], Q(editor_.cc));
  set(fields_[19], Q(editor_.cgbText));
  // For a CGB game the colours and the mixer are locked: colour fields read N/A and the component
  // fields are empty.
  const bool editable = !editor_.cgbGame;
  std::uint32_t highlightBgr = hooks_.highlight ? hooks_.highlight() : 0xBFFFBF;
  // The low byte is red and the third byte blue, the reverse of QColor's hex notation: 0x0000FF
  // gives pure red.
  const QColor highlight(static_cast<int>(highlightBgr & 0xFF),
                         static_cast<int>((highlightBgr >> 8) & 0xFF),
                         static_cast<int>((highlightBgr >> 16) & 0xFF));
  for (int n = 1; n <= 11; ++n) {
    QLineEdit* e = Field(n);
    set(e, editable ? Q(editor_.fields[static_cast<std::size_t>(n)]) : QStringLiteral("N/A"));
    e->setEnabled(editable);
    QPalette p = e->palette();
    // The base colour is set on all eleven fields, so the highlight leaves the former field when
    // another becomes current.
    p.setColor(QPalette::Base,
               editable && n == editor_.currentField ? highlight : palette().color(QPalette::Base));
    e->setPalette(p);
    const coled::Rgb c = editable ? editor_.SwatchRgb(n) : coled::Rgb{};
    SetSwatch(Shape(n), c.red, c.green, c.blue);
  }
  for (int c = 0; c < 3; ++c) {
    set(Field(12 + c), editable ? Q(editor_.components[static_cast<std::size_t>(c)]) : QString());
    Field(12 + c)->setEnabled(editable);
    ScrollBar(c)->setEnabled(editable);
    // This can fire valueChanged, which filling_ keeps from being taken for the user's move.
    ScrollBar(c)->setValue(editor_.scrollPositions[static_cast<std::size_t>(c)]);
  }
  if (editable) {
    const coled::Rgb m = editor_.MixerSwatchRgb();
    SetSwatch(Shape(12), m.red, m.green, m.blue);
  } else {
    QPalette p = Shape(12)->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Button));
    Shape(12)->setPalette(p);
  }
  filling_ = false;
}

void ColourEditorWindow::ShowOpened() {
  // Selected before the redraw, so the first colour field is highlighted and in the mixer at once.
  // The focus then goes to the alias, which has no event filter and so leaves that selection
  // alone.
  editor_.SelectColourField(1);
  Refresh();
  show();
  raise();
  activateWindow();
  // Needed besides the one in showEvent, which does not run when the window was already visible.
  Field(16)->setFocus();
}

void ColourEditorWindow::showEvent(QShowEvent* event) {
  if (hooks_.storedPosition) {
    const QPoint at = hooks_.storedPosition();
    if (!at.isNull()) MoveOnScreen(this, at);
  }
  QDialog::showEvent(event);
  Field(16)->setFocus();
}

void ColourEditorWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Cancel and the close button both end in a hide, so the place is kept either way.
  if (hooks_.keepPosition) hooks_.keepPosition(pos());
}

bool ColourEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QDialog::eventFilter(watched, event);
  int n = 0;
  // Finds the field's number; 0 means an edit that is neither a colour nor a component.
  for (int i = 1; i <= 14; ++i) {
    if (fields_[static_cast<std::size_t>(i)] == edit) n = i;
  }
  if (n == 0) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      // Digits and Backspace only; the keys that move about still do.
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool digit =
          text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
      const bool editing = key->key() == Qt::Key_Backspace;
      // Arrows and other keys that produce no text count as moving. A letter such as A is neither
      // digit, editing nor moving, so it is swallowed before the field sees it.
      const bool moving = text.isEmpty() || key->key() == Qt::Key_Tab ||
                          key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                          key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
      if (!digit && !editing && !moving) return true;
      break;
    }
    case QEvent::FocusIn:
      focused_ = n;
      // Entering a colour field makes it the one the mixer works on. Entering a component field
      // leaves that choice alone, so the mixer goes on with the colour selected before.
      if (n <= 11) {
        editor_.SelectColourField(n);
        Refresh();
      }
      break;
    case QEvent::FocusOut:
      // Cleared before the exit calls and the redraw, so changes made from here on do not count as
      // typing. The test keeps a newer focus, should another field have taken it already.
      if (focused_ == n) focused_ = 0;
      if (n <= 11) {
        editor_.ColourFieldExit(n);
      } else {
        // Components count from 0 in the editor: leaving field 14 ends component 2, blue.
        editor_.ComponentExit(n - 12);
      }
      Refresh();
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace veltor::app
