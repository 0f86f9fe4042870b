#pragma once

#include "app/common/rows_model.h"
#include "catalogue/rom_catalogue.h"

namespace veltor::app {

// The catalogue grid's model: the core's rows as they are, nothing copied.
class CatalogueModel final : public RowsModel {
  Q_OBJECT

 public:
  explicit CatalogueModel(catalogue::RomCatalogue& catalogue, QObject* parent = nullptr);
  ~CatalogueModel() override;
  CatalogueModel(const CatalogueModel&) = delete;
  CatalogueModel& operator=(const CatalogueModel&) = delete;

  // Whether the entry is in the MultiROM list (the grid highlights such rows).
  static constexpr int kInMultiRomRole = Qt::UserRole + 1;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Rows are dragged onto the MultiROM list and the cartridge pictures.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  const catalogue::RomCatalogue& Catalogue() const { return catalogue_; }

 private:
  int Rows() const override { return catalogue_.Count(); }

  catalogue::RomCatalogue& catalogue_;
};

}  // namespace veltor::app
