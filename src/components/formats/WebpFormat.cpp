#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Through Qt's WebP plugin (libwebp), which decodes reduced sizes directly.
class WebpFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Webp; }
    const char* name() const override { return "WEBP"; }
    QList<QByteArray> qtNames() const override { return {"webp"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "RIFF") || !b.startsWith(8, "WEBP")) {
            return std::nullopt;
        }
        int bits = 24;
        if (b.startsWith(12, "VP8X")) {
            bits = (b.u8(20) & 0x10) ? 32 : 24;
        } else if (b.startsWith(12, "VP8L")) {
            bits = (b.le32(21) & (1u << 28)) ? 32 : 24;
        }
        return ImageHeader{ImageFormat::Webp, "webp", bits, {}};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "webp", ImageFormat::Webp);
    }
};

}  // namespace

const FormatHandler& WebpFormatHandler() {
    static const WebpFormat handler;
    return handler;
}

}  // namespace lorvane
