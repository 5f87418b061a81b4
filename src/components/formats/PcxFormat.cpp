/*
 * Sniffs PCX by its header bytes and decodes it in one of two ways: files that IsMonochromePcx
 * accepts go to DecodePcxMono under the request's memory limit, and all others go to ImageMagick.
 * Encoding also uses ImageMagick. warmUp encodes a 2 x 2 white image and then decodes it, so both
 * directions run once.
 */
#include "components/MagickCodec.h"
#include "components/PcxMonoDecoder.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// ZSoft PCX: black and white by our own reader (PcxMonoDecoder.h), the other kinds by
// ImageMagick; both in the sandboxed helper. Written by ImageMagick.
class PcxFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Pcx; }
    const char* name() const override { return "PCX"; }
    QList<QByteArray> qtNames() const override { return {"pcx"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }

    void warmUp() const override {
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeWithMagick(EncodeWithMagick(tiny, "PCX", false).bytes, {"PCX"});
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        // Byte 0 must be 0x0A, the version at byte 1 at most 5, and the encoding at byte 2 at most
        // 1. The full 128-byte header must also be present; otherwise the bytes are not taken as
        // PCX.
        if (b.u8(0) != 0x0A || b.u8(1) > 5 || b.u8(2) > 1 || !b.has(0, 128)) {
            return std::nullopt;
        }
        // Bits per pixel are bits per plane (byte 3) times planes (byte 65), e.g. 8 x 3 = 24.
        // Width and height come from inclusive window bounds, so Xmin 0 and Xmax 639 give 640.
        return ImageHeader{ImageFormat::Pcx, "pcx", b.u8(3) * b.u8(65),
                           DeclaredSize(b.le16(8) - b.le16(4) + 1u, b.le16(10) - b.le16(6) + 1u)};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        const QByteArray data = request.bytes();
        if (IsMonochromePcx(data)) {
            return DecodePcxMono(data, request.limits.maxBytes);
        }
        return DecodeWithMagick(data, {"PCX"});
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        return EncodeWithMagick(image, "PCX", false);
    }
};

}  // namespace

const FormatHandler& PcxFormatHandler() {
    static const PcxFormat handler;
    return handler;
}

}  // namespace lorvane
