/*
 * Registers the JPEG XL handler: sniffing hands the head bytes to SniffJxl and keeps the result
 * only when it reports Jxl. Decoding passes the whole byte array to DecodeJxl with the request's
 * maxSize and memory limit. The handler is a function-local static, so every caller of
 * JxlFormatHandler shares one instance.
 */
#include <QFile>

#include "components/JxlDecoder.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

namespace {

// JPEG XL, a bare codestream or in its container: libjxl (JxlDecoder.h), in the sandboxed
// helper. Not written.
class JxlFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Jxl; }
    const char* name() const override { return "JXL"; }
    QList<QByteArray> qtNames() const override { return {"jxl"}; }
    bool offeredToQt() const override { return true; }
    bool risky() const override { return true; }
    bool checksItsOwnSize() const override { return true; }
    // Decodes a bundled sample once, with no size request and a 1 MiB (2^20 bytes) limit. The
    // result is discarded, and a resource that fails to open is skipped.
    void warmUp() const override {
        QFile sample(QStringLiteral(":/lorvane/warmup/tiny.jxl"));
        if (sample.open(QIODevice::ReadOnly)) {
            DecodeJxl(sample.readAll(), {}, qint64(1) << 20);
        }
    }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        ImageHeader header = SniffJxl(head);
        if (header.format != ImageFormat::Jxl) {
            return std::nullopt;
        }
        return header;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeJxl(request.bytes(), request.maxSize, request.limits.maxBytes);
    }
};

}  // namespace

const FormatHandler& JxlFormatHandler() {
    static const JxlFormat handler;
    return handler;
}

}  // namespace lorvane
