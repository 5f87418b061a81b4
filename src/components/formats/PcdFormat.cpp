#include "components/MagickCodec.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Kodak Photo CD, its base resolution (768 x 512), through ImageMagick. Decoded in process:
// ImageMagick reads it through a temporary file, which the locked-down helper may not create.
class PcdFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Pcd; }
    const char* name() const override { return "PCD"; }
    QList<QByteArray> qtNames() const override { return {"pcd"}; }
    bool offeredToQt() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        if (!HeaderBytes(head).startsWith(2048, "PCD_IPI")) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Pcd, "pcd", 24, {}};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        // Without a scene request ImageMagick gives the base resolution; asking for scene 0 would
        // give the 192 x 128 thumbnail.
        return DecodeWithMagick(request.bytes(), {"PCD", false});
    }
};

}  // namespace

const FormatHandler& PcdFormatHandler() {
    static const PcdFormat handler;
    return handler;
}

}  // namespace lorvane
