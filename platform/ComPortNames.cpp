// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ComPortNames.h"

#include "platform/PortDirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>

#ifdef Q_OS_WIN
#include "platform/win/ComDeviceName.h"

#include <QSerialPortInfo>
#endif

namespace zelt {

namespace {

// Maps COM numbers to serial devices and back, and lists the serial devices present. On Linux,
// ttyUSB0..ttyUSB99 take COM1..COM100 and ttyACMk takes COM(101+k), while ports from
// registeredPorts override those numbers. listSerialDevices then reads the sysfs tty class for
// drivers and USB ids. On Windows, device names come from the Windows layer and the listing comes
// from QSerialPortInfo. isLoggerAdapter and isGenericAdapter recognise adapters by their vendor
// and product ids.
constexpr int kMaxComNumber = 65535;
constexpr int kUsbFirst = 1;      // ttyUSB0
constexpr int kUsbCount = 100;    // ttyUSB0..ttyUSB99
constexpr int kAcmFirst = 101;    // ttyACM0

QString readTrimmed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An unreadable file gives "", and trimming drops the line end the file's text carries.
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Ids as the kernel writes them ("0403", "067b"), shown upper-case.
QString normalisedId(const QString& raw)
{
    return raw.trimmed().toUpper();
}

// The base name of the target of a symbolic link, "" when there is none.
QString linkTargetName(const QString& linkPath)
{
    const QFileInfo info(linkPath);
    if (!info.isSymLink())
        return {};
    return QFileInfo(info.symLinkTarget()).fileName();
}

struct UsbIds {
    QString vendorId, productId, product;
};

// Walks up from a resolved device directory to the USB device it belongs to
// (the first directory holding idVendor), never leaving the sysfs root.
UsbIds usbIdsAbove(const QString& deviceDir, const QString& root)
{
    QDir dir(deviceDir);
    while (true) {
        const QString path = dir.absolutePath();
        // Appending '/' rejects the root itself as well as a sibling that merely shares its
        // prefix, so the walk never reads above the root.
        if (!path.startsWith(root + QLatin1Char('/')))
            return {};
        // The first directory up that holds idVendor is taken as the USB device; interface
        // directories below it have none.
        if (QFileInfo::exists(path + QStringLiteral("/idVendor"))) {
            return {normalisedId(readTrimmed(path + QStringLiteral("/idVendor"))),
                    normalisedId(readTrimmed(path + QStringLiteral("/idProduct"))),
                    readTrimmed(path + QStringLiteral("/product"))};
        }
        if (!dir.cdUp())
            return {};
    }
}

}  // namespace

QString comName(int comNumber)
{
    return QStringLiteral("COM%1").arg(comNumber);
}

int comNumberForDevice(const QString& devicePath)
{
    static const QRegularExpression re(QStringLiteral("^/dev/tty(USB|ACM)(\\d+)$"));
    const QRegularExpressionMatch m = re.match(devicePath);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const int k = m.captured(2).toInt(&ok);
    // Leading zeros are refused, so each COM number has one device name: ttyUSB01 gives 0 rather
    // than a second name for COM2. Digits too many for an int also fail here.
    if (!ok || (m.captured(2).size() > 1 && m.captured(2).startsWith(QLatin1Char('0'))))
        return 0;
    if (m.captured(1) == QLatin1String("USB"))
        return k < kUsbCount ? k + kUsbFirst : 0;
    // ttyACM3 gives COM104; the cap keeps the result within 65535.
    return k <= kMaxComNumber - kAcmFirst ? k + kAcmFirst : 0;
}

QString deviceForComNumber(int comNumber)
{
    if (comNumber <= 0 || comNumber > kMaxComNumber)
        return {};
#ifdef Q_OS_WIN
    return QString::fromStdU16String(win::comDeviceName(comNumber));
#else
    // A registered port wins over the numbering rule for the same number.
    const std::map<int, std::string> registered = registeredPorts();
    if (auto it = registered.find(comNumber); it != registered.end())
        return QString::fromStdString(it->second);
    // The inverse of comNumberForDevice: COM8 gives /dev/ttyUSB7 and COM104 gives /dev/ttyACM3.
    if (comNumber < kUsbFirst + kUsbCount)
        return QStringLiteral("/dev/ttyUSB%1").arg(comNumber - kUsbFirst);
    return QStringLiteral("/dev/ttyACM%1").arg(comNumber - kAcmFirst);
#endif
}

std::vector<SerialDeviceInfo> listSerialDevices(const QString& sysRoot,
                                                const std::map<int, std::string>& registered)
{
    std::vector<SerialDeviceInfo> out;
    // Registered ports are listed unchecked, with a fixed driver and description.
    for (const auto& [number, path] : registered) {
        if (number <= 0 || number > kMaxComNumber)
            continue;
        SerialDeviceInfo info;
        info.comNumber = number;
        info.comName = comName(number);
        info.devicePath = QString::fromStdString(path);
        info.driver = QStringLiteral("simulated");
        info.description = QStringLiteral("Simulated logger");
        info.registered = true;
        out.push_back(info);
    }

    // The canonical root matches the canonical device paths walked below it; it is "" when sysRoot
    // does not exist, and then only registered ports are listed.
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    const QDir ttyDir(sysRoot + QStringLiteral("/class/tty"));
    if (!root.isEmpty() && ttyDir.exists()) {
        // The names are picked here, not by name filters (a regular
        // expression each) and without asking what each entry is: the
        // folder holds a hundred terminals, and this runs at every search.
        QStringList names;
        QDirIterator entries(ttyDir.path(), QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")))
                names.push_back(name);
        }
        for (const QString& name : names) {
            const QString devicePath = QStringLiteral("/dev/") + name;
            const int number = comNumberForDevice(devicePath);
            // Names like ttyUSB01 give 0 and are dropped, and numbers already listed as registered
            // are skipped, so every number in the list is distinct.
            if (number == 0 || registered.count(number))
                continue;
            const QString deviceLink = ttyDir.filePath(name) + QStringLiteral("/device");
            const QFileInfo deviceInfo(deviceLink);
            if (!deviceInfo.exists())  // no hardware behind it
                continue;
            // Resolving the link places the walk inside the device tree, where the USB device is a
            // parent directory.
            const QString deviceDir = deviceInfo.canonicalFilePath();

            SerialDeviceInfo info;
            info.comNumber = number;
            info.comName = comName(number);
            info.devicePath = devicePath;
            info.driver = linkTargetName(deviceDir + QStringLiteral("/driver"));
            const UsbIds ids = usbIdsAbove(deviceDir, root);
            info.vendorId = ids.vendorId;
            info.productId = ids.productId;
            info.description = !ids.product.isEmpty() ? ids.product
                                                      : QStringLiteral("USB serial device");
            out.push_back(info);
        }
    }

    // The numbers are distinct, so the order is fully determined, with registered and found ports
    // interleaved by number.
    std::sort(out.begin(), out.end(), [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
        return a.comNumber < b.comNumber;
    });
    return out;
}

std::vector<SerialDeviceInfo> listSerialDevices()
{
#ifdef Q_OS_WIN
    std::vector<SerialDeviceInfo> out;
    static const QRegularExpression re(QStringLiteral("^COM(\\d+)$"));
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QRegularExpressionMatch m = re.match(port.portName());
        if (!m.hasMatch())
            continue;
        // An overflowing number gives 0 and is skipped by the range test.
        const int number = m.captured(1).toInt();
        if (number <= 0 || number > kMaxComNumber)
            continue;
        SerialDeviceInfo info;
        info.comNumber = number;
        info.comName = comName(number);
        info.devicePath = deviceForComNumber(number);
        info.description = port.description();
        if (port.hasVendorIdentifier())
            info.vendorId = QStringLiteral("%1").arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0')).toUpper();
        if (port.hasProductIdentifier())
            info.productId = QStringLiteral("%1").arg(port.productIdentifier(), 4, 16, QLatin1Char('0')).toUpper();
        out.push_back(info);
    }
    std::sort(out.begin(), out.end(), [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
        return a.comNumber < b.comNumber;
    });
    return out;
#else
    return listSerialDevices(QStringLiteral("/sys"), registeredPorts());
#endif
}

bool isLoggerAdapter(const SerialDeviceInfo& d)
{
    // Comparing without case accepts ids from either listing path.
    return d.vendorId.compare(QLatin1String("0FE3"), Qt::CaseInsensitive) == 0 &&
           d.productId.compare(QLatin1String("6002"), Qt::CaseInsensitive) == 0;
}

bool isGenericAdapter(const SerialDeviceInfo& d)
{
    return d.vendorId.compare(QLatin1String("0403"), Qt::CaseInsensitive) == 0 &&
           d.productId.compare(QLatin1String("6001"), Qt::CaseInsensitive) == 0;
}

}  // namespace zelt
