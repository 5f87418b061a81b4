/*
 * Recognises PNG by its signature and reads the bit depth and size from IHDR through PngHeader.h.
 * Decoding goes through Qt's png reader via DecodeWithQt, which itself refuses a target whose RGBA
 * size is beyond the memory limit. Encoding goes through Qt's png writer.
 */
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/PngHeader.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Read and written by Qt (libpng).
class PngFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Png; }
    const char* name() const override { return "PNG"; }
    QList<QByteArray> qtNames() const override { return {"png"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!IsPngAt(b, 0)) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Png, "png", PngBitsAt(b, 0), PngSizeAt(b, 0)};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "png", ImageFormat::Png);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override { return EncodeWithQt(image, "png"); }
};

}  // namespace

// One static instance, built on the first call and shared by all callers.
const FormatHandler& PngFormatHandler() {
    static const PngFormat handler;
    return handler;
}

}  // namespace lorvane
