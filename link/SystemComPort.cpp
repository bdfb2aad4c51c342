// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SystemComPort.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "link/WinComPort.h"
#else
#include "link/QtComPort.h"
#endif

namespace zelt {

// Builds WinComPort on Windows and QtComPort elsewhere, and hands over the chooser so that a port
// with number 0 can ask for one when it opens.
std::unique_ptr<ComPort> makeSystemComPort(PortChooser choosePort)
{
#ifdef Q_OS_WIN
    return std::make_unique<WinComPort>(std::move(choosePort));
#else
    return std::make_unique<QtComPort>(std::move(choosePort));
#endif
}

quint16 chosenComNumber(const PortChooser& choosePort)
{
    const std::vector<SerialDeviceInfo> ports = listSerialDevices();
    const std::optional<int> chosen = choosePort ? choosePort(ports) : std::nullopt;
    // Refuses nullopt (which is also what an empty chooser gives), zero, negative numbers and
    // numbers above 65535, so the cast below never wraps: 70000 throws rather than becoming port
    // 4464.
    if (!chosen || *chosen <= 0 || *chosen > 65535)
        throw PortError("No serial port was selected");
    return static_cast<quint16>(*chosen);
}

}  // namespace zelt
