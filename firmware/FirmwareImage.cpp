// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/FirmwareImage.h"

#include "firmware/HexFile.h"

#include <QResource>

namespace zelt {

const ByteLines& standInImageLines()
{
    static const ByteLines lines = [] {
        const QResource image(QStringLiteral(":/firmware/standin_image.hex"));
        if (!image.isValid())
            return ByteLines();  // not built in: no image to offer
        // Stored as it is, the image's lines are read where the program
        // holds them.
        if (image.compressionAlgorithm() == QResource::NoCompression)
            return splitBuiltInHexText(QByteArrayView(reinterpret_cast<const char*>(image.data()), image.size()));
        return splitHexText(image.uncompressedData());
    }();
    return lines;
}

}  // namespace zelt
