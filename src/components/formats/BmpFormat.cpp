#include "components/BmpDecoder.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Our own reader, for the uncompressed bitmaps Qt refuses (BITMAPV2 and V3 info headers).
class OwnBmpReader final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Bmp; }
    const char* name() const override { return "BMP (own reader)"; }

    std::optional<ImageHeader> sniff(const QByteArray&, const QString&) const override {
        return std::nullopt;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeBmp(request.bytes(), request.limits.maxBytes);
    }
};

// Windows bitmaps of every depth, RLE and OS/2 ones, read by Qt, the kinds it refuses by our own
// reader; written by Qt.
class BmpFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Bmp; }
    const char* name() const override { return "BMP"; }
    QList<QByteArray> qtNames() const override { return {"bmp", "dib"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "BM") || !b.has(0, 30)) {
            return std::nullopt;
        }
        if (b.le32(14) == 12) {  // OS/2 core header
            return ImageHeader{ImageFormat::Bmp, "bmp", b.le16(24),
                               DeclaredSize(b.le16(18), b.le16(20))};
        }
        // A negative height marks rows stored top-down.
        const qint32 height = qint32(b.le32(22));
        return ImageHeader{
            ImageFormat::Bmp, "bmp", b.le16(28),
            DeclaredSize(b.le32(18), quint32(height < 0 ? -qint64(height) : height))};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "bmp", ImageFormat::Bmp);
    }

    const FormatHandler* fallback() const override { return &m_ownReader; }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override { return EncodeWithQt(image, "bmp"); }

private:
    OwnBmpReader m_ownReader;
};

}  // namespace

const FormatHandler& BmpFormatHandler() {
    static const BmpFormat handler;
    return handler;
}

}  // namespace lorvane
