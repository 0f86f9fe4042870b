/*
 * Edits a list of DAT file paths with an add and a remove button. The list widget's own texts are
 * the data: SetFiles fills them, the buttons change them and Files reads them back in the order
 * shown. Nothing is stored here; the owner fetches the result with Files.
 */
#include "app/options/dat_files_box.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "app/common/dialogs.h"
#include "app/common/texts.h"

namespace veltor::app {

DatFilesBox::DatFilesBox(QWidget* parent) : QGroupBox(T("DATファイル"), parent) {
  setObjectName(QStringLiteral("GroupBoxDatFiles"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBoxDatFiles"));
  list_->setAccessibleName(T("DATファイル"));
  list_->setToolTip(
      T("ダンプとイメージをこのDATファイル（Logiqx XMLまたはclrmamepro）と照合します"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A few lines are enough: the dialog has to fit a small screen.
  list_->setMaximumHeight(3 * list_->fontMetrics().height() + 8);
  add_ = new QPushButton(T("追加..."), this);
  add_->setObjectName(QStringLiteral("ButtonAddDat"));
  add_->setToolTip(T("DATファイルを追加"));
  remove_ = new QPushButton(T("削除"), this);
  remove_->setObjectName(QStringLiteral("ButtonRemoveDat"));
  remove_->setToolTip(T("選択したDATファイルを削除"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(list_, 0, 0, 2, 1);
  layout->addWidget(add_, 0, 1);
  layout->addWidget(remove_, 1, 1);
  connect(add_, &QPushButton::clicked, this, &DatFilesBox::AddFile);
  connect(remove_, &QPushButton::clicked, this, &DatFilesBox::RemoveSelected);
}

// Replaces the whole list. Duplicates are dropped in AddFile alone, so what is passed in here is
// shown as it is.
void DatFilesBox::SetFiles(const std::vector<std::string>& files) {
  list_->clear();
  for (const std::string& f : files) list_->addItem(QString::fromStdString(f));
}

std::vector<std::string> DatFilesBox::Files() const {
  std::vector<std::string> files;
  for (int i = 0; i < list_->count(); ++i) files.push_back(list_->item(i)->text().toStdString());
  return files;
}

void DatFilesBox::AddFile() {
  // The file dialog opens in the folder of the last entry, or gets an empty start path while the
  // list is empty.
  const QString start = list_->count() > 0
                            ? QFileInfo(list_->item(list_->count() - 1)->text()).absolutePath()
                            : QString();
  const QString chosen = CurrentDialogs().PickOpenFile(
      this, T("DATファイル"), start,
      QStringLiteral("DAT files (*.dat *.xml)|*.dat;*.xml|All files (*.*)|*.*"));
  if (chosen.isEmpty()) return;
  // A path already listed is not added twice; the texts are compared whole, so two spellings of
  // one file count as two.
  if (list_->findItems(chosen, Qt::MatchExactly).isEmpty()) list_->addItem(chosen);
}

void DatFilesBox::RemoveSelected() {
  // Deleting an item also takes it out of the widget. The loop runs over the list that
  // selectedItems returned, which the deletions do not change.
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
}

}  // namespace veltor::app
