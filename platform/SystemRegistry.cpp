// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemRegistry.h"

#include "shell/search/PortSearchRules.h"

#ifdef _WIN32
#include "platform/win/WindowsRegistry.h"
#endif

namespace zelt {

#ifndef _WIN32
namespace {
// Each key path is made a QString once, so readKey can compare requests against it by value. This
// block is built only off Windows, where keys are answered from the device list instead of being
// read.
const QString kSerialComm = QString::fromLatin1(kSerialCommKey);
const QString kLoggerAdapter = QString::fromLatin1(kLoggerAdapterKey);
const QString kGenericAdapter = QString::fromLatin1(kGenericAdapterKey);
}  // namespace
#endif

// A null devices function falls back to listSerialDevices, so the default registry looks at the
// system's own devices on every readKey call; tests pass a function returning a fixed list.
SystemRegistry::SystemRegistry(std::function<std::vector<SerialDeviceInfo>()> devices)
    : devices_(devices ? std::move(devices) : [] { return listSerialDevices(); })
{
}

#ifdef _WIN32
// Each entry's name and data are converted from UTF-16 to QString in the order the reader gives
// them; a key the reader cannot open gives nullopt.
std::optional<std::vector<RegistryValue>> SystemRegistry::readKey(const QString& keyPath)
{
    win::WindowsRegistry registry;
    const auto entries = registry.readKey(keyPath.toStdU16String());
    if (!entries)
        return std::nullopt;
    std::vector<RegistryValue> values;
    for (const RegistryEntry& e : *entries)
        values.push_back({QString::fromStdU16String(e.name), QString::fromStdU16String(e.data)});
    return values;
}
#else
std::optional<std::vector<RegistryValue>> SystemRegistry::readKey(const QString& keyPath)
{
    // The list is fetched again on every call, so a device plugged in since the last call is
    // included.
    const std::vector<SerialDeviceInfo> devices = devices_();
    if (keyPath == kSerialComm) {
        if (devices.empty())
            return std::nullopt;
        std::vector<RegistryValue> values;
        // Each family numbers its names from 0 in list order: two FTDI devices and one other give
        // VCP0, VCP1 and Serial0.
        int vcp = 0, other = 0;
        for (const SerialDeviceInfo& d : devices) {
            // A registered device counts as FTDI whatever its driver, so it is listed among the
            // VCP names.
            const bool ftdi = d.registered || d.driver == QLatin1String("ftdi_sio");
            const QString name = ftdi ? QStringLiteral("\\Device\\VCP%1").arg(vcp++)
                                      : QStringLiteral("\\Device\\Serial%1").arg(other++);
            values.push_back({name, d.comName});
        }
        return values;
    }
    // Only the first matching device answers; a second adapter of the same kind is not reported.
    if (keyPath == kLoggerAdapter) {
        for (const SerialDeviceInfo& d : devices)
            // The simulated logger stands where the logger's adapter would.
            if (d.registered || isLoggerAdapter(d))
                return std::vector<RegistryValue>{{QStringLiteral("FriendlyName"),
                                                   QStringLiteral("USB Serial Port (%1)").arg(d.comName)}};
        return std::nullopt;
    }
    if (keyPath == kGenericAdapter) {
        for (const SerialDeviceInfo& d : devices)
            if (isGenericAdapter(d))
                return std::vector<RegistryValue>{{QStringLiteral("PortName"), d.comName}};
        return std::nullopt;
    }
    // Any other key path reads as absent, like a missing key.
    return std::nullopt;
}
#endif

}  // namespace zelt
