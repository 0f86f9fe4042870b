/*
 * Builds the list's MultiROM image, runs it in the emulator and draws the picture into a dialog.
 * Start makes the emulator and the first frame; showEvent then starts the timer, and each tick
 * goes through RunFrames, which hands over the held keys and copies the screen into frame_ for
 * paintEvent. The key handlers change nothing but the keys_ bits, except for Esc. Without an
 * emulator the window can still be shown, and it then paints the last content of frame_. Start
 * belongs before showing, as it leaves the timer stopped.
 */
#include "app/multirom/preview_window.h"
#include "app/common/texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

#include "base/errors.h"
#include "base/text_file.h"
#include "multirom/builder.h"
#include "platform/gb_emulator.h"
#include "platform/gb_screen.h"

namespace veltor::app {

namespace {

// 4194304 / 70224 cycles: one frame every 16.74 ms.
constexpr double kFrameMs = 1000.0 * 70224.0 / 4194304.0;

// Answers 0 for a key that is no pad key; the key handlers take that as the sign to pass the event
// on to QDialog.
std::uint16_t KeyFor(int key) {
  switch (key) {
    case Qt::Key_Up:
      return platform::kKeyUp;
    case Qt::Key_Down:
      return platform::kKeyDown;
    case Qt::Key_Left:
      return platform::kKeyLeft;
    case Qt::Key_Right:
      return platform::kKeyRight;
    case Qt::Key_Z:
      return platform::kKeyA;
    case Qt::Key_X:
      return platform::kKeyB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return platform::kKeyStart;
    case Qt::Key_Backspace:
      return platform::kKeySelect;
    default:
      return 0;
  }
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(T("プレビュー - VELTOR"));
  setAccessibleName(QStringLiteral("MultiROM menu preview"));
  setToolTip(QStringLiteral(
      "Arrows: pad, Z: A, X: B, Enter: Start, Backspace: Select; A or Start starts the chosen "
      "game, Esc goes back to the menu from a game and closes the preview from the menu"));
  setFocusPolicy(Qt::StrongFocus);
  resize(platform::GbEmulator::kWidth * 3, platform::GbEmulator::kHeight * 3);
  setMinimumSize(platform::GbEmulator::kWidth, platform::GbEmulator::kHeight);
  frame_ =
      QImage(platform::GbEmulator::kWidth, platform::GbEmulator::kHeight, QImage::Format_RGB32);
  frame_.fill(Qt::black);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(static_cast<int>(kFrameMs));
  connect(&timer_, &QTimer::timeout, this, [this] { RunFrames(1); });
}

// Defined here because the header only forward-declares GbScreen, and unique_ptr needs the whole
// type to delete it.
PreviewWindow::~PreviewWindow() = default;

// The old emulator goes first, so a failed start leaves none behind and RunFrames and InGame find
// a null pointer rather than the previous list's game.
QString PreviewWindow::Start(const multirom::BuildSources& sources) {
  timer_.stop();
  emulator_.reset();
  // Built as a flash would build it, in a folder of our own that goes with this call.
  QTemporaryDir folder;
  if (!folder.isValid()) return QStringLiteral("ERROR: No temporary folder for the preview.");
  const std::filesystem::path built = std::filesystem::path(folder.path().toStdString()) / "p.gbc";
  std::string bytes;
  try {
    // A FileError from building or from reading back ends in the same catch and becomes the answer
    // text.
    if (multirom::BuildMultiRom(sources, built).status != multirom::BuildResult::Status::kWritten) {
      return QStringLiteral("ERROR: The list gives no MultiROM image.");
    }
    bytes = base::ReadFileBytes(built, base::file_limit::kRomImage);
  } catch (const base::FileError& e) {
    return QString::fromStdString(e.what());
  }
  std::string error;
  emulator_ = platform::StartGbScreen(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), error);
  if (!emulator_)
    return QStringLiteral("ERROR: The preview cannot run: ") + QString::fromStdString(error);
  // Keys still held from an earlier run must not reach the new one. The one frame after this gives
  // frame_ a picture before the timer runs.
  keys_ = 0;
  RunFrames(1);
  return {};
}

bool PreviewWindow::InGame() const { return emulator_ && emulator_->InGame(); }

void PreviewWindow::RunFrames(int frames) {
  // A paused tick returns before the update, so the last picture stays; an empty paused_ counts as
  // not paused.
  if (!emulator_ || (paused_ && paused_())) return;
  for (int i = 0; i < frames; ++i) emulator_->RunFrame(keys_);
  const std::vector<std::uint32_t> screen = emulator_->Screen();
  for (int y = 0; y < platform::GbEmulator::kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame_.scanLine(y));
    for (int x = 0; x < platform::GbEmulator::kWidth; ++x) {
      // The screen is one row after another: pixel x 2 of row 1 is at kWidth + 2. The top byte is
      // set because Format_RGB32 wants it to be 0xFF.
      line[x] =
          0xFF000000u | screen[static_cast<std::size_t>(y * platform::GbEmulator::kWidth + x)];
    }
  }
  update();
}

void PreviewWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Whole division, and the smaller of the two steps: a window 3.5 screens wide and 2.9 high gives
  // 2. The rest stays as a black border.
  const int scale = std::max(1, std::min(width() / platform::GbEmulator::kWidth,
                                         height() / platform::GbEmulator::kHeight));
  const QSize size(platform::GbEmulator::kWidth * scale, platform::GbEmulator::kHeight * scale);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(target, frame_);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // From a game the menu's list comes back, as a cartridge's reset would bring it.
    if (emulator_ && emulator_->InGame()) {
      emulator_->BackToMenu();
      // The key that was down in the game must not act in the menu; the frame after it shows the
      // menu without waiting for a tick.
      keys_ = 0;
      RunFrames(1);
    } else {
      close();
    }
    return;
  }
  if (const std::uint16_t k = KeyFor(event->key())) {
    keys_ |= k;
    return;
  }
  QDialog::keyPressEvent(event);
}

void PreviewWindow::keyReleaseEvent(QKeyEvent* event) {
  // A held key's auto-repeat can send releases between its presses; taking them would make the pad
  // button flicker.
  if (event->isAutoRepeat()) return;
  if (const std::uint16_t k = KeyFor(event->key())) {
    keys_ &= static_cast<std::uint16_t>(~k);
    return;
  }
  QDialog::keyReleaseEvent(event);
}

void PreviewWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (emulator_) timer_.start();
}

void PreviewWindow::hideEvent(QHideEvent* event) {
  timer_.stop();
  QDialog::hideEvent(event);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  // Closing ends the run, so another preview needs Start again. A plain hide keeps the emulator,
  // and showEvent goes on from there.
  timer_.stop();
  emulator_.reset();
  QDialog::closeEvent(event);
}

}  // namespace veltor::app
