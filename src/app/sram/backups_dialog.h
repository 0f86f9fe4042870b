#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

#include "sram/sram_backup.h"

class QPushButton;
class QTableView;

namespace veltor::app {

// The kept SRAM backups as rows: date, cartridge, games.
class BackupsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;
  void Set(std::vector<sram::SramBackup> backups);
  const std::vector<sram::SramBackup>& Backups() const { return backups_; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<sram::SramBackup> backups_;
};

// The SRAM backups of the program folder, newest first, with "復元" to write one back.
class BackupsDialog final : public QDialog {
  Q_OBJECT

 public:
  // `restore` writes the chosen backup back (after its own confirmation) and answers whether
  // the list should be read again.
  BackupsDialog(std::function<std::vector<sram::SramBackup>()> list,
                std::function<bool(const sram::SramBackup&)> restore, QWidget* parent);
  void Reload();
  QTableView* Grid() const { return grid_; }
  QPushButton* RestoreButton() const { return restore_; }
  const BackupsModel& Model() const { return model_; }

 private:
  std::function<std::vector<sram::SramBackup>()> list_;
  std::function<bool(const sram::SramBackup&)> restoreBackup_;
  BackupsModel model_;
  QTableView* grid_ = nullptr;
  QPushButton* restore_ = nullptr;
};

}  // namespace veltor::app
