/*
 * Sniffs Photoshop files by the 8BPS signature and decodes the composite in one of two ways:
 * DecodePsdIndexed when IsIndexedPsd accepts the bytes, ImageMagick otherwise. Encoding and the
 * warm-up both call ImageMagick with its third argument true. warmUp decodes a freshly encoded 2 x
 * 2 white image, so both directions run once.
 */
#include "components/MagickCodec.h"
#include "components/PsdIndexedDecoder.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Photoshop: the flattened composite. Indexed colour by our own reader (PsdIndexedDecoder.h),
// the other modes by ImageMagick; both in the sandboxed helper. Written by ImageMagick (RLE).
class PsdFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Psd; }
    const char* name() const override { return "PSD"; }
    QList<QByteArray> qtNames() const override { return {"psd"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }

    void warmUp() const override {
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeWithMagick(EncodeWithMagick(tiny, "PSD", true).bytes, {"PSD"});
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "8BPS")) {
            return std::nullopt;
        }
        // Channels at offset 12 times depth at offset 22 give bits per pixel, e.g. 3 x 8 = 24. The
        // header stores height (offset 14) before width (offset 18), hence the swapped order in
        // DeclaredSize.
        return ImageHeader{ImageFormat::Psd, "psd", b.be16(12) * b.be16(22),
                           DeclaredSize(b.be32(18), b.be32(14))};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        const QByteArray data = request.bytes();
        if (IsIndexedPsd(data)) {
            return DecodePsdIndexed(data, request.limits.maxBytes);
        }
        return DecodeWithMagick(data, {"PSD"});
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        return EncodeWithMagick(image, "PSD", true);
    }
};

}  // namespace

const FormatHandler& PsdFormatHandler() {
    static const PsdFormat handler;
    return handler;
}

}  // namespace lorvane
