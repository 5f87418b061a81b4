#include "explorer/ExifPreview.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "explorer/ThumbnailGeometry.h"
#include "explorer/ThumbnailMaker.h"

namespace lorvane {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kThumbnailOffsetTag = 0x0201;
constexpr quint16 kThumbnailLengthTag = 0x0202;
constexpr quint16 kTypeShort = 3;
constexpr quint16 kTypeLong = 4;
// More entries than any real IFD holds; a count above it is damage.
constexpr quint32 kMostEntries = 1000;
// EXIF thumbnails are 160 x 120 as a rule; nothing near this is one.
constexpr int kLargestPreview = 1024;

// The TIFF structure inside an APP1 "Exif" segment. Every read is checked against its size.
class Tiff {
public:
    explicit Tiff(QByteArrayView bytes) : m_bytes(bytes) {}

    bool readHeader() {
        if (m_bytes.size() < 8) {
            return false;
        }
        if (m_bytes.at(0) == 'I' && m_bytes.at(1) == 'I') {
            m_bigEndian = false;
        } else if (m_bytes.at(0) == 'M' && m_bytes.at(1) == 'M') {
            m_bigEndian = true;
        } else {
            return false;
        }
        return u16(2) == 42;
    }

    std::optional<quint16> u16(quint64 at) const {
        if (at + 2 > quint64(m_bytes.size())) {
            return std::nullopt;
        }
        const auto b0 = quint16(quint8(m_bytes.at(qsizetype(at))));
        const auto b1 = quint16(quint8(m_bytes.at(qsizetype(at + 1))));
        return quint16(m_bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    }

    std::optional<quint32> u32(quint64 at) const {
        const std::optional<quint16> first = u16(at);
        const std::optional<quint16> second = u16(at + 2);
        if (!first || !second) {
            return std::nullopt;
        }
        return m_bigEndian ? (quint32(*first) << 16 | *second) : (quint32(*second) << 16 | *first);
    }

    struct Entry {
        quint16 tag = 0;
        quint16 type = 0;
        quint32 count = 0;
        quint64 valueAt = 0;  // where the value field (or its first four bytes) lies
    };

    // The entries of the IFD at `at`, and the offset of the next IFD (0 when none).
    bool readIfd(quint64 at, QList<Entry>& entries, quint32& next) const {
        const std::optional<quint16> count = u16(at);
        if (!count || *count > kMostEntries || at + 2 + quint64(*count) * 12 + 4 > size()) {
            return false;
        }
        entries.clear();
        for (quint32 i = 0; i < *count; ++i) {
            const quint64 entryAt = at + 2 + quint64(i) * 12;
            entries.push_back(
                Entry{*u16(entryAt), *u16(entryAt + 2), *u32(entryAt + 4), entryAt + 8});
        }
        next = *u32(at + 2 + quint64(*count) * 12);
        return true;
    }

    // An unsigned value held in the entry itself (SHORT or LONG, count 1).
    std::optional<quint32> number(const Entry& entry) const {
        if (entry.count != 1) {
            return std::nullopt;
        }
        if (entry.type == kTypeShort) {
            const std::optional<quint16> value = u16(entry.valueAt);
            return value ? std::optional<quint32>(*value) : std::nullopt;
        }
        if (entry.type == kTypeLong) {
            return u32(entry.valueAt);
        }
        return std::nullopt;
    }

    quint64 size() const { return quint64(m_bytes.size()); }
    QByteArrayView bytes() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian = false;
};

void ReadExif(QByteArrayView app1, JpegHead& head) {
    if (!app1.startsWith(QByteArrayView("Exif\0\0", 6))) {
        return;
    }
    Tiff tiff(app1.sliced(6));
    if (!tiff.readHeader()) {
        return;
    }
    QList<Tiff::Entry> entries;
    quint32 ifd1 = 0;
    const std::optional<quint32> ifd0 = tiff.u32(4);
    if (!ifd0 || !tiff.readIfd(*ifd0, entries, ifd1)) {
        return;
    }
    for (const Tiff::Entry& entry : std::as_const(entries)) {
        if (entry.tag == kOrientationTag) {
            const std::optional<quint32> orientation = tiff.number(entry);
            if (orientation && *orientation >= 1 && *orientation <= 8) {
                head.orientation = int(*orientation);
            }
        }
    }
    // IFD1 describes the thumbnail; a chain that points back is not followed.
    quint32 next = 0;
    if (ifd1 == 0 || ifd1 == *ifd0 || !tiff.readIfd(ifd1, entries, next)) {
        return;
    }
    std::optional<quint32> offset;
    std::optional<quint32> length;
    for (const Tiff::Entry& entry : std::as_const(entries)) {
        if (entry.tag == kThumbnailOffsetTag) {
            offset = tiff.number(entry);
        } else if (entry.tag == kThumbnailLengthTag) {
            length = tiff.number(entry);
        }
    }
    if (!offset || !length || *length < 4 || quint64(*offset) + *length > tiff.size()) {
        return;
    }
    const QByteArrayView preview = tiff.bytes().sliced(qsizetype(*offset), qsizetype(*length));
    if (preview.startsWith(QByteArrayView("\xFF\xD8", 2))) {
        head.preview = preview.toByteArray();
    }
}

bool IsFrameHeader(quint8 marker) {
    // SOF0 to SOF15, but for DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

JpegHead ReadJpegHead(QByteArrayView bytes) {
    JpegHead head;
    if (bytes.size() < 4 || quint8(bytes.at(0)) != 0xFF || quint8(bytes.at(1)) != 0xD8) {
        return head;
    }
    head.isJpeg = true;
    bool exifSeen = false;
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes.at(at)) != 0xFF) {
            break;  // not a marker where one belongs: the rest is not ours to guess
        }
        const quint8 marker = quint8(bytes.at(at + 1));
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            break;  // end of image, or the scan data: no header follows
        }
        const qsizetype length =
            qsizetype(quint8(bytes.at(at + 2))) << 8 | quint8(bytes.at(at + 3));
        if (length < 2 || at + 2 + length > bytes.size()) {
            break;
        }
        const QByteArrayView body = bytes.sliced(at + 4, length - 2);
        if (marker == 0xE1 && !exifSeen && body.startsWith(QByteArrayView("Exif\0\0", 6))) {
            exifSeen = true;
            ReadExif(body, head);
        } else if (IsFrameHeader(marker) && body.size() >= 5) {
            const int height = quint8(body.at(1)) << 8 | quint8(body.at(2));
            const int width = quint8(body.at(3)) << 8 | quint8(body.at(4));
            if (width > 0 && height > 0) {
                head.frameSize = QSize(width, height);
            }
            break;
        }
        at += 2 + length;
    }
    return head;
}

QImage Oriented(const QImage& picture, int orientation) {
    switch (orientation) {
        case 2:
            return picture.mirrored(true, false);
        case 3:
            return picture.transformed(QTransform().rotate(180));
        case 4:
            return picture.mirrored(false, true);
        case 5:
            return picture.mirrored(true, false).transformed(QTransform().rotate(270));
        case 6:
            return picture.transformed(QTransform().rotate(90));
        case 7:
            return picture.mirrored(true, false).transformed(QTransform().rotate(90));
        case 8:
            return picture.transformed(QTransform().rotate(270));
        default:
            return picture;
    }
}

QImage CellFromExifPreview(const JpegHead& head) {
    if (head.preview.isEmpty() || !head.frameSize.isValid()) {
        return {};
    }
    // A preview is small; one that says otherwise is not decoded at all.
    QBuffer buffer;
    buffer.setData(head.preview);
    QImageReader reader(&buffer, "jpeg");
    const QSize header = reader.size();
    if (!header.isValid() || header.width() > kLargestPreview ||
        header.height() > kLargestPreview) {
        return {};
    }
    const QImage preview = reader.read();
    if (preview.isNull()) {
        return {};
    }
    const QSize stored = head.frameSize;
    // The same proportions: the preview's pixels cover the picture to within one of them.
    const qint64 across = qint64(preview.width()) * stored.height();
    const qint64 down = qint64(preview.height()) * stored.width();
    if (std::llabs(across - down) > std::max(stored.width(), stored.height())) {
        return {};
    }
    const bool turned = head.orientation >= 5;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize needed = ThumbnailGeometryFor(shown).scaledSize;
    const QSize available = turned ? preview.size().transposed() : preview.size();
    if (needed.isEmpty() || available.width() < needed.width() ||
        available.height() < needed.height()) {
        return {};
    }
    return CellFrom(Oriented(preview, head.orientation), shown);
}

}  // namespace lorvane
