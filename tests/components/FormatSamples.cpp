/*
 * Writes test pictures byte by byte as PSD, PCX, PNG and bitmap icons, BMP with masks, tiled TIFF,
 * tiled GIF and colour-mapped TGA, and builds small EMF and WMF drawings. Other helpers reduce a
 * picture to the colours a format keeps and measure how far a decoding strays. Each writer first
 * turns the picture into 32-bit colour and gathers any palette in first-seen order. It then writes
 * a header and the pixel data through the shared big- and little-endian appenders, and PSD and PCX
 * also use the run-length packers. writeWithMagick and runTool hand the work to ImageMagick and to
 * outside programs.
 */
#include "FormatSamples.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace formatsamples {

namespace {

// High byte first: 0x1234 becomes 12 34, and be32 sends the high half through here first.
void be16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8)).append(char(v & 0xFF));
}
void be32(QByteArray& out, quint32 v) {
    be16(out, quint16(v >> 16));
    be16(out, quint16(v & 0xFFFF));
}
// Low byte first: 0x1234 becomes 34 12, and le32 writes the low half first, so 0x11223344 becomes
// 44 33 22 11.
void le16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void le32(QByteArray& out, quint32 v) {
    le16(out, quint16(v & 0xFFFF));
    le16(out, quint16(v >> 16));
}

// PackBits: runs of three or more equal bytes as repeats, the rest as literals.
QByteArray packBits(const QByteArray& row) {
    QByteArray out;
    qsizetype i = 0;
    while (i < row.size()) {
        qsizetype run = 1;
        // Counts the equal bytes from i, capped at 128, the longest run one header byte can state.
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) {
            ++run;
        }
        if (run >= 3) {
            // The header 1 - run is negative: a run of 3 gives -2 and a run of 128 gives -127. The
            // next byte is then repeated 1 - header times.
            out.append(char(1 - run)).append(row[i]);
            i += run;
            continue;
        }
        qsizetype start = i;
        qsizetype length = 0;
        // Gathers a literal stretch of up to 128 bytes and stops just before three equal bytes so
        // they go out as a repeat: for AABAAA the literal is A A B and a repeat of three A
        // follows.
        while (i < row.size() && length < 128) {
            if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) {
                break;
            }
            ++i;
            ++length;
        }
        // The literal header is length - 1, from 0 to 127, and the bytes follow as they stand.
        out.append(char(length - 1)).append(row.mid(start, length));
    }
    return out;
}

// A byte with its top two bits set is a count in its low six bits, so runs stop at 63. A lone byte
// of 0xC0 or more has to be written as a run of one.
QByteArray pcxRle(const QByteArray& line) {
    QByteArray out;
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) {
            ++run;
        }
        const auto value = quint8(line[i]);
        if (run > 1 || value >= 0xC0) {
            // Four bytes of 0x05 become C4 05, and a single 0xD0 becomes C1 D0.
            out.append(char(0xC0 | run)).append(char(value));
        } else {
            out.append(char(value));
        }
        i += run;
    }
    return out;
}

// The fixed 16-colour palette: toPalette maps onto it, pcx writes it into every header and looks
// 4-bit indices up in it.
const QRgb kEga[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                       0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                       0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

}  // namespace

// Reduces a picture to the colours a 2- or 16-colour file holds, by threshold and without error
// diffusion. The result is RGB32, so it can be compared with a decoded file. Any other count
// returns the picture unchanged but in RGB32.
QImage toPalette(const QImage& picture, int colours) {
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    if (colours == 2) {
        return result.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
            .convertToFormat(QImage::Format_RGB32);
    }
    if (colours == 16) {
        QList<QRgb> table(std::begin(kEga), std::end(kEga));
        return result.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither)
            .convertToFormat(QImage::Format_RGB32);
    }
    return result;
}

// Builds a flat PSD: header, colour mode data, image resources, an empty layer section, then
// planar pixel data, either raw or PackBits. A transparentIndex below 0 writes no resources.
QByteArray psd(const QImage& picture, PsdMode mode, int depth, bool rle, int transparentIndex) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    // Grey and Indexed have one channel, Rgb has three and Cmyk four, the fourth always 255.
    const int channels = mode == PsdMode::Rgb ? 3 : mode == PsdMode::Cmyk ? 4 : 1;
    QList<QRgb> palette;
    // The header is the signature, a 1, six zero bytes, then channels, height, width, depth and
    // mode, all big-endian.
    QByteArray out("8BPS");
    be16(out, 1);
    out.append(6, '\0');
    be16(out, quint16(channels));
    be32(out, quint32(height));
    be32(out, quint32(width));
    be16(out, quint16(depth));
    be16(out, quint16(mode));
    // Collects up to 256 distinct colours in first-seen order; sample() later turns each pixel
    // into its place in this list.
    if (mode == PsdMode::Indexed) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!palette.contains(rgb.pixel(x, y)) && palette.size() < 256) {
                    palette.append(rgb.pixel(x, y));
                }
            }
        }
        // The 768-byte table is planar: all reds, then all greens, then all blues, so colour i
        // sits at i, 256 + i and 512 + i. Unused slots stay zero.
        QByteArray table(768, '\0');
        for (int i = 0; i < palette.size(); ++i) {
            table[i] = char(qRed(palette[i]));
            table[256 + i] = char(qGreen(palette[i]));
            table[512 + i] = char(qBlue(palette[i]));
        }
        be32(out, 768);
        out.append(table);
    } else {
        // Outside Indexed mode the colour mode data has length 0.
        be32(out, 0);
    }
    if (transparentIndex >= 0) {
        // Image resources: an unrelated one first (with a name, padded), then the transparency
        // index (resource 1047).
        QByteArray resources("8BIM");
        // Each resource is the signature, a 16-bit id, a Pascal name padded to even length, a
        // 32-bit size and data padded to even. A reader reaches 1047 only by stepping over both
        // paddings of the first resource.
        be16(resources, 1005);
        resources.append(char(3)).append("abc");  // a name of odd length and its count: even
        be32(resources, 3);
        resources.append("xyz").append('\0');  // data padded to an even length
        resources.append("8BIM");
        be16(resources, 1047);
        resources.append('\0').append('\0');  // no name
        be32(resources, 2);
        be16(resources, quint16(transparentIndex));
        be32(out, quint32(resources.size()));
        out.append(resources);
    } else {
        be32(out, 0);  // image resources
    }
    be32(out, 0);  // layers and masks
    // Compression field: 0 for raw, 1 for PackBits.
    be16(out, rle ? 1 : 0);

    // Gives the stored value of one channel for a pixel; in Indexed mode that value is the pixel's
    // place in the palette.
    auto sample = [&](int channel, QRgb c) -> int {
        switch (mode) {
            case PsdMode::Grey:
                return qGray(c);
            case PsdMode::Indexed:
                return int(palette.indexOf(c));
            case PsdMode::Rgb:
                return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
            case PsdMode::Cmyk:
                // Stored as 255 minus the ink; no black ink.
                return channel == 0   ? qRed(c)
                       : channel == 1 ? qGreen(c)
                       : channel == 2 ? qBlue(c)
                                      : 255;
        }
        return 0;
    };
    // Rows go channel by channel, each channel's rows top to bottom, the planar order PSD data is
    // stored in.
    QList<QByteArray> rows;
    for (int channel = 0; channel < channels; ++channel) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            for (int x = 0; x < width; ++x) {
                const int v = sample(channel, rgb.pixel(x, y));
                if (depth == 16) {
                    // Multiplying by 257 spreads 0..255 over 0..65535: 255 becomes 65535 and 128
                    // becomes 32896.
                    be16(row, quint16(v * 257));
                } else {
                    row.append(char(v));
                }
            }
            rows.append(row);
        }
    }
    if (!rle) {
        for (const QByteArray& row : rows) {
            out.append(row);
        }
        return out;
    }
    // With RLE, a big-endian 16-bit packed length for each row comes first, in the same
    // channel-major order, and then all the packed rows.
    QList<QByteArray> packed;
    for (const QByteArray& row : rows) {
        packed.append(packBits(row));
        be16(out, quint16(packed.last().size()));
    }
    for (const QByteArray& row : packed) {
        out.append(row);
    }
    return out;
}

// Writes a PCX of 1, 4, 8 or 24 bits: a 128-byte header, then each line's planes run-length coded
// together, and for 8 bits a 256-colour palette at the end.
QByteArray pcx(const QImage& picture, int bits, int version) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    // 24 bits use three 8-bit planes and 4 bits four 1-bit planes; 1 and 8 bits use a single
    // plane.
    const int planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;
    const int bitsPerPlane = (bits == 8 || bits == 24) ? 8 : 1;
    int bytesPerLine = (width * bitsPerPlane + 7) / 8;
    // Line lengths are kept even: width 5 at one bit gives (5 + 7) / 8 = 1 byte, rounded up to 2,
    // and width 5 at 8 bits gives 6.
    bytesPerLine += bytesPerLine % 2;
    QByteArray out;
    out.append(char(0x0A)).append(char(version)).append(char(1)).append(char(bitsPerPlane));
    le16(out, 0);
    le16(out, 0);
    // The window's corners are inclusive, so a width of 100 is stored as 99.
    le16(out, quint16(width - 1));
    le16(out, quint16(height - 1));
    le16(out, 72);
    le16(out, 72);
    // The 16-entry header palette fills bytes 16 to 63.
    for (QRgb c : kEga) {
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (bits == 1) {
        // For one bit, entry 1 turns white so that the set bits written below show as white.
        out[16 + 3] = char(0xFF);  // entry 1 white
        out[16 + 4] = char(0xFF);
        out[16 + 5] = char(0xFF);
    }
    out.append('\0');
    out.append(char(planes));
    le16(out, quint16(bytesPerLine));
    le16(out, 1);
    // Zero-fills the 70 bytes written so far up to the 128-byte header.
    out.append(128 - out.size(), '\0');

    QList<QRgb> palette;
    // For 8 bits, Qt's Indexed8 conversion picks both the indices and the palette written at the
    // end.
    const QImage indexed =
        bits == 8 ? rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither) : QImage();
    if (bits == 8) {
        palette = indexed.colorTable();
    }
    // Pixels are read from the 2- or 16-colour reduction for 1 and 4 bits and from the plain
    // picture otherwise; for 8 bits only `indexed` is read.
    const QImage shown = bits == 1 ? toPalette(rgb, 2) : bits == 4 ? toPalette(rgb, 16) : rgb;
    for (int y = 0; y < height; ++y) {
        QByteArray line;
        for (int plane = 0; plane < planes; ++plane) {
            QByteArray bytes(bytesPerLine, '\0');
            for (int x = 0; x < width; ++x) {
                const QRgb c = shown.pixel(x, y);
                if (bits == 24) {
                    bytes[x] = char(plane == 0 ? qRed(c) : plane == 1 ? qGreen(c) : qBlue(c));
                } else if (bits == 8) {
                    bytes[x] = char(indexed.pixelIndex(x, y));
                } else {
                    // At 1 bit, a red value above 127 gives index 1. At 4 bits the index is the
                    // pixel's place in the 16-colour table, which toPalette made it one of; OR-ing
                    // in full alpha makes it match the table's entries.
                    const int index =
                        bits == 1
                            ? (qRed(c) > 127 ? 1 : 0)
                            : int(std::find(std::begin(kEga), std::end(kEga), c | 0xFF000000) -
                                  std::begin(kEga));
                    // Plane p carries bit p of the index, stored at bit 7 - x % 8 of byte x / 8:
                    // index 5 sets the pixel in planes 0 and 2.
                    if ((index >> plane) & 1) {
                        bytes[x / 8] = char(quint8(bytes[x / 8]) | (0x80 >> (x % 8)));
                    }
                }
            }
            line.append(bytes);
        }
        // Each line is encoded whole; runs may not cross it.
        out.append(pcxRle(line));
    }
    // For 8 bits, a 0x0C byte is followed by 256 RGB triples. Each colour's three bytes sit
    // together, unlike in the planar PSD table.
    if (bits == 8) {
        out.append(char(0x0C));
        QByteArray table(768, '\0');
        for (int i = 0; i < palette.size(); ++i) {
            table[3 * i] = char(qRed(palette[i]));
            table[3 * i + 1] = char(qGreen(palette[i]));
            table[3 * i + 2] = char(qBlue(palette[i]));
        }
        out.append(table);
    }
    return out;
}

// An icon file whose images are whole PNG files: a 6-byte header, one 16-byte entry per image,
// then the PNG data in the same order.
QByteArray pngIcon(const QList<QImage>& entries) {
    QList<QByteArray> pngs;
    for (const QImage& image : entries) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        pngs.append(buffer.data());
    }
    QByteArray out;
    le16(out, 0);
    le16(out, 1);
    le16(out, quint16(entries.size()));
    // The first image follows the directory: with two entries it starts at 6 + 32 = 38, and the
    // second starts at 38 plus the first one's size.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        // Sizes of 256 and over are stored as 0.
        out.append(char(entries[i].width() >= 256 ? 0 : entries[i].width()));
        out.append(char(entries[i].height() >= 256 ? 0 : entries[i].height()));
        out.append('\0').append('\0');
        le16(out, 1);
        le16(out, 32);
        le32(out, quint32(pngs[i].size()));
        le32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs) {
        out.append(png);
    }
    return out;
}

// Writes the picture through ImageMagick with the given format, compression, depth and type. It
// returns false, with no message, if ImageMagick throws.
bool writeWithMagick(const QString& path, const QImage& picture, const char* magick,
                     MagickCore::CompressionType compression, int depth,
                     MagickCore::ImageType type) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    try {
        // RGB32 rows are exactly 4 × width bytes, so the buffer is read as one unpadded block of
        // 4-byte pixels.
        Magick::Image image(size_t(rgb.width()), size_t(rgb.height()), "BGRP", Magick::CharPixel,
                            rgb.constBits());
        image.type(type);
        image.depth(size_t(depth));
        image.compressType(compression);
        image.magick(magick);
        image.write(path.toStdString());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Gives the largest difference of any channel between two pictures, from 0 to 255, or 256 when the
// sizes differ, a value no pixel pair reaches.
int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            // Alpha is always compared: two transparent pixels of different colours count 0, but
            // alpha 0 against alpha 255 counts 255 from alpha alone.
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            // A pixel nobody sees has no colour to compare.
            if (qAlpha(p) != 0 || qAlpha(q) != 0) {
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        }
    }
    return worst;
}

// On success, returns the trimmed standard output and sets *ok to true. Otherwise *ok stays false
// and the text is the install hint when findExecutable cannot find the program, or its standard
// error after a non-zero exit or 30 seconds without finishing.
QString runTool(const QString& program, const QStringList& arguments, bool* ok) {
    *ok = false;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return program + QStringLiteral(" is not installed (setup.sh installs it)");
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QString::fromLocal8Bit(process.readAllStandardError());
    }
    *ok = true;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// A small EMF that fills a rectangle the size of the whole picture with `colour` through a clip
// path set to `clip`, so a reader that honours the clip paints only clip's pixels.
QByteArray emfClipped(QSize size, QRect clip, QRgb colour) {
    QByteArray records;
    // Each record is its type, its total size in bytes (8 plus the parameters), then the
    // parameters.
    auto record = [&records](quint32 type, const QByteArray& parameters) {
        le32(records, type);
        le32(records, quint32(8 + parameters.size()));
        records.append(parameters);
    };
    auto ints = [](std::initializer_list<qint32> values) {
        QByteArray out;
        for (qint32 v : values) {
            le32(out, quint32(v));
        }
        return out;
    };
    // EMF colours keep red in the low byte: qRgb(0xFF, 0x33, 0x66) is stored as 0x6633FF.
    const qint32 bgr = qint32(qRed(colour) | (qGreen(colour) << 8) | (qBlue(colour) << 16));
    record(39, ints({1, 0, bgr, 0}));             // EMR_CREATEBRUSHINDIRECT: object 1, solid
    record(37, ints({1}));                        // EMR_SELECTOBJECT
    record(37, ints({qint32(0x80000008)}));       // the stock null pen
    record(59, {});                               // EMR_BEGINPATH
    // QRect's right and bottom are inclusive, so the path runs to right() + 1: a 20 by 20 clip at
    // 10,10 spans 10 to 30.
    record(27, ints({clip.left(), clip.top()}));  // EMR_MOVETOEX
    record(54, ints({clip.right() + 1, clip.top()}));
    record(54, ints({clip.right() + 1, clip.bottom() + 1}));
    record(54, ints({clip.left(), clip.bottom() + 1}));
    record(61, {});                                         // EMR_CLOSEFIGURE
    record(60, {});                                         // EMR_ENDPATH
    record(67, ints({5}));                                  // EMR_SELECTCLIPPATH, RGN_COPY
    record(43, ints({0, 0, size.width(), size.height()}));  // EMR_RECTANGLE
    // The end record is built on its own so the header, made last, can count its 20 bytes in the
    // file size.
    QByteArray end;
    le32(end, 14);  // EMR_EOF
    le32(end, 20);
    le32(end, 0);
    le32(end, 16);
    le32(end, 20);

    // The header comes after the records because it holds their total size and count: 108 +
    // records + 20 bytes, and 14 records counting the header and the end.
    QByteArray out;
    le32(out, 1);  // EMR_HEADER
    le32(out, 108);
    for (qint32 v : {0, 0, size.width() - 1, size.height() - 1}) {
        le32(out, quint32(v));  // bounds, inclusive pixels
    }
    for (qint32 v :
         {0, 0, qRound(size.width() * 2540.0 / 96) - 1, qRound(size.height() * 2540.0 / 96) - 1}) {
        le32(out, quint32(v));  // frame, inclusive hundredths of a millimetre
    }
    le32(out, 0x464D4520);
    le32(out, 0x10000);
    le32(out, quint32(108 + records.size() + end.size()));
    le32(out, 14);  // records
    le16(out, 2);   // handles
    le16(out, 0);
    for (quint32 v : {0u, 0u, 0u, 960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u}) {
        le32(out, v);
    }
    return out + records + end;
}

// A placeable WMF that draws a red rectangle and then `text` in the font named by `face`.
QByteArray wmfText(const QByteArray& face, const QByteArray& text) {
    QByteArray records;
    quint32 largest = 0;
    auto record = [&](quint16 function, const QByteArray& parameters) {
        // Record sizes are in 16-bit words: 3 for the size and function plus the parameters
        // rounded up, so 5 parameter bytes give 3 + 3 = 6.
        const auto words = quint32(3 + (parameters.size() + 1) / 2);
        // The largest size goes into the header's maximum-record field.
        largest = std::max(largest, words);
        le32(records, words);
        le16(records, function);
        records.append(parameters);
        if (parameters.size() % 2 != 0) {
            records.append('\0');
        }
    };
    auto shorts = [](std::initializer_list<qint16> values) {
        QByteArray out;
        for (qint16 v : values) {
            le16(out, quint16(v));
        }
        return out;
    };
    record(0x02FC, shorts({0, 0x00FF, 0, 0}));  // CREATEBRUSHINDIRECT: solid red, object 0
    record(0x012D, shorts({0}));                // SELECTOBJECT
    record(0x041B, shorts({60, 60, 10, 10}));   // RECTANGLE bottom, right, top, left
    // The font is height -24, three zero fields and weight 400, then 8 zero bytes, then the face
    // cut to 31 bytes and NUL-padded to 32, so the name always ends in a NUL.
    QByteArray font = shorts({-24, 0, 0, 0, 400}) + QByteArray(8, '\0');
    font.append(face.left(31).leftJustified(32, '\0'));
    record(0x02FB, font);         // CREATEFONTINDIRECT: object 1
    record(0x012D, shorts({1}));  // SELECTOBJECT
    // TEXTOUT takes the length, the bytes padded to an even count, then y and x.
    QByteArray textOut = shorts({qint16(text.size())}) + text;
    if (text.size() % 2 != 0) {
        textOut.append('\0');
    }
    record(0x0521, textOut + shorts({70, 80}));  // TEXTOUT at (80, 70)
    // A record with function 0 ends the records.
    record(0x0000, {});

    QByteArray out;
    // The placeable header holds a fixed key, a zero handle, bounds from 0,0 to 200,100, 96 units
    // per inch and 4 reserved bytes.
    le32(out, 0x9AC6CDD7);
    for (quint16 v : {0, 0, 0, 200, 100, 96}) {
        le16(out, v);
    }
    le32(out, 0);
    quint16 checksum = 0;
    // The checksum XORs the 10 little-endian words just written, the first 20 bytes.
    for (int i = 0; i < 10; ++i) {
        checksum ^= quint16(quint8(out[2 * i]) | (quint8(out[2 * i + 1]) << 8));
    }
    le16(out, checksum);
    // The standard header gives type 1, a 9-word header, the version, then the size in words of
    // itself plus the records (the 22-byte placeable header is not counted), 2 objects, the
    // largest record and 0 parameters.
    le16(out, 1);
    le16(out, 9);
    le16(out, 0x0300);
    le32(out, quint32((18 + records.size()) / 2));
    le16(out, 2);  // objects
    le32(out, largest);
    le16(out, 0);
    return out + records;
}

// Rounds a picture through 16-bit 5-6-5 colour and back, leaving only colours that a 16-bit
// bmpWithMasks file can hold.
QImage toRgb565(const QImage& picture) {
    return picture.convertToFormat(QImage::Format_RGB16).convertToFormat(QImage::Format_RGB32);
}

// A BMP whose channels are given by bit masks, either 16-bit 5-6-5 or 32-bit with alpha, with an
// info header `headerSize` bytes long.
QByteArray bmpWithMasks(const QImage& picture, int headerSize, int bits) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    // Rows are padded to 4 bytes: width 3 at 16 bits gives (48 + 31) / 32 × 4 = 8 bytes, 6 of
    // pixels and 2 of padding.
    const int stride = (width * bits + 31) / 32 * 4;
    QByteArray pixels;
    // Rows are written bottom-up, which the positive height in the header signals.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < width; ++x) {
            const QRgb c = argb.pixel(x, y);
            if (bits == 16) {
                // Keeps the top 5 bits of red, 6 of green and 5 of blue, so white packs to 0xFFFF.
                le16(row,
                     quint16(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3)));
            } else {
                le32(row, c);  // ARGB in a 32-bit word: masks FF0000, FF00, FF, FF000000
            }
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        pixels.append(row);
    }
    QByteArray info;
    le32(info, quint32(headerSize));
    le32(info, quint32(width));
    le32(info, quint32(height));
    le16(info, 1);
    le16(info, quint16(bits));
    le32(info, 3);  // BI_BITFIELDS
    le32(info, quint32(pixels.size()));
    le32(info, 2835);
    le32(info, 2835);
    le32(info, 0);
    le32(info, 0);
    // The masks fill bytes 40 to 55 of the info header.
    if (bits == 16) {
        le32(info, 0xF800);
        le32(info, 0x07E0);
        le32(info, 0x001F);
        le32(info, 0);
    } else {
        le32(info, 0xFF0000);
        le32(info, 0xFF00);
        le32(info, 0xFF);
        le32(info, 0xFF000000);
    }
    // Keeps the first headerSize bytes: 40 drops the masks from the header, 52 keeps the three
    // colour masks and 56 keeps all four.
    info.truncate(headerSize);
    // The file header is 14 bytes: signature, total size, a zero and the pixels' offset just after
    // the info header.
    QByteArray out("BM");
    le32(out, quint32(14 + info.size() + pixels.size()));
    le32(out, 0);
    le32(out, quint32(14 + info.size()));
    return out + info + pixels;
}

// A little-endian RGB TIFF in tile × tile tiles. Each tile's data ends with `extra` bytes of 0xAB,
// which are counted in its byte count, so the counts exceed what the pixels need.
QByteArray tiffPaddedTiles(const QImage& picture, int tile, int extra) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // Tiles cover the picture rounded up: 100 wide with tiles of 64 gives 2 across, the second
    // holding 36 pixels and 28 of black.
    const int across = (rgb.width() + tile - 1) / tile;
    const int down = (rgb.height() + tile - 1) / tile;
    QList<QByteArray> tiles;
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            QByteArray data;
            for (int y = 0; y < tile; ++y) {
                for (int x = 0; x < tile; ++x) {
                    const QPoint at(tx * tile + x, ty * tile + y);
                    const QRgb c = rgb.rect().contains(at) ? rgb.pixel(at) : qRgb(0, 0, 0);
                    data.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
                }
            }
            data.append(QByteArray(extra, char(0xAB)));
            tiles.append(data);
        }
    }
    // The layout is the 8-byte header, three bits-per-sample values, the offset and count arrays,
    // the tiles, and the directory last; its place is patched into bytes 4 to 7.
    QByteArray out("II*\0", 4);
    le32(out, 0);  // the directory's place, filled in below
    const auto bitsAt = quint32(out.size());
    le16(out, 8);
    le16(out, 8);
    le16(out, 8);
    const auto offsetsAt = quint32(out.size());
    out.append(QByteArray(4 * tiles.size(), '\0'));
    const auto countsAt = quint32(out.size());
    out.append(QByteArray(4 * tiles.size(), '\0'));
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        // Each tile's offset and size go into the arrays reserved above before the tile is
        // appended.
        qToLittleEndian(quint32(out.size()), out.data() + offsetsAt + 4 * i);
        qToLittleEndian(quint32(tiles[i].size()), out.data() + countsAt + 4 * i);
        out.append(tiles[i]);
    }
    qToLittleEndian(quint32(out.size()), out.data() + 4);
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    // The bits-per-sample, offsets and counts entries point at the arrays written earlier; the
    // others hold their value in place.
    const auto n = quint32(tiles.size());
    const Entry entries[] = {{256, 3, 1, quint32(rgb.width())},
                             {257, 3, 1, quint32(rgb.height())},
                             {258, 3, 3, bitsAt},
                             {259, 3, 1, 1},
                             {262, 3, 1, 2},
                             {277, 3, 1, 3},
                             {284, 3, 1, 1},
                             {322, 3, 1, quint32(tile)},
                             {323, 3, 1, quint32(tile)},
                             {324, 4, n, offsetsAt},
                             {325, 4, n, countsAt}};
    le16(out, quint16(std::size(entries)));
    for (const Entry& e : entries) {
        le16(out, e.tag);
        le16(out, e.type);
        le32(out, e.count);
        le32(out, e.value);  // a single SHORT sits in the first two bytes, little endian
    }
    // A zero next-directory offset leaves one directory in the file.
    le32(out, 0);
    return out;
}

// A GIF89a whose picture is split into images of `tile` size. Each image has its own 256-entry
// local table, so its palette counts the colours of that tile only.
QByteArray gifTiles(const QImage& picture, QSize tile) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out("GIF89a");
    le16(out, quint16(rgb.width()));
    le16(out, quint16(rgb.height()));
    out.append(char(0)).append(char(0)).append(char(0));  // no global colour table
    for (int top = 0; top < rgb.height(); top += tile.height()) {
        for (int left = 0; left < rgb.width(); left += tile.width()) {
            // Edge tiles are cut to the picture: 100 wide with tiles 64 wide gives a second tile
            // 36 wide at x = 64.
            const QRect rect = QRect(QPoint(left, top), tile).intersected(rgb.rect());
            QList<QRgb> palette;
            QByteArray indices;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QRgb c = rgb.pixel(x, y) | 0xFF000000u;
                    if (!palette.contains(c)) {
                        palette.append(c);
                    }
                    indices.append(char(palette.indexOf(c)));
                }
            }
            out.append(QByteArray::fromHex("21f9040400000000"));  // graphic control: keep, no delay
            out.append(char(0x2C));
            le16(out, quint16(rect.left()));
            le16(out, quint16(rect.top()));
            le16(out, quint16(rect.width()));
            le16(out, quint16(rect.height()));
            out.append(char(0x87));  // a local table of 256 entries
            for (int i = 0; i < 256; ++i) {
                // Unused table entries are written black.
                const QRgb c = palette.value(i, 0);
                out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
            }
            // Nine-bit codes, a clear code before each pixel, so the table never grows.
            out.append(char(8));
            QByteArray data;
            quint32 bits = 0;
            int count = 0;
            // Packs codes least significant bit first: codes 256 and 5 make 18 bits, two bytes go
            // out, and the last 2 bits wait for the next code.
            auto put = [&](quint32 code) {
                bits |= code << count;
                count += 9;
                while (count >= 8) {
                    data.append(char(bits & 0xFF));
                    bits >>= 8;
                    count -= 8;
                }
            };
            for (char index : indices) {
                put(256);
                put(quint8(index));
            }
            put(257);
            // The last partial byte is flushed with its upper bits zero.
            if (count > 0) {
                data.append(char(bits & 0xFF));
            }
            // The data goes out in sub-blocks of at most 255 bytes, each led by its length, and a
            // zero byte closes the image.
            for (qsizetype at = 0; at < data.size(); at += 255) {
                const QByteArray block = data.mid(at, 255);
                out.append(char(block.size())).append(block);
            }
            out.append(char(0));
        }
    }
    out.append(char(0x3B));
    return out;
}

// A colour-mapped TGA whose map holds each distinct visible colour with its alpha, in first-seen
// order. Fully transparent pixels stay out of the map and get index 255.
QByteArray tgaMapped(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> map;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            if (qAlpha(c) != 0 && !map.contains(c)) {
                map.append(c);
            }
        }
    }
    QByteArray out;
    // The map starts at entry 0 and holds map.size() entries of 32 bits; origin 0,0, then width,
    // height and 8 bits per index follow.
    out.append(char(0)).append(char(1)).append(char(1));  // no id, a colour map, mapped
    le16(out, 0);                                         // first entry
    le16(out, quint16(map.size()));
    out.append(char(32));
    le16(out, 0);
    le16(out, 0);
    le16(out, quint16(argb.width()));
    le16(out, quint16(argb.height()));
    out.append(char(8));     // index bits
    out.append(char(0x20));  // top-down; the indices themselves carry no alpha
    // Map entries are blue, green, red, then alpha.
    for (QRgb c : map) {
        out.append(char(qBlue(c)))
            .append(char(qGreen(c)))
            .append(char(qRed(c)))
            .append(char(qAlpha(c)));
    }
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            out.append(char(qAlpha(c) == 0 ? 255 : map.indexOf(c)));
        }
    }
    return out;
}

// An icon file of BMP images at each entry's bit depth. Each image is a 40-byte info header, a
// palette at 8 bits or fewer, colour rows and then a one-bit mask, all bottom-up.
QByteArray bitmapIcon(const QList<IconEntry>& entries) {
    QList<QByteArray> images;
    for (const IconEntry& entry : entries) {
        const QImage argb = entry.picture.convertToFormat(QImage::Format_ARGB32);
        const int width = argb.width();
        const int height = argb.height();
        QList<QRgb> palette;
        // The palette holds opaque colours in first-seen order and is filled with zeros to 2^bits
        // entries: 3 colours at 4 bits become 16 entries.
        if (entry.bits <= 8) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const QRgb c = argb.pixel(x, y) | 0xFF000000u;
                    if (!palette.contains(c)) {
                        palette.append(c);
                    }
                }
            }
            palette.resize(1 << entry.bits, 0);
        }
        QByteArray image;
        le32(image, 40);
        le32(image, quint32(width));
        // The height counts the colour rows and the mask rows together, so it is twice the
        // picture's.
        le32(image, quint32(height * 2));
        le16(image, 1);
        le16(image, quint16(entry.bits));
        // The remaining 24 bytes of the info header stay zero.
        image.append(QByteArray(24, '\0'));
        for (QRgb c : palette) {
            // Entries are written as blue, green, red and a zero byte.
            le32(image, c & 0xFFFFFF);
        }
        // Colour and mask rows are each padded to 4 bytes: 20 pixels at 4 bits take 12 bytes and
        // their mask takes 4.
        const int stride = (width * entry.bits + 31) / 32 * 4;
        const int maskStride = (width + 31) / 32 * 4;
        QByteArray colours;
        QByteArray mask;
        for (int y = height - 1; y >= 0; --y) {
            QByteArray row(stride, '\0');
            QByteArray maskRow(maskStride, '\0');
            for (int x = 0; x < width; ++x) {
                const QRgb c = argb.pixel(x, y);
                if (qAlpha(c) == 0) {
                    // A set mask bit marks a transparent pixel; visible pixels leave it clear.
                    maskRow[x / 8] = char(quint8(maskRow[x / 8]) | (0x80 >> (x % 8)));
                }
                const int index = int(palette.indexOf(c | 0xFF000000u));
                switch (entry.bits) {
                    case 4:
                        // Two pixels share a byte, the even one in the high nibble: indices 3 then
                        // 5 give 0x35.
                        row[x / 2] = char(quint8(row[x / 2]) | (index << (x % 2 == 0 ? 4 : 0)));
                        break;
                    case 8:
                        row[x] = char(index);
                        break;
                    case 24:
                        row[3 * x] = char(qBlue(c));
                        row[3 * x + 1] = char(qGreen(c));
                        row[3 * x + 2] = char(qRed(c));
                        break;
                    default:
                        // Other depths store the ARGB word little-endian, as blue, green, red and
                        // alpha, with alpha kept.
                        qToLittleEndian(quint32(c), row.data() + 4 * x);
                        break;
                }
            }
            colours.append(row);
            mask.append(maskRow);
        }
        images.append(image + colours + mask);
    }
    QByteArray out;
    le16(out, 0);
    le16(out, 1);
    le16(out, quint16(entries.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image.
    auto offset = quint32(6 + 16 * entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Sizes and the 2^bits colour count are stored modulo 256, so 256 pixels and 8-bit
        // palettes both give 0; depths above 8 give a count of 0.
        out.append(char(entries[i].picture.width() & 0xFF));
        out.append(char(entries[i].picture.height() & 0xFF));
        out.append(char(entries[i].bits <= 8 ? (1 << entries[i].bits) & 0xFF : 0));
        out.append(char(0));
        le16(out, 1);
        le16(out, quint16(entries[i].bits));
        le32(out, quint32(images[i].size()));
        le32(out, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    return out;
}

}  // namespace formatsamples
