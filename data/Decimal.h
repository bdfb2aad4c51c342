// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decimal text of an integer as printf's "%<width>d" writes it: the sign and
// the digits, right-aligned with spaces to at least width characters, never
// cut. Without printf's format parsing and locale, it costs a fraction of it
// for the many short fields of a decoded line.

namespace zelt {

// Writes value at out and returns the position after it; out has room for
// max(width, 20) characters.
inline char* putDecimal(char* out, long long value, int width)
{
    char digits[24];
    int n = 0;
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[n++] = '-';
    for (int pad = width - n; pad > 0; --pad)
        *out++ = ' ';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

}  // namespace zelt
