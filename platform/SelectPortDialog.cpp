// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SelectPortDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelt {

// Each list item holds its COM number under Qt::UserRole, so selectedComNumber() reads the number
// back without parsing the shown name; the tooltip adds the device path and description.
SelectPortDialog::SelectPortDialog(const std::vector<SerialDeviceInfo>& ports, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("zelt", "Select Port"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QCoreApplication::translate("zelt", "The configured serial port is not valid."), this));
    layout->addWidget(new QLabel(QCoreApplication::translate("zelt", "Please choose another port."), this));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("portList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SerialDeviceInfo& port : ports) {
        auto* item = new QListWidgetItem(port.comName, list_);
        item->setData(Qt::UserRole, port.comNumber);
        item->setToolTip(QStringLiteral("%1 (%2)").arg(port.devicePath, port.description));
    }
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QCoreApplication::translate("zelt", "Cancel"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // OK is enabled only while an entry is selected, so accepting through OK always has a number
    // to return.
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { ok_->setEnabled(selectedComNumber().has_value()); });

    // With an empty port list no row is selected and no selection signal fires, so the line after
    // this one is what leaves OK disabled; Cancel is then the only way out.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    ok_->setEnabled(selectedComNumber().has_value());
}

std::optional<int> SelectPortDialog::selectedComNumber() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The stored number comes back as an int; an item without it would give 0.
    return selected.first()->data(Qt::UserRole).toInt();
}

std::optional<int> askForPort(QWidget* parent, const std::vector<SerialDeviceInfo>& ports)
{
    SelectPortDialog dialog(ports, parent);
    // Cancel, Escape or closing the window all give a result other than Accepted, so they map to
    // nullopt. An accept by double-click has just selected the clicked item, so a number is
    // returned.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedComNumber();
}

}  // namespace zelt
