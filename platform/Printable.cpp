// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Printable.h"

namespace zelt {

namespace {

bool isControl(char16_t c)
{
    // Characters above 0x9F pass through unchanged.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

QString printable(QStringView text, bool keepLineFeeds)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isControl(c) && !(keepLineFeeds && c == u'\n')) {
            static const char kDigits[] = "0123456789ABCDEF";
            out += QLatin1String("\\x");
            // Two hex digits suffice since c is at most 0x9F here; ESC, 0x1B, becomes \x1B.
            out += QLatin1Char(kDigits[(c >> 4) & 0xF]);
            out += QLatin1Char(kDigits[c & 0xF]);
        } else {
            out += ch;
        }
    }
    return out;
}

QString printableBytes(QByteArrayView bytes)
{
    // Latin-1 gives each byte the code point of its value, so bytes 0x80 to 0x9F are escaped too.
    return printable(QString::fromLatin1(bytes.data(), bytes.size()));
}

}  // namespace zelt
