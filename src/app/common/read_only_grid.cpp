/*
 * Builds a table view over the caller's model, for picking single rows without editing them.
 */
#include "app/common/read_only_grid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>

namespace veltor::app {

QTableView* MakeReadOnlyGrid(const char* objectName, const QString& accessibleName,
                             QAbstractItemModel* model, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(QString::fromLatin1(objectName));
  grid->setAccessibleName(accessibleName);
  // The view does not take ownership of the model; only the grid itself belongs to `parent`.
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  // QTableView has no accessor for its corner button, so it is looked up among the grid's
  // children.
  for (QAbstractButton* corner : grid->findChildren<QAbstractButton*>()) {
    corner->setAccessibleName(QStringLiteral("Select all"));
  }
  return grid;
}

}  // namespace veltor::app
