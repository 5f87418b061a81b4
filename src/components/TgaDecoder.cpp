/*
 * Decodes TGA from memory. It parses the 18-byte header and checks type against depth, reads an
 * optional colour map into a palette, then expands the pixel data into a flat list of 32-bit
 * colours in file order. The data comes either as run-length packets or as plain chunks. A last
 * pass places the list in a QImage by the descriptor's origin bits. Every read is checked against
 * the bytes left, and a failure returns a reason with no frames.
 */
#include "components/TgaDecoder.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace lorvane {

namespace {

constexpr int kHeaderSize = 18;

// Five-bit channels are widened by repeating their top bits: 31 becomes 248 | 7 = 255, and 16
// becomes 128 | 4 = 132.
QRgb colourFrom(const uchar* p, int bits, bool useAlpha) {
    switch (bits) {
        case 15:
        case 16: {
            const int v = p[0] | (p[1] << 8);
            const int r = (v >> 10) & 0x1F;
            const int g = (v >> 5) & 0x1F;
            const int b = v & 0x1F;
            // The top bit is alpha only for 16-bit data when alpha is asked for; 15-bit colour is
            // always opaque.
            const int a = (bits == 16 && useAlpha) ? ((v & 0x8000) ? 255 : 0) : 255;
            return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2), a);
        }
        case 24:
            // Bytes are stored blue, green, red (then alpha).
            return qRgb(p[2], p[1], p[0]);
        case 32:
            return qRgba(p[2], p[1], p[0], useAlpha ? p[3] : 255);
        default:
            return qRgb(0, 0, 0);
    }
}

}  // namespace

DecodedImage DecodeTga(const QByteArray& data, qint64 maxBytes) {
    DecodedImage result;
    result.format = ImageFormat::Tga;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    // Returns a copy of the result with the reason and no frames; bitsPerPixel, once set, stays in
    // it.
    auto fail = [&result](const QString& reason) {
        result.frames.clear();
        result.reason = reason;
        return result;
    };
    if (size < kHeaderSize) {
        return fail(QStringLiteral("The file is truncated"));
    }
    const int idLength = bytes[0];
    const int mapType = bytes[1];
    const int type = bytes[2];
    const int mapFirst = bytes[3] | (bytes[4] << 8);
    const int mapLength = bytes[5] | (bytes[6] << 8);
    const int mapBits = bytes[7];
    const int width = bytes[12] | (bytes[13] << 8);
    const int height = bytes[14] | (bytes[15] << 8);
    const int depth = bytes[16];
    const int descriptor = bytes[17];
    // The low four bits count alpha bits per pixel; any nonzero count turns alpha on.
    const int alphaBits = descriptor & 0x0F;
    const bool rightToLeft = descriptor & 0x10;
    const bool topToBottom = descriptor & 0x20;
    result.bitsPerPixel = depth;

    // Type 10 gives kind 2 with rle set. Type 0 gives kind 0, and anything above 11 is refused.
    const int kind = type & ~8;  // 1 mapped, 2 true colour, 3 grey; +8 run-length encoded
    const bool rle = type & 8;
    const bool depthOk = (kind == 1 && depth == 8) || (kind == 3 && (depth == 8 || depth == 16)) ||
                         (kind == 2 && (depth == 15 || depth == 16 || depth == 24 || depth == 32));
    if (kind < 1 || kind > 3 || type > 11 || !depthOk || (kind == 1 && mapType != 1)) {
        return fail(QStringLiteral("Unsupported or damaged TGA image"));
    }
    if (width == 0 || height == 0) {
        return fail(QStringLiteral("The file is damaged (the image has no pixels)"));
    }
    // Four bytes per pixel, as the frame is 32-bit: 65535 x 65535 needs about 17.2e9 bytes.
    if (qint64(width) * height * 4 > maxBytes) {
        return fail(QStringLiteral("The image is too large to open (%1 x %2 pixels)")
                        .arg(width)
                        .arg(height));
    }

    // The image ID field is skipped; the colour map, if any, follows it.
    qsizetype pos = kHeaderSize + idLength;
    // Entries before the map's first index and indices past its end are no colour at all:
    // transparent. A map of 32-bit entries carries alpha whatever the descriptor says of the
    // (index) pixels.
    constexpr QRgb kNoColour = 0;
    std::vector<QRgb> palette;
    if (mapType == 1) {
        // 15- or 16-bit entries take 2 bytes, 24-bit take 3 and 32-bit take 4.
        const int entryBytes = (mapBits + 7) / 8;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) {
            return fail(QStringLiteral("Unsupported or damaged TGA image"));
        }
        if (pos + qsizetype(mapLength) * entryBytes > size) {
            return fail(QStringLiteral("The file is truncated"));
        }
        // The palette is indexed by the raw pixel value. With mapFirst 16 and mapLength 240 it has
        // 256 entries, and 0 to 15 stay transparent.
        palette.resize(size_t(mapFirst) + size_t(mapLength), kNoColour);
        for (int i = 0; i < mapLength; ++i, pos += entryBytes) {
            palette[size_t(mapFirst) + size_t(i)] =
                colourFrom(bytes + pos, mapBits, mapBits == 32 || alphaBits > 0);
        }
        // A map whose alpha is 0 throughout was written by a program that leaves it unset.
        const auto entries = palette.begin() + mapFirst;
        if (mapBits == 32 && mapLength > 0 &&
            std::all_of(entries, palette.end(), [](QRgb c) { return qAlpha(c) == 0; })) {
            std::for_each(entries, palette.end(), [](QRgb& c) { c |= 0xFF000000u; });
        }
    }

    const int pixelBytes = (depth + 7) / 8;
    // 16-bit grey is a grey byte followed by an alpha byte.
    bool alpha = alphaBits > 0 || (kind == 3 && depth == 16);
    auto pixel = [&](const uchar* p) -> QRgb {
        if (kind == 1) {
            // A pixel value beyond the palette's end decodes as transparent.
            return size_t(p[0]) < palette.size() ? palette[p[0]] : kNoColour;
        }
        if (kind == 3) {
            return qRgba(p[0], p[0], p[0], depth == 16 ? p[1] : 255);
        }
        return colourFrom(p, depth, alpha);
    };

    const qsizetype count = qsizetype(width) * height;
    std::vector<QRgb> pixels;
    pixels.reserve(size_t(count));
    // Runs until exactly width x height pixels are collected.
    while (qsizetype(pixels.size()) < count) {
        int run = 1;
        bool repeat = false;
        if (rle) {
            if (pos >= size) {
                return fail(QStringLiteral("The file is truncated"));
            }
            const int packet = bytes[pos++];
            // The high bit marks a repeat and the low seven bits hold the count minus one: 0x83
            // repeats one pixel 4 times, and 0x02 reads 3 literal pixels.
            run = (packet & 0x7F) + 1;
            repeat = packet & 0x80;
        } else {
            // Plain data is read in chunks of at most 1 << 20 pixels, each checked against the
            // bytes left before it is read.
            run = int(qMin<qsizetype>(count, 1 << 20));
        }
        // A run that would pass the last pixel is trimmed to what remains.
        run = int(qMin<qsizetype>(run, count - qsizetype(pixels.size())));
        // A repeat needs only one pixel's bytes, whatever its length.
        const qsizetype needed = repeat ? pixelBytes : qsizetype(run) * pixelBytes;
        if (pos + needed > size) {
            return fail(QStringLiteral("The file is truncated"));
        }
        if (repeat) {
            pixels.insert(pixels.end(), size_t(run), pixel(bytes + pos));
            pos += pixelBytes;
        } else {
            for (int i = 0; i < run; ++i, pos += pixelBytes) {
                pixels.push_back(pixel(bytes + pos));
            }
        }
    }

    if (kind == 1) {
        // For colour-mapped files, alpha depends on the decoded pixels. A map whose entries all
        // end up opaque gives RGB32, and out-of-range indices force ARGB32.
        alpha = std::any_of(pixels.begin(), pixels.end(), [](QRgb p) { return qAlpha(p) != 255; });
    }
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return fail(QStringLiteral("There is not enough memory to open the image"));
    }
    for (int row = 0; row < height; ++row) {
        // With bit 0x20 clear, rows run bottom-up, so file row 0 lands on line height-1; bit 0x10
        // mirrors each row.
        const int y = topToBottom ? row : height - 1 - row;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb* source = pixels.data() + qsizetype(row) * width;
        for (int x = 0; x < width; ++x) {
            line[rightToLeft ? width - 1 - x : x] = source[x];
        }
    }
    // Only 8-bit grey narrows to Grayscale8; 16-bit grey stays ARGB32 to keep its alpha.
    if (kind == 3 && depth == 8) {
        image = image.convertToFormat(QImage::Format_Grayscale8);
    }
    result.frames.append(image);
    return result;
}

}  // namespace lorvane
