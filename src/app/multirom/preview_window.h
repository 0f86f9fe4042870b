#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace veltor::multirom {
struct BuildSources;
}
namespace veltor::platform {
class GbScreen;
}

namespace veltor::app {

// The menu as the flashed cartridge will show it: the list's image built in memory and run in
// the embedded emulator at the Game Boy's frame rate, scaled by whole steps without smoothing.
// Arrow keys are the pad, Z and X are A and B, Enter is Start, Backspace is Select. A game the
// menu starts runs in its place; Esc goes back to the menu from it, and closes from the menu.
class PreviewWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // Builds the image and starts it; answers why it could not (empty on success).
  QString Start(const multirom::BuildSources& sources);
  // While this answers true (a flash runs) the emulator does not run.
  void SetPaused(std::function<bool()> paused) { paused_ = std::move(paused); }
  // One frame with the keys held now, and the screen drawn from it.
  void RunFrames(int frames);
  const QImage& Frame() const { return frame_; }
  std::uint16_t KeysHeld() const { return keys_; }
  bool InGame() const;
  QTimer& FrameTimer() { return timer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<platform::GbScreen> emulator_;
  QImage frame_;
  QTimer timer_;
  std::uint16_t keys_ = 0;
  std::function<bool()> paused_;
};

}  // namespace veltor::app
