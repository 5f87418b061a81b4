/*
 * Recognises TIFF by its byte-order mark, reads bits per pixel and size from the first IFD, and
 * decodes every page with Qt's tiff reader through DecodeWithQt. fallback() returns a member
 * MagickTiffReader that decodes the first page through ImageMagick. That reader never sniffs, and
 * nothing in this file registers it on its own. Encoding uses Qt's tiff writer with compression
 * set to 1.
 */
#include <utility>

#include "components/MagickCodec.h"
#include "components/formats/Exif.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

// Reads the first IFD at the offset stored in bytes 4 to 7. It returns 0 bits and an invalid size
// when that IFD's entry table does not fit in the bytes given.
std::pair<int, QSize> tiffPage(const HeaderBytes& b) {
    const bool little = b.u8(0) == 'I';
    // 'I' means little-endian (II) and anything else big-endian (MM); every read below follows
    // that order.
    auto u16 = [&](qsizetype pos) { return little ? b.le16(pos) : b.be16(pos); };
    auto u32 = [&](qsizetype pos) { return little ? b.le32(pos) : b.be32(pos); };
    const qsizetype ifd = u32(4);
    const int entries = u16(ifd);
    if (!b.has(ifd + 2, qsizetype(entries) * 12)) {
        return {0, {}};
    }
    int bits = 1;
    int samples = 1;
    quint32 width = 0;
    quint32 height = 0;
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        const quint16 tag = u16(entry);
        const quint16 type = u16(entry + 2);
        const quint32 count = u32(entry + 4);
        // A SHORT value occupies the first two bytes of the 4-byte field, so it is read as 16
        // bits; other types are read as 32.
        const quint32 value = type == 3 ? u16(entry + 8) : u32(entry + 8);  // SHORT or LONG
        if (tag == 256) {
            width = value;
        } else if (tag == 257) {
            height = value;
        } else if (tag == 258) {  // BitsPerSample, one per sample; more than two live elsewhere
            // With one or two samples, the values fit in the entry itself and the first one is
            // taken. With more, the field holds an offset and the first value there is read, e.g.
            // an RGB entry pointing to offset 200 reads the depth from byte 200.
            bits = count <= 2 ? u16(entry + 8) : u16(u32(entry + 8));
        } else if (tag == 277) {  // SamplesPerPixel
            samples = u16(entry + 8);
        }
    }
    // Bits per pixel are the per-sample depth times the sample count, e.g. 8 x 3 = 24. When those
    // tags are absent, the defaults of 1 and 1 give 1 bit.
    return {bits * samples, DeclaredSize(width, height)};
}

// libtiff through ImageMagick, which takes what Qt's plugin refuses (tiles that carry more bytes
// than their size needs); the first page, in the sandboxed helper.
class MagickTiffReader final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Tiff; }
    const char* name() const override { return "TIFF (ImageMagick)"; }
    bool risky() const override { return true; }

    void warmUp() const override {
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeWithMagick(EncodeWithQt(tiny, "tiff").bytes, {"TIFF"});
    }

    std::optional<ImageHeader> sniff(const QByteArray&, const QString&) const override {
        return std::nullopt;
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithMagick(request.bytes(), {"TIFF"});
    }
};

// Every page, through Qt's TIFF plugin (libtiff), the files it refuses through ImageMagick;
// written by Qt with LZW.
class TiffFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Tiff; }
    const char* name() const override { return "TIFF"; }
    QList<QByteArray> qtNames() const override { return {"tiff", "tif"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "II*\0") && !b.startsWith(0, "MM\0*")) {
            return std::nullopt;
        }
        const auto [bits, size] = tiffPage(b);
        return ImageHeader{ImageFormat::Tiff, "tiff", bits, size, TiffTransformation(head)};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        return DecodeWithQt(request, "tiff", ImageFormat::Tiff);
    }

    const FormatHandler* fallback() const override { return &m_magickReader; }

    bool canEncode() const override { return true; }
    EncodedImage encode(const QImage& image) const override {
        return EncodeWithQt(image, "tiff", [](QImageWriter& writer) { writer.setCompression(1); });
    }

private:
    MagickTiffReader m_magickReader;
};

}  // namespace

const FormatHandler& TiffFormatHandler() {
    static const TiffFormat handler;
    return handler;
}

}  // namespace lorvane
