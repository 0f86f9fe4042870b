#pragma once

#include <QAbstractProxyModel>
#include <QPersistentModelIndex>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace veltor::catalogue {
class RomCatalogue;
}

namespace veltor::app {

class CatalogueModel;

// What the search field looks for: a text found, ignoring case, in a row's title or in its
// file's name (the File cell after its last '/'), as the grid shows them.
class CatalogueNeedle {
 public:
  CatalogueNeedle() = default;
  // Blanks around the typed text do not count; a blank text matches every row.
  explicit CatalogueNeedle(const QString& typed);

  bool Empty() const { return text_.isEmpty(); }
  const QString& Text() const { return text_; }
  // Whether the title or the file name of a row holds the text.
  bool Matches(std::string_view title, std::string_view file) const;

 private:
  bool FoundIn(std::string_view bytes) const;

  QString text_;
  // An ASCII text is looked for in ASCII cells as bytes (lower-cased), without a conversion:
  // with 65,535 rows the search runs on every key press.
  bool ascii_ = false;
  std::string lowerAscii_;
};

// The rows of the catalogue that the grid shows: those the search field's text matches, in the
// core's order. Nothing is copied: each shown row is the number of a core row, and every row a
// view hands out maps back to the core's row through CoreRow. The core's catalogue and its
// order stay as they are; a change of its rows (a scan, a sort, a row in or out, a title
// changed) is followed, the text kept and matched again.
class CatalogueFilter final : public QAbstractProxyModel {
  Q_OBJECT

 public:
  CatalogueFilter(CatalogueModel* source, const catalogue::RomCatalogue& rows,
                  QObject* parent = nullptr);

  // The text to look for; the selection and the current row stay on their games where those
  // are still shown.
  void SetText(const QString& typed);
  QString Text() const { return needle_.Text(); }
  bool Filtering() const { return !needle_.Empty(); }
  // The core's row of a shown row, -1 for none; the shown row of a core row, -1 when hidden.
  int CoreRow(int shownRow) const;
  int ShownRow(int coreRow) const;
  int CoreRowCount() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  // The headings whatever is shown (Qt's proxy asks the first shown row for them, and finds
  // none when nothing matches).
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // The number of shown rows may have changed.
  void ShownRowsChanged();

 private:
  bool Accepts(int coreRow) const;
  void Refilter();
  // A change of the shown rows as a whole: the views' selections and current rows kept on their
  // core rows, dropped where those are no longer shown.
  void BeginRelayout();
  void EndRelayout();

  void SourceRowsInserted(int first, int last);
  void SourceRowsAboutToBeRemoved(int first, int last);
  void SourceRowsRemoved(int first, int last);
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

  const catalogue::RomCatalogue& rows_;
  CatalogueNeedle needle_;
  std::vector<int> shown_;  // core rows, ascending
  QModelIndexList relayoutFrom_;
  std::vector<QPersistentModelIndex> relayoutCore_;
  int removeFirst_ = -1;  // the shown rows a removal in the core takes out
  int removeLast_ = -1;
};

}  // namespace veltor::app
