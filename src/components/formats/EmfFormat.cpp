#include <QPainter>

#include "components/EmfDecoder.h"
#include "components/MetafileWriter.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Enhanced metafiles: turned into SVG by libemf2svg and drawn by Qt SVG (EmfDecoder.h), in the
// sandboxed helper. Written by our own writer (a bitmap in a stretch-DIB record).
class EmfFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Emf; }
    const char* name() const override { return "EMF"; }
    QList<QByteArray> qtNames() const override { return {"emf"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }
    bool checksItsOwnSize() const override { return true; }

    void warmUp() const override {
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeEmf(EncodeEmf(tiny), qint64(1) << 20);
        // Fontconfig's configuration and the default face, for text in the SVG an EMF becomes.
        QImage canvas(16, 16, QImage::Format_RGB32);
        QPainter painter(&canvas);
        painter.drawText(0, 12, QStringLiteral("Ag"));
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (b.le32(0) != 1 || !b.startsWith(40, " EMF")) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Emf, "emf", 0, {}};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeEmf(request.bytes(), request.limits.maxBytes);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        EncodedImage encoded{EncodeEmf(image), {}};
        if (encoded.bytes.isEmpty()) {
            encoded.reason = QStringLiteral("The image is too large for a metafile");
        }
        return encoded;
    }
};

}  // namespace

const FormatHandler& EmfFormatHandler() {
    static const EmfFormat handler;
    return handler;
}

}  // namespace lorvane
