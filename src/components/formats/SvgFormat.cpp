/*
 * Recognises SVG text when it starts with an XML declaration, an svg tag, a byte order mark or an
 * SVG doctype, and also contains an svg element within the first 4096 bytes. Gzip data is claimed
 * only with the svgz suffix. Decoding goes through DecodeWithQt with the sniffed Qt name, or with
 * svg when none was set.
 */
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

bool looksLikeSvg(const QByteArray& head) {
    // trimmed() drops leading whitespace, so a file that begins with blank lines still matches.
    const QByteArray start = head.left(4096).trimmed();
    return (start.startsWith("<?xml") || start.startsWith("<svg") ||
            start.startsWith("\xEF\xBB\xBF") || start.startsWith("<!DOCTYPE svg")) &&
           start.contains("<svg");
}

// Drawn by Qt SVG at its nominal size; compressed (.svgz) ones too.
class SvgFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Svg; }
    const char* name() const override { return "SVG"; }
    QList<QByteArray> qtNames() const override { return {"svg", "svgz"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString& suffix) const override {
        if (looksLikeSvg(head)) {
            return ImageHeader{ImageFormat::Svg, "svg", 32, {}};
        }
        // Gzip's magic says nothing about the content, so compressed files are claimed only when
        // the suffix is svgz.
        if (HeaderBytes(head).startsWith(0, "\x1F\x8B") && suffix == QLatin1String("svgz")) {
            return ImageHeader{ImageFormat::Svg, "svgz", 32, {}};
        }
        return std::nullopt;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        const QByteArray qtFormat =
            request.header.qtFormat.isEmpty() ? QByteArray("svg") : request.header.qtFormat;
        return DecodeWithQt(request, qtFormat, ImageFormat::Svg);
    }
};

}  // namespace

const FormatHandler& SvgFormatHandler() {
    static const SvgFormat handler;
    return handler;
}

}  // namespace lorvane
