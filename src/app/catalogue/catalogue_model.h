#pragma once

#include <QAbstractTableModel>

#include "base/row_observer.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::app {

// The catalogue grid's model: the core's rows as they are, nothing copied. Columns are the
// logical columns; where each is shown is the header's visual order. The core's row
// notifications become the model's signals, so a view never looks at rows halfway through a
// change.
class CatalogueModel final : public QAbstractTableModel, private base::RowObserver {
  Q_OBJECT

 public:
  explicit CatalogueModel(catalogue::RomCatalogue& catalogue, QObject* parent = nullptr);
  ~CatalogueModel() override;
  CatalogueModel(const CatalogueModel&) = delete;
  CatalogueModel& operator=(const CatalogueModel&) = delete;

  // Whether the entry is in the MultiROM list (the grid highlights such rows).
  static constexpr int kInMultiRomRole = Qt::UserRole + 1;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Rows are dragged onto the MultiROM list and the cartridge pictures.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  // The catalogue only grows, is sorted, changes rows in place or starts again: it never
  // removes or moves single rows, so those notifications are not taken.
  void BeforeReset() override;
  void AfterReset() override;
  void BeforeInsert(int first, int last) override;
  void AfterInsert() override;
  void BeforeReorder() override;
  void AfterReorder() override;
  void RowChanged(int row) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  catalogue::RomCatalogue& catalogue_;
  // While a scan is frozen the view sees no rows at all, whatever the catalogue holds: it hears
  // of them once, when the scan ends, instead of 65,535 times.
  bool frozen_ = false;
};

}  // namespace veltor::app
