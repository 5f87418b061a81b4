#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include "components/DecodedImage.h"

namespace lorvane {

// Our own reader of uncompressed device-independent bitmaps: 1, 4 and 8 bits with a colour table,
// 16, 24 and 32 bits plain or with colour masks (BI_BITFIELDS, BI_ALPHABITFIELDS), bottom-up or
// top-down, under the core, Windows 3 (40 bytes), V2 (52), V3 (56), V4 and V5 info headers.
// Qt's reader refuses the V2 and V3 headers outright; those files come here. Run-length encoded
// and OS/2 2.x bitmaps stay with Qt's reader. Thread-safe; maxBytes caps the decoded image.
DecodedImage DecodeBmp(const QByteArray& data, qint64 maxBytes);

// One bitmap as icons and cursors store their entries: the info header, the colour table and
// the colour bits, followed by the AND mask (one bit a pixel, 1 transparent) for the same rows;
// the info header declares both, so twice the height. 32-bit entries carry their own alpha; the
// mask makes the others' pixels transparent.
struct DibImage {
    QImage image;
    int bitsPerPixel = 0;
    QString reason;  // empty on success
};
DibImage DecodeIconDib(QByteArrayView dib, qint64 maxBytes);

}  // namespace lorvane
