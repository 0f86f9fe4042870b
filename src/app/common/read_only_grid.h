#pragma once

class QAbstractItemModel;
class QString;
class QTableView;
class QWidget;

namespace veltor::app {

// A grid that only shows rows: whole rows chosen one at a time, nothing edited, no row headings,
// the corner button named for screen readers. Named `objectName`, described by `accessibleName`.
QTableView* MakeReadOnlyGrid(const char* objectName, const QString& accessibleName,
                             QAbstractItemModel* model, QWidget* parent);

}  // namespace veltor::app
