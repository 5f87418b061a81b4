#include <QIODevice>
#include <QPainter>

#include <algorithm>

#include "components/JpegDecoder.h"
#include "components/formats/DecodeSupport.h"
#include "components/formats/Exif.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// A real JPEG starts its picture data (a scan) within its first megabytes, whatever its
// metadata; a larger file with no scan there is not read whole.
constexpr qint64 kScanSearchBytes = qint64(16) * 1024 * 1024;

// Precision x components and the frame's size from the first start-of-frame segment, and the
// orientation from an EXIF segment before it.
ImageHeader jpegHeader(const HeaderBytes& b) {
    ImageHeader header{ImageFormat::Jpeg, "jpeg", 0, {}};
    qsizetype pos = 2;
    while (b.has(pos, 4)) {
        if (b.u8(pos) != 0xFF) {
            break;
        }
        const quint8 marker = b.u8(pos + 1);
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            header.bitsPerPixel = b.u8(pos + 4) * b.u8(pos + 9);
            header.size = DeclaredSize(b.be16(pos + 7), b.be16(pos + 5));
            break;
        }
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const qsizetype length = b.be16(pos + 2);
        if (marker == 0xE1 && header.transformation == QImageIOHandler::TransformationNone &&
            length > 2) {
            header.transformation =
                ExifTransformation(QByteArrayView(b.data()).sliced(pos + 4).first(
                    std::min<qsizetype>(length - 2, b.size() - pos - 4)));
        }
        pos += 2 + length;
    }
    return header;
}

// Whether a start-of-scan marker lies within the first `limit` bytes; leaves the device at 0.
bool hasScanWithin(QIODevice& device, qint64 limit) {
    constexpr qint64 kChunk = qint64(1) << 20;
    const QByteArray marker("\xFF\xDA", 2);
    bool found = false;
    char last = 0;
    for (qint64 seen = 0; !found && seen < limit;) {
        const QByteArray chunk = device.read(std::min(kChunk, limit - seen));
        if (chunk.isEmpty()) {
            break;
        }
        found = (last == '\xFF' && chunk.front() == '\xDA') || chunk.contains(marker);
        last = chunk.back();
        seen += chunk.size();
    }
    device.seek(0);
    return found;
}

// Read by libjpeg-turbo directly (JpegDecoder.h); written by Qt's writer, which uses it too.
class JpegFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Jpeg; }
    const char* name() const override { return "JPEG"; }
    QList<QByteArray> qtNames() const override { return {"jpeg", "jpg"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "\xFF\xD8\xFF")) {
            return std::nullopt;
        }
        return jpegHeader(b);
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        // A marker followed by gigabytes of anything else would be read whole and then scanned
        // to its end by libjpeg.
        QIODevice& device = *request.device;
        if (device.size() > kScanSearchBytes && !hasScanWithin(device, kScanSearchBytes)) {
            return DecodeFailure(DamagedReason(), ImageFormat::Jpeg);
        }
        // Read whole: libjpeg decodes fastest from memory, and JPEG files are small next to
        // their pixels.
        return DecodeJpeg(request.bytes(), request.maxSize, request.limits.maxBytes);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        // JPEG has no transparency; what shows through is white, not black.
        return EncodeWithQt(OverWhite(image), "jpeg",
                            [](QImageWriter& writer) { writer.setQuality(90); });
    }
};

}  // namespace

const FormatHandler& JpegFormatHandler() {
    static const JpegFormat handler;
    return handler;
}

}  // namespace lorvane
