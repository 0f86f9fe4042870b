/*
 * Packs drags into MIME data and reads them back. Row drags travel as text under a private type
 * for each kind, the process id first and the row numbers after it, so MakeDragData and
 * DraggedRows must agree on that layout. File drops use the standard URL list instead. The drop
 * lock is a dynamic property set on one widget and looked up through its parents.
 */
#include "app/common/drag_data.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace veltor::app {

namespace {

QString MimeType(DragKind kind) {
  switch (kind) {
    case DragKind::kCatalogueRows:
      return QStringLiteral("application/x-veltor-catalogue-rows");
    case DragKind::kListRow:
      return QStringLiteral("application/x-veltor-list-row");
    case DragKind::kPatchItem:
      return QStringLiteral("application/x-veltor-patch-item");
  }
  return {};
}

QString ThisProcess() { return QString::number(QCoreApplication::applicationPid()); }

}  // namespace

// Rows 3 and 7 dragged in process 4242 become "4242 3 7". The new object has no owner yet; a QDrag
// takes it over when it is given the data.
QMimeData* MakeDragData(DragKind kind, const std::vector<int>& rows) {
  QStringList parts{ThisProcess()};
  for (int r : rows) parts << QString::number(r);
  auto* data = new QMimeData;
  data->setData(MimeType(kind), parts.join(QLatin1Char(' ')).toLatin1());
  return data;
}

std::optional<std::vector<int>> DraggedRows(const QMimeData* data, DragKind kind) {
  if (data == nullptr || !data->hasFormat(MimeType(kind))) return std::nullopt;
  const QStringList parts = QString::fromLatin1(data->data(MimeType(kind))).split(QLatin1Char(' '));
  if (parts.isEmpty() || parts.front() != ThisProcess()) return std::nullopt;
  std::vector<int> rows;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    bool ok = false;
    const int r = parts[i].toInt(&ok);
    // One bad number refuses the whole drag rather than moving part of it. An empty vector is a
    // valid drag without rows, unlike nullopt.
    if (!ok || r < 0) return std::nullopt;
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::filesystem::path> DroppedFiles(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Remote URLs are skipped, so a mixed drop keeps its local entries.
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  }
  return files;
}

bool HasDroppedFiles(const QMimeData* data) { return !DroppedFiles(data).empty(); }

QMimeData* MakeFileDropData(const std::vector<std::filesystem::path>& files) {
  QList<QUrl> urls;
  for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

void SetDropsLocked(QWidget* dropTarget, bool locked) {
  dropTarget->setProperty("veltorDropsLocked", locked);
}

bool DropsLocked(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->property("veltorDropsLocked").toBool()) return true;
  }
  return false;
}

}  // namespace veltor::app
