#pragma once

#include <QGroupBox>
#include <filesystem>
#include <vector>

#include "linker/linker.h"

class QLabel;
class QToolButton;

namespace veltor::app {

class GradGauge;

// GroupBox1 "Brisconix": the linker picture (Image2 absent, Image3 found), one of the cartridge
// pictures (Image4 64, Image5 16, Image6 4 Mbit, Image7 a plain cartridge), the port text Label1,
// the flash gauge gradgauge1 and the status text Label4, drawn from the linker's panel value.
class CartPanel final : public QGroupBox {
  Q_OBJECT

 public:
  explicit CartPanel(QWidget* parent = nullptr);

  // The panel as the linker's indicators stand after a poll (or a flash step).
  void Show(const linker::LinkerIndicators& indicators);
  GradGauge* Gauge() const { return gauge_; }
  // Our status line under Label4: the flash's speed and time left.
  QLabel* RateLabel() const { return rate_; }

 signals:
  // A double-click on a cartridge picture opens the ROM dumper.
  void CartPictureDoubleClicked();
  // A catalogue row dropped on a cartridge picture, files dropped on the panel.
  void CatalogueRowDroppedOnCart(int row);
  void FilesDropped(const std::vector<std::filesystem::path>& files);
  // The stop button beside the gauge.
  void StopRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* dropArea_ = nullptr;
  QLabel* noLinkerPicture_ = nullptr;
  QLabel* linkerPicture_ = nullptr;
  QLabel* cart64Picture_ = nullptr;
  QLabel* cart16Picture_ = nullptr;
  QLabel* cart4Picture_ = nullptr;
  QLabel* plainCartPicture_ = nullptr;
  QLabel* portLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  GradGauge* gauge_ = nullptr;
  QLabel* rate_ = nullptr;
  QToolButton* stop_ = nullptr;
};

}  // namespace veltor::app
