#include <algorithm>

#include "components/BmpDecoder.h"
#include "components/formats/DecodeSupport.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/PngHeader.h"

namespace lorvane {

namespace {

bool isIcon(const HeaderBytes& b) {
    const int type = b.le16(2);
    const int count = b.le16(4);
    if (b.le16(0) != 0 || (type != 1 && type != 2) || count < 1) {
        return false;
    }
    const qsizetype firstData = b.le32(6 + 12);
    return b.u8(6 + 3) == 0 && firstData >= 6 + 16 * qsizetype(count);
}

// The largest entry's size, from the directory (0 there is 256).
QSize largestEntry(const HeaderBytes& b) {
    QSize largest;
    for (int i = 0; i < b.le16(4) && b.has(6 + 16 * i, 16); ++i) {
        const int width = b.u8(6 + 16 * i) == 0 ? 256 : b.u8(6 + 16 * i);
        const int height = b.u8(6 + 16 * i + 1) == 0 ? 256 : b.u8(6 + 16 * i + 1);
        if (largest.isEmpty() || width * height > largest.width() * largest.height()) {
            largest = QSize(width, height);
        }
    }
    return largest;
}

struct Entry {
    QImage image;
    int bits = 0;
    int order = 0;
};

// One entry: a PNG file, or a bitmap with its AND mask.
Entry decodeEntry(QByteArrayView data, qint64 maxBytes, QString* reason) {
    const HeaderBytes b(data);
    if (IsPngAt(b, 0)) {
        const QSize size = PngSizeAt(b, 0);
        if (!size.isValid() || qint64(size.width()) * size.height() * 4 > maxBytes) {
            *reason = TooLargeReason(size);
            return {};
        }
        QImage image;
        if (!image.loadFromData(data, "png")) {
            *reason = DamagedReason();
            return {};
        }
        return {image, PngBitsAt(b, 0), 0};
    }
    const DibImage dib = DecodeIconDib(data, maxBytes);
    if (!dib.reason.isEmpty()) {
        *reason = dib.reason;
        return {};
    }
    return {dib.image, dib.bitsPerPixel, 0};
}

// Icons (type 1) and cursors (type 2), by our own reader: every entry, PNG ones too, bitmaps with
// their AND mask (Qt's reader shows a 24-bit entry's masked pixels opaque), the largest first and
// of one size the deepest (Qt's keeps the file's order).
class IconFormat final : public FormatHandler {
public:
    explicit IconFormat(bool cursor) : m_cursor(cursor) {}

    ImageFormat format() const override { return m_cursor ? ImageFormat::Cur : ImageFormat::Ico; }
    const char* name() const override { return m_cursor ? "CUR" : "ICO"; }
    QList<QByteArray> qtNames() const override {
        return {m_cursor ? QByteArray("cur") : QByteArray("ico")};
    }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!isIcon(b) || (b.le16(2) == 2) != m_cursor) {
            return std::nullopt;
        }
        // The depth is the shown entry's, which only decoding finds.
        return ImageHeader{format(), m_cursor ? "cur" : "ico", 0, largestEntry(b)};
    }

    // Every entry, even for a reduced decode (the largest is wanted, not the first): the largest
    // first, and of entries of one size the deepest first, whatever order the file keeps.
    DecodedImage decode(const DecodeRequest& request) const override {
        DecodedImage result;
        const QByteArray data = request.bytes();
        const HeaderBytes b(data);
        const int count = std::min<int>(b.le16(4), request.limits.maxFrames);
        QList<Entry> entries;
        QString reason;
        qint64 bytes = 0;
        for (int i = 0; i < count && b.has(6 + 16 * i, 16); ++i) {
            const qint64 size = b.le32(6 + 16 * i + 8);
            const qint64 offset = b.le32(6 + 16 * i + 12);
            if (offset >= data.size()) {
                reason = DamagedReason();
                continue;
            }
            // An entry that claims more than the file holds is read to the end of the file.
            const qsizetype length = qsizetype(std::min<qint64>(size, data.size() - offset));
            Entry entry = decodeEntry(QByteArrayView(data).sliced(offset, length),
                                      request.limits.maxBytes, &reason);
            if (entry.image.isNull()) {
                continue;
            }
            bytes += entry.image.sizeInBytes();
            if (!entries.isEmpty() && bytes > request.limits.maxBytes) {
                break;
            }
            entry.order = i;
            entries.append(entry);
        }
        if (entries.isEmpty()) {
            return DecodeFailure(reason.isEmpty() ? DamagedReason() : reason, format());
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
            const qint64 a = qint64(x.image.width()) * x.image.height();
            const qint64 c = qint64(y.image.width()) * y.image.height();
            return a != c ? a > c : x.bits > y.bits;
        });
        for (const Entry& entry : entries) {
            result.frames.append(entry.image);
        }
        result.bitsPerPixel = entries.first().bits;
        return result;
    }

private:
    bool m_cursor;
};

}  // namespace

const FormatHandler& IcoFormatHandler() {
    static const IconFormat handler(false);
    return handler;
}

const FormatHandler& CurFormatHandler() {
    static const IconFormat handler(true);
    return handler;
}

}  // namespace lorvane
