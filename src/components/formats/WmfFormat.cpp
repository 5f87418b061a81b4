#include "components/MagickCodec.h"
#include "components/MetafileWriter.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Metafiles have no pixels of their own; Windows shows them at its logical 96 DPI, and the
// placeable header's units per inch map onto that.
constexpr double kMetafileDpi = 96.0;

const MagickRead kRead{"WMF", true, kMetafileDpi, true};

// Windows metafiles, placeable or not (those known by their name only): drawn by libwmf through
// ImageMagick in the sandboxed helper, on white. Written by our own writer (a bitmap in a
// placeable metafile).
class WmfFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Wmf; }
    const char* name() const override { return "WMF"; }
    QList<QByteArray> qtNames() const override { return {"wmf"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }

    void warmUp() const override {
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeWithMagick(EncodeWmf(tiny), kRead);
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString& suffix) const override {
        const HeaderBytes b(head);
        const bool placeable = b.startsWith(0, "\xD7\xCD\xC6\x9A");
        const bool plain =
            b.le16(2) == 9 && (b.le16(0) == 1 || b.le16(0) == 2) && suffix == QLatin1String("wmf");
        if (!placeable && !plain) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Wmf, "wmf", 0, {}};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithMagick(request.bytes(), kRead);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        EncodedImage encoded{EncodeWmf(image), {}};
        if (encoded.bytes.isEmpty()) {
            encoded.reason = QStringLiteral("The image is too large for a metafile");
        }
        return encoded;
    }
};

}  // namespace

const FormatHandler& WmfFormatHandler() {
    static const WmfFormat handler;
    return handler;
}

}  // namespace lorvane
