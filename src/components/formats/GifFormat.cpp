#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Read by Qt's GIF reader, every frame composed as it is shown.
class GifFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Gif; }
    const char* name() const override { return "GIF"; }
    QList<QByteArray> qtNames() const override { return {"gif"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "GIF87a") && !b.startsWith(0, "GIF89a")) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Gif, "gif", 8, DeclaredSize(b.le16(6), b.le16(8))};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "gif", ImageFormat::Gif);
    }
};

}  // namespace

const FormatHandler& GifFormatHandler() {
    static const GifFormat handler;
    return handler;
}

}  // namespace lorvane
