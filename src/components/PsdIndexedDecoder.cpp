/*
 * Reads the merged image of an 8-bit indexed Photoshop file. It reads the 26-byte header, the
 * 768-byte colour table and an optional transparent index from the image resources, then the first
 * channel's rows, raw or PackBits. Reader is one cursor over the whole file: a short read yields
 * zero and sets a failure flag that stays set, so the decoder reads a group of fields and checks
 * failed() once. Layers are skipped, and the result is a single 32-bit frame.
 */
#include "components/PsdIndexedDecoder.h"

#include <QImage>

namespace lorvane {

namespace {

constexpr int kIndexedMode = 2;
constexpr int kMaxSide = 30000;  // Photoshop's own limit for this file kind

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}
    // True when count more bytes remain after the cursor; a negative count is never available.
    bool has(qint64 count) const { return count >= 0 && m_pos + count <= m_data.size(); }
    // Past the end this yields 0, sets the lasting failure flag and leaves the cursor where it
    // was.
    quint32 u8() { return has(1) ? quint8(m_data[qsizetype(m_pos++)]) : (m_failed = true, 0); }
    quint32 be16() { return (u8() << 8) | u8(); }
    quint32 be32() { return (be16() << 16) | be16(); }
    void skip(qint64 count) {
        // A short skip parks the cursor at the end, so every read after it also fails.
        if (!has(count)) {
            m_failed = true;
            m_pos = m_data.size();
            return;
        }
        m_pos += count;
    }
    qint64 pos() const { return m_pos; }
    bool failed() const { return m_failed; }
    // No bounds check here: callers confirm the span with has() before reading through this
    // pointer.
    const uchar* at(qint64 pos) const {
        return reinterpret_cast<const uchar*>(m_data.constData()) + pos;
    }

private:
    // Held by reference, so the byte array must outlive the reader.
    const QByteArray& m_data;
    qint64 m_pos = 0;
    bool m_failed = false;
};

DecodedImage failure(const QString& reason) {
    DecodedImage result;
    result.format = ImageFormat::Psd;
    result.reason = reason;
    return result;
}

// One PackBits row into exactly width bytes; false when the row is short or runs over.
bool unpackRow(const uchar* in, qint64 length, uchar* out, int width) {
    qint64 i = 0;
    int x = 0;
    while (x < width && i < length) {
        const int n = static_cast<signed char>(in[i++]);
        if (n >= 0) {
            const int count = n + 1;
            if (i + count > length || x + count > width) {
                return false;
            }
            std::copy(in + i, in + i + count, out + x);
            i += count;
            x += count;
        } else if (n != -128) {
            const int count = 1 - n;
            if (i >= length || x + count > width) {
                return false;
            }
            std::fill(out + x, out + x + count, in[i++]);
            x += count;
        }
    }
    // Input left over once the row is full is ignored, but a row that ends short fails.
    return x == width;
}

// The index of the colour shown transparent (image resource 1047), from the image resources
// section at `at`, `length` bytes long; -1 when it names none.
int transparentIndex(const QByteArray& data, qint64 at, qint64 length) {
    constexpr quint32 kTransparencyIndex = 1047;
    Reader in(data);
    in.skip(at);
    const qint64 end = at + length;
    // Twelve bytes is the smallest block: signature 4, id 2, an empty padded name 2, size 4.
    while (!in.failed() && in.pos() + 12 <= end) {
        if (in.be32() != 0x3842494D) {  // "8BIM"
            return -1;
        }
        const quint32 id = in.be16();
        const quint32 nameLength = in.u8();
        // The length byte and the name together fill an even count: length 0 skips 1 byte, length
        // 3 skips 3.
        in.skip(nameLength + ((nameLength + 1) % 2));  // the name, padded to an even length
        const qint64 size = in.be32();
        // A block that claims more than the section has left ends the search.
        if (in.failed() || size > end - in.pos()) {
            return -1;
        }
        if (id == kTransparencyIndex && size >= 2) {
            return int(in.be16());
        }
        // Block data is padded to an even length, so a 5-byte block skips 6.
        in.skip(size + size % 2);
    }
    return -1;
}

}  // namespace

bool IsIndexedPsd(const QByteArray& head) {
    // Bytes 24 and 25 hold the colour mode as a big-endian 16-bit value; the high byte must be 0.
    return head.size() >= 26 && head.startsWith("8BPS") && quint8(head[24]) == 0 &&
           quint8(head[25]) == kIndexedMode;
}

DecodedImage DecodePsdIndexed(const QByteArray& data, qint64 maxBytes) {
    const QString damaged = QStringLiteral("The file is truncated or damaged");
    Reader in(data);
    // Skip the signature; the six bytes skipped after the version are reserved.
    in.skip(4);
    const quint32 version = in.be16();
    in.skip(6);
    const quint32 channels = in.be16();
    const quint32 height = in.be32();
    const quint32 width = in.be32();
    const quint32 depth = in.be16();
    const quint32 mode = in.be16();
    if (in.failed() || version != 1 || mode != kIndexedMode || depth != 8 || channels < 1 ||
        channels > 56 || width == 0 || height == 0) {
        return failure(damaged);
    }
    // Four bytes per pixel because the frame ends as 32-bit colour: 20000 x 15000 needs 1.2e9
    // bytes.
    if (width > kMaxSide || height > kMaxSide || qint64(width) * height * 4 > maxBytes) {
        return failure(QStringLiteral("The image is too large to open (%1 x %2 pixels)")
                           .arg(width)
                           .arg(height));
    }
    const quint32 paletteLength = in.be32();
    // The table is planar: 256 reds, then 256 greens, then 256 blues, so index 5 takes bytes 5,
    // 261 and 517.
    if (paletteLength != 768 || !in.has(768)) {
        return failure(damaged);
    }
    QList<QRgb> palette(256);
    const uchar* table = in.at(in.pos());
    for (int i = 0; i < 256; ++i) {
        palette[i] = qRgb(table[i], table[256 + i], table[512 + i]);
    }
    in.skip(768);
    const qint64 resources = in.be32();
    // The search uses its own cursor, so `in` still stands at the section's start and skips it
    // whole next.
    const int transparent = transparentIndex(data, in.pos(), resources);
    // The resource value is 16-bit; only values 0 to 255 name a palette entry.
    if (transparent >= 0 && transparent < 256) {
        palette[transparent] = qRgba(0, 0, 0, 0);
    }
    in.skip(resources);
    in.skip(in.be32());  // layers and masks
    const quint32 compression = in.be16();
    // 0 is raw and 1 is PackBits. The failed() check also catches any earlier skip that ran past
    // the end.
    if (in.failed() || compression > 1) {
        return failure(damaged);
    }
    QImage image(int(width), int(height), QImage::Format_Indexed8);
    if (image.isNull()) {
        return failure(QStringLiteral("There is not enough memory to open the image"));
    }
    image.setColorTable(palette);
    // Only the first channel holds the indices; any further ones (alpha) are not shown.
    if (compression == 0) {
        // Raw data is one width x height plane per channel; the first plane follows the
        // compression field directly.
        if (!in.has(qint64(width) * height)) {
            return failure(damaged);
        }
        for (quint32 y = 0; y < height; ++y) {
            std::copy_n(in.at(in.pos() + qint64(y) * width), width, image.scanLine(int(y)));
        }
    } else {
        // The count table holds one 16-bit length per row per channel, channel by channel, and the
        // first `height` entries are the first channel's. With 3 channels and 100 rows it spans
        // 600 bytes, and row 0's data starts at counts + 600.
        const qint64 counts = in.pos();
        if (!in.has(qint64(channels) * height * 2)) {
            return failure(damaged);
        }
        qint64 row = counts + qint64(channels) * height * 2;
        for (quint32 y = 0; y < height; ++y) {
            const uchar* count = in.at(counts + qint64(y) * 2);
            const qint64 length = (count[0] << 8) | count[1];
            if (row + length > data.size() ||
                !unpackRow(in.at(row), length, image.scanLine(int(y)), int(width))) {
                return failure(damaged);
            }
            row += length;
        }
    }
    DecodedImage result;
    result.format = ImageFormat::Psd;
    result.bitsPerPixel = 8;
    // ARGB32 keeps the cleared entry's alpha; with no transparent index the frame is opaque RGB32.
    result.frames.append(image.convertToFormat(
        transparent >= 0 && transparent < 256 ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    return result;
}

}  // namespace lorvane
