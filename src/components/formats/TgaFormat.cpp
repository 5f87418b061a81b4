#include "components/MagickCodec.h"
#include "components/TgaDecoder.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Truevision TGA: no signature, so known by its name. Read by our own reader (TgaDecoder.h),
// which takes the kinds Qt's does not; written by ImageMagick, run-length encoded.
class TgaFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Tga; }
    const char* name() const override { return "TGA"; }
    QList<QByteArray> qtNames() const override { return {"tga"}; }
    bool offeredToQt() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString& suffix) const override {
        const HeaderBytes b(head);
        if (suffix != QLatin1String("tga") || !b.has(0, 18)) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Tga, "tga", b.u8(16), DeclaredSize(b.le16(12), b.le16(14))};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeTga(request.bytes(), request.limits.maxBytes);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        return EncodeWithMagick(image, "TGA", true);
    }
};

}  // namespace

const FormatHandler& TgaFormatHandler() {
    static const TgaFormat handler;
    return handler;
}

}  // namespace lorvane
