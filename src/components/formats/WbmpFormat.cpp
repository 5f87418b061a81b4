#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// WAP's multi-byte integer: seven bits a byte, most significant first, the high bit set on every
// byte but the last.
void appendMultiByte(QByteArray& out, quint32 value) {
    char bytes[5];
    int count = 0;
    do {
        bytes[count++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.append(char(bytes[--count] | 0x80));
    }
    out.append(bytes[0]);
}

// Type 0 WBMP: a two-byte header, the two sides, then rows of one bit a pixel (1 white), each
// padded to a whole byte. Qt's writer drops the last byte of a side that needs two.
QByteArray encodeWbmp(const QImage& image) {
    const QImage mono = OverWhite(image).convertToFormat(QImage::Format_Mono);
    QByteArray out;
    out.append('\0').append('\0');
    appendMultiByte(out, quint32(mono.width()));
    appendMultiByte(out, quint32(mono.height()));
    const int rowBytes = (mono.width() + 7) / 8;
    const QList<QRgb> table = mono.colorTable();
    const bool oneIsWhite = table.size() < 2 || qGray(table[1]) >= qGray(table[0]);
    for (int y = 0; y < mono.height(); ++y) {
        // Format_Mono keeps the first pixel in the high bit, as WBMP does.
        QByteArray row(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
        if (!oneIsWhite) {
            for (char& byte : row) {
                byte = char(~byte);
            }
        }
        if (const int spare = rowBytes * 8 - mono.width(); spare > 0) {
            row[rowBytes - 1] = char(quint8(row[rowBytes - 1]) & (0xFF << spare));
        }
        out.append(row);
    }
    return out;
}

// Wireless bitmaps: no signature, so known by their name; read by Qt, written by our own writer.
class WbmpFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Wbmp; }
    const char* name() const override { return "WBMP"; }
    QList<QByteArray> qtNames() const override { return {"wbmp"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString& suffix) const override {
        if ((suffix != QLatin1String("wbmp") && suffix != QLatin1String("wbm")) ||
            HeaderBytes(head).u8(0) != 0) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Wbmp, "wbmp", 1, {}};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "wbmp", ImageFormat::Wbmp);
    }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override { return {encodeWbmp(image), {}}; }
};

}  // namespace

const FormatHandler& WbmpFormatHandler() {
    static const WbmpFormat handler;
    return handler;
}

}  // namespace lorvane
