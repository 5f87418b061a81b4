/*
 * Reads HEIF and HEIC by sniffing with SniffHeif and decoding the file's whole bytes through
 * DecodeHeif, passing the requested maxSize and the byte limit. It is offered to Qt's image I/O
 * and marked risky.
 */
#include <QFile>

#include "components/HeifDecoder.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

namespace {

// HEIF and HEIC, the photos of today's phones: libheif with libde265 (HeifDecoder.h), in the
// sandboxed helper. Not written.
class HeifFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Heif; }
    const char* name() const override { return "HEIF"; }
    QList<QByteArray> qtNames() const override { return {"heif", "heic"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }
    bool checksItsOwnSize() const override { return true; }
    // Decodes a small bundled sample with a 1 MiB (1 << 20) byte limit and discards the result; if
    // the resource cannot be opened, it does nothing.
    void warmUp() const override {
        QFile sample(QStringLiteral(":/lorvane/warmup/tiny.heif"));
        if (sample.open(QIODevice::ReadOnly)) {
            DecodeHeif(sample.readAll(), {}, qint64(1) << 20);
        }
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        ImageHeader header = SniffHeif(head);
        // Any header that is not Heif counts as no match, so the next handler's sniff is tried.
        if (header.format != ImageFormat::Heif) {
            return std::nullopt;
        }
        return header;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeHeif(request.bytes(), request.maxSize, request.limits.maxBytes);
    }
};

}  // namespace

const FormatHandler& HeifFormatHandler() {
    static const HeifFormat handler;
    return handler;
}

}  // namespace lorvane
