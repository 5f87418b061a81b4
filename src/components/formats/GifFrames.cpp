#include "components/formats/GifFrames.h"

#include <QList>
#include <QRect>

#include <algorithm>

#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Skips a chain of data sub-blocks; the position after its terminator, or -1 past the end.
qsizetype skipSubBlocks(const HeaderBytes& b, qsizetype pos) {
    while (b.has(pos, 1)) {
        const int length = b.u8(pos);
        pos += 1 + length;
        if (length == 0) {
            return pos;
        }
    }
    return -1;
}

}  // namespace

GifTiles GifLeadingTiles(const QByteArray& gif) {
    const HeaderBytes b(gif);
    GifTiles tiles{0, true};
    if (!b.startsWith(0, "GIF87a") && !b.startsWith(0, "GIF89a")) {
        return {1, true};
    }
    qsizetype pos = 13;
    if (b.u8(10) & 0x80) {
        pos += 3 * (qsizetype(2) << (b.u8(10) & 7));
    }
    QList<QRect> covered;
    int delay = 0;
    bool decided = false;
    while (!decided) {
        if (pos < 0 || !b.has(pos, 1)) {
            // The bytes ended before a trailer or a frame that settles it.
            tiles.known = false;
            break;
        }
        const int block = b.u8(pos);
        if (block == 0x21) {                                    // extension
            if (b.u8(pos + 1) == 0xF9 && b.u8(pos + 2) >= 4) {  // graphic control
                delay = b.le16(pos + 4);
            }
            pos = skipSubBlocks(b, pos + 2);
        } else if (block == 0x2C) {  // image
            if (!b.has(pos, 10)) {
                tiles.known = false;
                break;
            }
            const QRect rect(b.le16(pos + 1), b.le16(pos + 3), b.le16(pos + 5), b.le16(pos + 7));
            const bool overlaps =
                std::any_of(covered.begin(), covered.end(),
                            [&](const QRect& other) { return other.intersects(rect); });
            if (rect.isEmpty() || overlaps) {
                break;
            }
            covered.append(rect);
            ++tiles.count;
            decided = delay != 0;
            delay = 0;
            qsizetype data = pos + 10;
            if (b.u8(pos + 9) & 0x80) {
                data += 3 * (qsizetype(2) << (b.u8(pos + 9) & 7));
            }
            pos = skipSubBlocks(b, data + 1);  // after the LZW code size
        } else {
            break;  // the trailer, or something no GIF holds
        }
    }
    tiles.count = std::max(tiles.count, 1);
    return tiles;
}

}  // namespace lorvane
