// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialDevicesView.h"

#include "platform/ComPortNames.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#ifdef _WIN32
#include "platform/win/DeviceManager.h"
#endif

namespace zelt {

void showSerialDevices(QWidget* owner)
{
#ifdef _WIN32
    // Without an owner the device manager opens with no parent window handle.
    win::openDeviceManager(owner ? reinterpret_cast<void*>(owner->winId()) : nullptr);
#else
    // The devices are read once here; the table is not refreshed while the dialog stays open.
    const std::vector<SerialDeviceInfo> devices = listSerialDevices();
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("DeviceManager"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(devices.empty() ? QCoreApplication::translate("zelt", "No serial device is connected.")
                                                 : QCoreApplication::translate("zelt", "Serial devices of this computer:"),
                                 &dialog));
    // One row per device; the five columns follow the header labels and the order of the cells
    // list below.
    auto* table = new QTableWidget(static_cast<int>(devices.size()), 5, &dialog);
    table->setHorizontalHeaderLabels({QCoreApplication::translate("zelt", "Port"), QCoreApplication::translate("zelt", "Device"), QCoreApplication::translate("zelt", "Driver"),
                                      QStringLiteral("USB ID"), QCoreApplication::translate("zelt", "Description")});
    for (int row = 0; row < static_cast<int>(devices.size()); ++row) {
        const SerialDeviceInfo& d = devices[static_cast<size_t>(row)];
        // The USB column stays empty when no vendor ID is known; otherwise it joins vendor and
        // product IDs, e.g. vendor "1234" and product "5678" give "1234:5678".
        const QString usb = d.vendorId.isEmpty() ? QString() : d.vendorId + QLatin1Char(':') + d.productId;
        const QStringList cells{d.comName, d.devicePath, d.driver, usb, d.description};
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    // The table only displays; its cells cannot be edited.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(640, 260);
    // This blocks until OK or close; the dialog lives on the stack and deletes its child widgets
    // when the function returns.
    dialog.exec();
#endif
}

}  // namespace zelt
