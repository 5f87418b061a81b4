/*
 * Decodes uncompressed BMP files and the bitmaps inside icon entries into 32-bit Qt images.
 * readHeader parses whichever info header is present, along with its masks and colour table, and
 * records where they end. sizeRefusal then checks the declared sides against kMaxSide and the
 * caller's byte budget. decodePixels walks the rows in stored order and expands each pixel through
 * the palette or the four Channel masks. opaque forces alpha to 255 when no pixel carried any.
 * DecodeBmp starts the header after the 14-byte file header and takes the pixel offset from it;
 * DecodeIconDib starts at 0, halves the height and applies the AND mask.
 */
#include "components/BmpDecoder.h"

#include <QList>

#include <algorithm>
#include <bit>

#include "components/formats/DecodeSupport.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Largest width or height accepted, checked before the byte budget so the product of the sides
// cannot overflow.
constexpr qint64 kMaxSide = 32767;
// Compression codes as the info header stores them; a core header has no such field and keeps
// kRgb.
constexpr quint32 kRgb = 0;
constexpr quint32 kBitFields = 3;
constexpr quint32 kAlphaBitFields = 6;

// One colour channel of a mask: where its bits lie and how many there are.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int width = 0;

    // The shift is the number of zero bits below the mask and the width the run of ones above
    // them; for example, 0x03E0 gives a shift of 5 and a width of 5.
    explicit Channel(quint32 bits) : mask(bits) {
        if (bits != 0) {
            shift = std::countr_zero(bits);
            width = std::countr_one(bits >> shift);
        }
    }
    // The channel's value widened or narrowed to 8 bits.
    int value(quint32 pixel) const {
        if (width == 0) {
            return 0;
        }
        // Wide channels keep their top 8 bits; narrow ones are scaled to 0..255, so a 5-bit 31
        // gives 255 and a 5-bit 16 gives 16*255/31 = 131.
        const quint64 v = (pixel & mask) >> shift;
        if (width >= 8) {
            return int(v >> (width - 8));
        }
        return int(v * 255 / ((quint64(1) << width) - 1));
    }
};

struct Header {
    qint64 width = 0;
    qint64 height = 0;  // of the colour bits (an icon's header declares twice as many rows)
    bool topDown = false;
    int bits = 0;
    quint32 compression = kRgb;
    // Always 0 for a mask the file leaves out, which makes that channel read as 0, or as opaque in
    // the case of alpha.
    quint32 masks[4] = {};  // red, green, blue, alpha
    QList<QRgb> palette;
    qint64 end = 0;  // where the header, its masks and its colour table end
    // Empty when the header can be used; otherwise the message the decoder returns.
    QString reason;
};

QString damaged() {
    return QStringLiteral("The file is damaged or is not a valid BMP image");
}

// Why a header's picture is too large to allocate; empty when it is not.
QString sizeRefusal(const Header& header, qint64 maxBytes) {
    // Four bytes for each ARGB32 pixel; both sides are already at most 32767 here, so the product
    // fits.
    if (header.width <= kMaxSide && header.height <= kMaxSide &&
        header.width * header.height * 4 <= maxBytes) {
        return {};
    }
    // Declared sides can exceed 32 bits after a negative height is flipped, so they are clamped
    // for DeclaredSize's quint32 arguments.
    constexpr qint64 kLargest = 0xFFFFFFFF;
    return TooLargeReason(DeclaredSize(quint32(std::min(header.width, kLargest)),
                                       quint32(std::min(header.height, kLargest))));
}

Header readHeader(const HeaderBytes& in, qint64 at, bool icon) {
    Header header;
    // The header's first field is its own length, and that length alone picks the layout.
    const quint32 size = in.le32(at);
    quint32 coloursUsed = 0;
    int entryBytes = 4;
    // Core header: 16-bit sides, no compression field, and 3-byte BGR palette entries instead of
    // 4.
    if (size == 12) {
        header.width = in.le16(at + 4);
        header.height = in.le16(at + 6);
        header.bits = int(in.le16(at + 10));
        entryBytes = 3;
    } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
        // Later headers store signed 32-bit sides; a negative height marks top-down rows.
        header.width = qint32(in.le32(at + 4));
        header.height = qint32(in.le32(at + 8));
        header.bits = int(in.le16(at + 14));
        header.compression = in.le32(at + 16);
        coloursUsed = in.le32(at + 32);
    } else {
        header.reason = damaged();
        return header;
    }
    // The whole declared header must be present before its end is used as the start of what
    // follows.
    if (!in.has(at, size)) {
        header.reason = QStringLiteral("The file is truncated");
        return header;
    }
    if (header.height < 0) {
        header.topDown = true;
        header.height = -header.height;
    }
    if (icon) {
        // An icon declares its colour rows and its mask rows together, so 32x64 becomes 32 rows;
        // an odd count loses one row, and a height of 1 becomes 0 and is refused below.
        header.height /= 2;
    }
    header.end = at + size;

    const bool masked = header.compression == kBitFields || header.compression == kAlphaBitFields;
    // Masks are accepted only at 16 and 32 bits; any other compression, run-length encoding
    // included, is refused as damaged.
    const bool depthOk = masked ? (header.bits == 16 || header.bits == 32)
                                : header.compression == kRgb &&
                                      (header.bits == 1 || header.bits == 4 || header.bits == 8 ||
                                       header.bits == 16 || header.bits == 24 || header.bits == 32);
    if (!depthOk || header.width <= 0 || header.height <= 0) {
        header.reason = damaged();
        return header;
    }
    if (masked) {
        // V2 and later headers hold the masks; after a Windows 3 header they follow it.
        const qint64 masksAt = size >= 52 ? at + 40 : header.end;
        // A V3 or later header, or BI_ALPHABITFIELDS, brings an alpha mask, which makes four
        // masks; otherwise there are three.
        const int count = size >= 56 || header.compression == kAlphaBitFields ? 4 : 3;
        for (int i = 0; i < count; ++i) {
            header.masks[i] = in.le32(masksAt + 4 * i);
        }
        if (size == 40) {
            // After a 40-byte header the masks lie outside it, so what follows starts 12 or 16
            // bytes later.
            header.end += 4 * count;
        }
    } else if (header.bits == 16) {
        // Plain 16-bit pixels are 5-5-5 with the top bit unused.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (header.bits == 32) {
        // Plain 32-bit pixels are stored as B, G, R and a fourth byte, which read little-endian as
        // 0xXXRRGGBB.
        header.masks[0] = 0xFF0000;
        header.masks[1] = 0xFF00;
        header.masks[2] = 0xFF;
        // A bitmap's fourth byte is reserved; an icon's is its alpha.
        header.masks[3] = icon ? 0xFF000000 : 0;
    }
    if (header.bits <= 8) {
        const quint32 full = 1u << header.bits;
        // colours-used counts only between 1 and 2^bits - 1; for an 8-bit file, 16 reads 16
        // entries, while 0 or 300 reads all 256.
        const quint32 count = coloursUsed > 0 && coloursUsed < full ? coloursUsed : full;
        if (!in.has(header.end, qint64(count) * entryBytes)) {
            header.reason = QStringLiteral("The file is truncated");
            return header;
        }
        for (quint32 i = 0; i < count; ++i) {
            const qint64 entry = header.end + qint64(i) * entryBytes;
            header.palette.append(
                qRgb(int(in.u8(entry + 2)), int(in.u8(entry + 1)), int(in.u8(entry))));
        }
        // Moving past the table gives the fallback start of the pixel bits and, for icons, their
        // actual start.
        header.end += qint64(count) * entryBytes;
    }
    return header;
}

qint64 strideOf(qint64 width, int bits) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (120 + 31)
    // / 32 * 4 = 16.
    return (width * bits + 31) / 32 * 4;
}

// The colour bits at `pixels` into an image; `hasAlpha` tells whether any pixel's alpha, where
// the header has an alpha mask, is other than 0 (writers that do not use it leave it 0).
QImage decodePixels(const HeaderBytes& in, const Header& header, qint64 pixels, bool* hasAlpha) {
    const int width = int(header.width);
    const int height = int(header.height);
    QImage image(width, height, QImage::Format_ARGB32);
    // A null image means the allocation failed, and callers report that as lack of memory.
    if (image.isNull()) {
        return image;
    }
    const Channel red(header.masks[0]);
    const Channel green(header.masks[1]);
    const Channel blue(header.masks[2]);
    const Channel alpha(header.masks[3]);
    const qint64 stride = strideOf(header.width, header.bits);
    const qsizetype colours = header.palette.size();
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the last row first, so file row 0 lands on scanline height - 1.
        const int y = header.topDown ? row : height - 1 - row;
        const uchar* src = in.at(pixels + qint64(row) * stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            quint32 value = 0;
            switch (header.bits) {
                case 1:
                    // Sub-byte pixels are packed high bits first: pixel 0 of a 1-bit row is bit 7,
                    // and pixel 0 of a 4-bit row is the high nibble.
                    value = (src[x / 8] >> (7 - x % 8)) & 1;
                    break;
                case 4:
                    value = (src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
                    break;
                case 8:
                    value = src[x];
                    break;
                case 16:
                    value = src[2 * x] | (src[2 * x + 1] << 8);
                    break;
                case 24:
                    // 24-bit pixels are B, G, R bytes taken directly; masks are never applied to
                    // them.
                    out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    continue;
                default:
                    value = src[4 * x] | (src[4 * x + 1] << 8) | (src[4 * x + 2] << 16) |
                            (quint32(src[4 * x + 3]) << 24);
                    break;
            }
            if (header.bits <= 8) {
                // An index past the table shows black, as Windows shows it.
                out[x] =
                    qsizetype(value) < colours ? header.palette[qsizetype(value)] : qRgb(0, 0, 0);
                continue;
            }
            // Without an alpha mask every pixel is opaque and anyAlpha stays false.
            const int a = alpha.width > 0 ? alpha.value(value) : 255;
            anyAlpha = anyAlpha || (alpha.width > 0 && a != 0);
            out[x] = qRgba(red.value(value), green.value(value), blue.value(value), a);
        }
    }
    *hasAlpha = anyAlpha;
    return image;
}

// Every pixel opaque, whatever its alpha bits held.
QImage opaque(QImage image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Sets the alpha byte only; the colour bits are left as decoded.
            line[x] |= 0xFF000000u;
        }
    }
    // Same depth, so this relabels the pixels as RGB32 without converting them.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace

DecodedImage DecodeBmp(const QByteArray& data, qint64 maxBytes) {
    DecodedImage result;
    result.format = ImageFormat::Bmp;
    const HeaderBytes in(data);
    // The data must hold at least the 14-byte file header and the smallest (12-byte) info header,
    // and begin with "BM".
    if (in.size() < 14 + 12 || in.u8(0) != 'B' || in.u8(1) != 'M') {
        result.reason = damaged();
        return result;
    }
    const Header header = readHeader(in, 14, false);
    if (!header.reason.isEmpty()) {
        result.reason = header.reason;
        return result;
    }
    result.reason = sizeRefusal(header, maxBytes);
    if (!result.reason.isEmpty()) {
        return result;
    }
    // The file header's offset of the bits, unless it points into the headers or past the end.
    qint64 pixels = in.le32(10);
    const qint64 need = strideOf(header.width, header.bits) * header.height;
    // An offset before the end of the headers, or one whose rows do not fit, falls back to the
    // bytes right after the headers; an offset of 0, for example, starts there.
    if (pixels < header.end || !in.has(pixels, need)) {
        pixels = header.end;
    }
    if (!in.has(pixels, need)) {
        result.reason = QStringLiteral("The file is truncated");
        return result;
    }
    bool hasAlpha = false;
    QImage image = decodePixels(in, header, pixels, &hasAlpha);
    if (image.isNull()) {
        result.reason = QStringLiteral("There is not enough memory to open the image");
        return result;
    }
    // Without any alpha the fourth byte is ignored and the image comes back opaque RGB32.
    result.frames.append(hasAlpha ? image : opaque(image));
    // Reports the file's depth, not the ARGB32 depth in memory.
    result.bitsPerPixel = header.bits;
    return result;
}

DibImage DecodeIconDib(QByteArrayView dib, qint64 maxBytes) {
    DibImage result;
    const HeaderBytes in(dib);
    // Icon entries have no file header: the info header is at 0, and the colour bits follow the
    // colour table directly.
    const Header header = readHeader(in, 0, true);
    if (!header.reason.isEmpty()) {
        result.reason = header.reason;
        return result;
    }
    result.reason = sizeRefusal(header, maxBytes);
    if (!result.reason.isEmpty()) {
        return result;
    }
    const qint64 colourBytes = strideOf(header.width, header.bits) * header.height;
    if (!in.has(header.end, colourBytes)) {
        result.reason = QStringLiteral("The file is truncated");
        return result;
    }
    bool hasAlpha = false;
    QImage image = decodePixels(in, header, header.end, &hasAlpha);
    if (image.isNull()) {
        result.reason = QStringLiteral("There is not enough memory to open the image");
        return result;
    }
    // Without alpha of its own, the AND mask decides; an entry whose mask is cut off shows whole.
    const qint64 maskAt = header.end + colourBytes;
    // One bit per pixel, padded like any row: 16 pixels take 4 bytes.
    const qint64 maskStride = strideOf(header.width, 1);
    if (!hasAlpha) {
        image = opaque(image);
        // Relabelled back to ARGB32 so the mask below can clear pixels to transparent.
        image.reinterpretAsFormat(QImage::Format_ARGB32);
        // The mask is applied only when all its rows are present.
        if (in.has(maskAt, maskStride * header.height)) {
            for (int row = 0; row < image.height(); ++row) {
                // Mask rows run in the same order as the colour rows.
                const int y = header.topDown ? row : image.height() - 1 - row;
                const uchar* mask = in.at(maskAt + qint64(row) * maskStride);
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // A set bit makes the pixel transparent black.
                    if ((mask[x / 8] >> (7 - x % 8)) & 1) {
                        line[x] = qRgba(0, 0, 0, 0);
                    }
                }
            }
        }
    }
    result.image = image;
    result.bitsPerPixel = header.bits;
    return result;
}

}  // namespace lorvane
