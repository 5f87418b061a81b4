#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Windows bitmaps of every depth, RLE and OS/2 ones, read and written by Qt.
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

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override { return EncodeWithQt(image, "bmp"); }
};

}  // namespace

const FormatHandler& BmpFormatHandler() {
    static const BmpFormat handler;
    return handler;
}

}  // namespace lorvane
