#pragma once

#include <QGroupBox>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace veltor::app {

// The options dialog's DatFiles: the DAT files (Logiqx XML or clrmamepro) that dumps and images
// are checked against, added one at a time with a file dialog and removed by selection.
class DatFilesBox final : public QGroupBox {
  Q_OBJECT

 public:
  explicit DatFilesBox(QWidget* parent = nullptr);

  void SetFiles(const std::vector<std::string>& files);
  std::vector<std::string> Files() const;

  QListWidget* ListBoxDatFiles() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }

 private:
  void AddFile();
  void RemoveSelected();

  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
};

}  // namespace veltor::app
