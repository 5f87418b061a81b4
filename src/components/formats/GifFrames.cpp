#include "components/formats/GifFrames.h"

#include <QList>
#include <QRect>

#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

struct Frame {
    QRect rect;
    int delay = 0;  // hundredths of a second
};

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

QList<Frame> framesOf(const HeaderBytes& b) {
    QList<Frame> frames;
    if (!b.startsWith(0, "GIF87a") && !b.startsWith(0, "GIF89a")) {
        return frames;
    }
    qsizetype pos = 13;
    if (b.u8(10) & 0x80) {
        pos += 3 * (qsizetype(2) << (b.u8(10) & 7));
    }
    int delay = 0;
    while (pos >= 0 && b.has(pos, 1)) {
        const int block = b.u8(pos);
        if (block == 0x21) {                                    // extension
            if (b.u8(pos + 1) == 0xF9 && b.u8(pos + 2) >= 4) {  // graphic control
                delay = b.le16(pos + 4);
            }
            pos = skipSubBlocks(b, pos + 2);
        } else if (block == 0x2C) {  // image
            if (!b.has(pos, 10)) {
                break;
            }
            frames.append(
                {QRect(b.le16(pos + 1), b.le16(pos + 3), b.le16(pos + 5), b.le16(pos + 7)), delay});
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
    return frames;
}

}  // namespace

int GifLeadingTiles(const QByteArray& gif) {
    const QList<Frame> frames = framesOf(HeaderBytes(gif));
    QList<QRect> covered;
    int tiles = 0;
    for (const Frame& frame : frames) {
        const bool overlaps = std::any_of(covered.begin(), covered.end(), [&](const QRect& rect) {
            return rect.intersects(frame.rect);
        });
        if (frame.rect.isEmpty() || overlaps) {
            break;
        }
        covered.append(frame.rect);
        ++tiles;
        if (frame.delay != 0) {
            break;
        }
    }
    return std::max(tiles, 1);
}

}  // namespace lorvane
