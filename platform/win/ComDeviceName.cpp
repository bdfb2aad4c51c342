// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win/ComDeviceName.h"

namespace zelt::win {

std::u16string comDeviceName(int comNumber)
{
    if (comNumber < 1 || comNumber > kMaxComNumber)
        return {};
    std::u16string name = u"\\\\.\\COM";
    // The decimal digits are ASCII, so each one widens to char16_t unchanged: 12 gives
    // "\\.\COM12".
    for (char c : std::to_string(comNumber))
        name += static_cast<char16_t>(c);
    return name;
}

}  // namespace zelt::win
