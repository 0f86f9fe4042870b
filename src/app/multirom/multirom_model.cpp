/*
 * Reads each cell from the list when the view asks, and observes the list from construction to
 * destruction, so the list must outlive the model.
 */
#include "app/multirom/multirom_model.h"

#include "base/display_text.h"

namespace veltor::app {

MultiRomModel::MultiRomModel(multirom::MultiRomList& list, QObject* parent)
    : RowsModel(parent), list_(list) {
  list_.AddObserver(this);
}

MultiRomModel::~MultiRomModel() { list_.RemoveObserver(this); }

QVariant MultiRomModel::data(const QModelIndex& index, int role) const {
  // Keeps a row past the end from reaching Entry.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const auto column = static_cast<catalogue::Column>(index.column());
  return QString::fromStdString(base::DisplayText(list_.Entry(index.row()).Cell(column)));
}

}  // namespace veltor::app
