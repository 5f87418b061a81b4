/*
 * Handles AVIF by passing sniffing and decoding to the HEIF decoder. It keeps only files the HEIF
 * sniffer reports as AVIF and declares the format risky, so decodes run in the sandboxed helper. A
 * warm-up decode loads the decoding code before the helper locks down.
 */
#include <QFile>

#include "components/HeifDecoder.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

namespace {

// AVIF: AV1 still images in the HEIF container, read by libheif with dav1d (HeifDecoder.h), in
// the sandboxed helper. Not written.
class AvifFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Avif; }
    const char* name() const override { return "AVIF"; }
    QList<QByteArray> qtNames() const override { return {"avif"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }
    bool checksItsOwnSize() const override { return true; }
    void warmUp() const override {
        QFile sample(QStringLiteral(":/lorvane/warmup/tiny.avif"));
        if (sample.open(QIODevice::ReadOnly)) {
            // Decodes a bundled sample with a 1 MiB budget and drops the result; a missing sample
            // is skipped quietly.
            DecodeHeif(sample.readAll(), {}, qint64(1) << 20);
        }
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        ImageHeader header = SniffHeif(head);
        // Any other format SniffHeif reports is refused here.
        if (header.format != ImageFormat::Avif) {
            return std::nullopt;
        }
        return header;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        // The maxSize is passed on so the decoder can reduce the image itself.
        return DecodeHeif(request.bytes(), request.maxSize, request.limits.maxBytes);
    }
};

}  // namespace

const FormatHandler& AvifFormatHandler() {
    // Built once on first call; C++ makes that first construction thread-safe.
    static const AvifFormat handler;
    return handler;
}

}  // namespace lorvane
