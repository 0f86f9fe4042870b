/*
 * Builds a group box that lists parallel ports, and refills it on demand. The constructor makes
 * the empty widgets and the click connection; ShowPorts then replaces the rows and decides whether
 * the missing-port label shows. A port's row stores its address as item data, and a click sends
 * that stored text out through PortPicked.
 */
#include "app/options/port_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/common/texts.h"
#include "rom/hex.h"

namespace veltor::app {

namespace {

QString Address(std::uint16_t base) {
  return QStringLiteral("$") + QString::fromStdString(rom::WordToHex(base));
}

}  // namespace

PortListBox::PortListBox(QWidget* parent) : QGroupBox(T("パラレルポート"), parent) {
  setObjectName(QStringLiteral("GroupBoxPorts"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBoxPorts"));
  list_->setAccessibleName(T("パラレルポート"));
  list_->setToolTip(T("クリックでアドレスをユーザ欄へ"));
  // Two rows in view (a board port and a card; more scroll), so the dialog stays small.
  list_->setMaximumHeight(list_->fontMetrics().height() * 2 + 10);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A row with no stored address, such as the placeholder ShowPorts adds for an empty list,
    // reads back as an empty string and picks nothing.
    const QString address = item->data(Qt::UserRole).toString();
    if (!address.isEmpty()) emit PortPicked(address);
  });
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  missing_ = new QLabel(this);
  missing_->setObjectName(QStringLiteral("LabelUserPortMissing"));
  missing_->setWordWrap(true);
  missing_->hide();
  virtual_ = new QCheckBox(T("仮想Paravox (ハードウェアなし)"), this);
  virtual_->setObjectName(QStringLiteral("CheckBoxVirtualParavox"));
  virtual_->setToolTip(T("ハードウェアなしで試す: 次回の起動から"));
  row->addWidget(virtual_);
  row->addStretch();
  // A line of its own: beside the check box it wrapped into a second line that the group cut.
  layout->addWidget(missing_);
}

void PortListBox::ShowPorts(const std::vector<linker::backends::ParallelPort>& ports,
                            std::uint16_t userPort) {
  // Clearing deletes the old items, which the list owns, so repeated calls don't pile up rows.
  list_->clear();
  bool userFound = false;
  for (const auto& p : ports) {
    const QString address = Address(p.base);
    auto* item =
        new QListWidgetItem(QString::fromStdString(p.device) + QStringLiteral("  ") + address +
                                QStringLiteral("  ") + QString::fromStdString(p.ModesText()),
                            list_);
    // The user field's own spelling ("$3bc").
    item->setData(Qt::UserRole, address.toLower());
    // Zero means no user address and never matches. With userPort 0x3BC and a single port at
    // 0x378, userFound stays false and the label below names $03BC or its like.
    userFound = userFound || (userPort != 0 && p.base == userPort);
  }
  if (ports.empty()) {
    auto* none = new QListWidgetItem(T("ポートが見つかりません"), list_);
    none->setFlags(Qt::NoItemFlags);
  }
  missing_->setVisible(userPort != 0 && !userFound);
  missing_->setText(T("ユーザのポートはありません: ") + Address(userPort));
}

}  // namespace veltor::app
