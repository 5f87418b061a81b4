#include <QBuffer>
#include <QFile>

#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Through Qt's WebP plugin (libwebp), which decodes reduced sizes directly and composes the
// frames of an animation. libwebp is a large C parser of untrusted bytes, so it runs in the
// sandboxed helper, like the other photo types of today.
class WebpFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Webp; }
    const char* name() const override { return "WEBP"; }
    QList<QByteArray> qtNames() const override { return {"webp"}; }
    bool risky() const override { return true; }
    bool checksItsOwnSize() const override { return true; }
    void warmUp() const override {
        QFile sample(QStringLiteral(":/lorvane/warmup/tiny.webp"));
        if (sample.open(QIODevice::ReadOnly)) {
            QByteArray bytes = sample.readAll();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            DecodeRequest request;
            request.device = &buffer;
            DecodeWithQt(request, "webp", ImageFormat::Webp);
        }
    }

    // The size comes from the first chunk: the canvas of an extended file (VP8X), or the frame
    // header of a simple lossy (VP8) or lossless (VP8L) one.
    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "RIFF") || !b.startsWith(8, "WEBP")) {
            return std::nullopt;
        }
        ImageHeader header{ImageFormat::Webp, "webp", 24, {}};
        if (b.startsWith(12, "VP8X") && b.has(20, 10)) {
            header.bitsPerPixel = (b.u8(20) & 0x10) ? 32 : 24;
            const quint32 width = 1 + (b.le32(24) & 0xFFFFFF);
            const quint32 height = 1 + (b.le32(27) & 0xFFFFFF);
            header.size = QSize(int(width), int(height));
        } else if (b.startsWith(12, "VP8L") && b.u8(20) == 0x2F && b.has(21, 4)) {
            const quint32 bits = b.le32(21);
            header.bitsPerPixel = (bits & (1u << 28)) ? 32 : 24;
            header.size = QSize(int(1 + (bits & 0x3FFF)), int(1 + ((bits >> 14) & 0x3FFF)));
        } else if (b.startsWith(12, "VP8 ") && b.startsWith(23, "\x9D\x01\x2A") && b.has(26, 4)) {
            header.size = QSize(b.le16(26) & 0x3FFF, b.le16(28) & 0x3FFF);
        }
        if (header.size.isEmpty()) {
            header.size = QSize();
        }
        return header;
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
