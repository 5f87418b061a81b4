#include "components/formats/FormatHandler.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Whatever else Qt's image I/O recognises by content (XPM, PPM, MNG, ICNS, ...): read by Qt under
// the name it gives (ImageHeader::qtFormat), reported as "other". Never sniffed itself: the
// codec layer turns to it when no listed handler knows the bytes.
class OtherFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Other; }
    const char* name() const override { return "other"; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray&, const QString&) const override {
        return std::nullopt;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, request.header.qtFormat, ImageFormat::Other);
    }
};

}  // namespace

const FormatHandler& OtherFormatHandler() {
    static const OtherFormat handler;
    return handler;
}

}  // namespace lorvane
