#include <algorithm>

#include "components/MagickCodec.h"
#include "components/MetafileWriter.h"
#include "components/formats/DecodeSupport.h"
#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Metafiles have no pixels of their own; Windows shows them at its logical 96 DPI, and the
// placeable header's units per inch map onto that.
constexpr double kMetafileDpi = 96.0;

const MagickRead kRead{"WMF", true, kMetafileDpi, true};

constexpr quint16 kCreateFontIndirect = 0x02FB;
constexpr qsizetype kRecordHeader = 6;  // size in 16-bit words (32 bits), then the function
constexpr qsizetype kFaceAt = kRecordHeader + 18;  // after LOGFONT's fixed fields
constexpr qsizetype kFaceBytes = 32;

// Where a metafile's records begin: after the placeable header, if any, and the metafile
// header; -1 when those do not fit.
qsizetype firstRecord(const HeaderBytes& b) {
    const qsizetype header = b.startsWith(0, "\xD7\xCD\xC6\x9A") ? 22 : 0;
    const qsizetype words = b.le16(header + 2);
    if (!b.has(header, 18) || words < 9) {
        return -1;
    }
    return header + 2 * words;
}

// The same metafile with every font it creates asking for `family` instead; empty when it
// creates none. Each record's length is checked against the file.
QByteArray withFontFamily(const QByteArray& wmf, const QByteArray& family) {
    const HeaderBytes b(wmf);
    QByteArray out = wmf;
    int replaced = 0;
    for (qsizetype pos = firstRecord(b); pos >= 0 && b.has(pos, kRecordHeader);) {
        const qsizetype size = qsizetype(b.le32(pos)) * 2;
        const quint16 function = b.le16(pos + 4);
        if (function == 0 || size < kRecordHeader || !b.has(pos, size)) {
            break;
        }
        if (function == kCreateFontIndirect && size > kFaceAt + 1) {
            const qsizetype room = std::min(kFaceBytes, size - kFaceAt);
            QByteArray face = family.left(room - 1);
            face.append(QByteArray(room - face.size(), '\0'));
            out.replace(pos + kFaceAt, room, face);
            ++replaced;
        }
        pos += size;
    }
    return replaced > 0 ? out : QByteArray();
}

// A small placeable metafile that draws a word: what warms up ImageMagick's text drawing.
QByteArray textMetafile() {
    QByteArray records;
    quint32 largest = 0;  // in words, as the header states it
    auto u16 = [](QByteArray& out, quint32 value) {
        out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    };
    auto record = [&](quint16 function, const QByteArray& parameters) {
        const quint32 words = quint32(3 + (parameters.size() + 1) / 2);
        largest = std::max(largest, words);
        u16(records, words & 0xFFFF);
        u16(records, words >> 16);
        u16(records, function);
        records.append(parameters);
        if (parameters.size() % 2 != 0) {
            records.append('\0');
        }
    };
    QByteArray font(18, '\0');
    font[0] = char(-12);  // height: 12 units, as a character height
    font[1] = char(0xFF);
    font.append(QByteArray("Times").leftJustified(kFaceBytes, '\0'));
    record(kCreateFontIndirect, font);
    record(0x012D, QByteArray(2, '\0'));                    // select object 0
    record(0x0521, QByteArray("\x02\0Ag\x0C\0\x02\0", 8));  // text "Ag" at (2, 12)
    record(0x0000, {});

    QByteArray out("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x20\0\x10\0\x60\0\0\0\0\0", 20);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i) {
        checksum ^= quint16(quint8(out[2 * i]) | (quint8(out[2 * i + 1]) << 8));
    }
    u16(out, checksum);
    const quint32 total = quint32((18 + records.size()) / 2);
    u16(out, 1);       // a metafile in memory
    u16(out, 9);       // header words
    u16(out, 0x0300);  // version
    u16(out, total & 0xFFFF);
    u16(out, total >> 16);
    u16(out, 1);  // objects
    u16(out, largest & 0xFFFF);
    u16(out, largest >> 16);
    u16(out, 0);  // no parameters
    out.append(records);
    return out;
}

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

    // Text, and a bitmap (which ImageMagick reads with its BMP coder, another module).
    void warmUp() const override {
        MagickInstalledFontFamily();
        DecodeWithMagick(textMetafile(), kRead);
        QImage tiny(2, 2, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        DecodeWithMagick(EncodeWmf(tiny), kRead);
    }

    QStringList readableFolders() const override {
        QStringList folders = InstalledFontFolders();
        for (const QString& folder : MagickFontFolders()) {
            if (!folders.contains(folder)) {
                folders.append(folder);
            }
        }
        return folders;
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
        const QByteArray data = request.bytes();
        DecodedImage result = DecodeWithMagick(data, kRead);
        // Text in a font ImageMagick cannot draw (its font file missing) fails the whole file:
        // drawn once more with an installed font instead.
        if (!result.ok() && !result.reason.contains(QLatin1String("too large"))) {
            const QByteArray family = MagickInstalledFontFamily();
            const QByteArray substituted =
                family.isEmpty() ? QByteArray() : withFontFamily(data, family);
            if (!substituted.isEmpty()) {
                DecodedImage again = DecodeWithMagick(substituted, kRead);
                if (again.ok()) {
                    return again;
                }
            }
        }
        return result;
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
