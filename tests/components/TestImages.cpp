/*
 * Test inputs are built here as complete files in memory, either by hand from the format's byte
 * layout or through Qt's image writers, and returned as QByteArray for the tests to write to disk
 * or to cut short. Little-endian and big-endian helpers write every header field, and a table-free
 * CRC-32 signs PNG chunks. The generators take only sizes or pictures and keep no state between
 * calls, so they can run in any order. Several of them deliberately declare sizes or orientations
 * that their contents do not back up.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

namespace testimages {

namespace {

// Writes the low byte first; bits above the sixteenth are dropped, so a width of 70000 would be
// stored as 4464.
void le16(QByteArray& out, quint32 value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void le32(QByteArray& out, quint32 value) {
    le16(out, value & 0xFFFF);
    le16(out, value >> 16);
}

// Most significant byte first, as PNG requires for chunk lengths, sizes and CRCs.
void be32(QByteArray& out, quint32 value) {
    out.append(char((value >> 24) & 0xFF));
    out.append(char((value >> 16) & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Bitwise reflected CRC-32 with inverted start and end values, the checksum PNG puts after each
// chunk's type and data.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only on a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

// Halves use integer division, so an odd side gives the extra pixel to the right or bottom
// quadrant: at width 5 there are 2 red columns and 3 green ones.
QImage quadrants(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int hw = width / 2;
    const int hh = height / 2;
    painter.fillRect(0, 0, hw, hh, Qt::red);
    painter.fillRect(hw, 0, width - hw, hh, Qt::green);
    painter.fillRect(0, hh, hw, height - hh, Qt::blue);
    painter.fillRect(hw, hh, width - hw, height - hh, Qt::yellow);
    painter.end();
    return image.convertToFormat(format);
}

// A fixed seed gives the same pixels on every run, so failures reproduce.
QImage noise(int width, int height, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Only the low 24 bits are random; alpha is forced opaque so no format drops or
            // premultiplies it.
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return image;
}

// An empty array signals that Qt had no writer for the format or that the write failed.
QByteArray encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

QByteArray progressiveJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // Qt passes this on to libjpeg, which then writes several scans instead of one.
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

QByteArray cutBeforeScan(const QByteArray& jpeg, int scan) {
    // Start-of-scan markers: within entropy-coded data a 0xFF is always followed by 0x00 or a
    // restart marker, so 0xFF 0xDA is a marker wherever it occurs.
    int seen = 0;
    for (qsizetype i = 0; i + 1 < jpeg.size(); ++i) {
        if (uchar(jpeg.at(i)) == 0xFF && uchar(jpeg.at(i + 1)) == 0xDA && ++seen == scan) {
            return jpeg.left(i);
        }
    }
    // With fewer than `scan` scans, or with scan 0 or below, nothing is cut.
    return jpeg;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Fails on a short write as well as on a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray gif(QSize size, int frames) {
    QByteArray out("GIF89a");
    le16(out, quint32(size.width()));
    le16(out, quint32(size.height()));
    // Followed by background index 0 and aspect ratio 0, then the four RGB entries.
    out.append(char(0x91));  // global table of 4 entries
    out.append(char(0));
    out.append(char(0));
    out.append(QByteArray::fromHex("000000ff000000ff000000ff"));
    for (int frame = 0; frame < frames; ++frame) {
        // A graphic control extension, followed by an image descriptor at 0,0 covering the whole
        // screen with no local colour table.
        out.append(QByteArray::fromHex("21f904000a000000"));  // 0.1 s per frame
        out.append(char(0x2C));
        le16(out, 0);
        le16(out, 0);
        le16(out, quint32(size.width()));
        le16(out, quint32(size.height()));
        out.append(char(0));
        // With minimum code size 2, code 4 is Clear and code 5 is End of Information.
        out.append(char(2));  // minimum code size: codes are 3 bits wide
        // A clear code before every pixel keeps the table, and so the code width, from growing.
        const int index = 1 + frame % 3;
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        // Packs 3-bit codes least significant bit first, flushing each full byte; count never
        // passes 10, so 32 bits are enough.
        auto put = [&](quint32 code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        // Each pixel costs 6 bits. A 12 x 8 frame gives 96 * 6 + 3 = 579 bits, which is 73 bytes
        // in one sub-block.
        for (int i = 0; i < size.width() * size.height(); ++i) {
            put(4);
            put(quint32(index));
        }
        put(5);
        if (count > 0) {
            data.append(char(bits & 0xFF));
        }
        // Data sub-blocks hold at most 255 bytes, each preceded by its length; a zero-length block
        // ends the frame.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

// Writes each page's directory directly after the previous page's pixels. Page 0 has its directory
// at 8, its BitsPerSample values at 134 (8 + 2 + 120 + 4) and its pixels at 140.
QByteArray tiff(const QList<QSize>& pages) {
    QByteArray out("II*\0", 4);
    le32(out, 8);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const QSize size = pages.at(page);
        const quint32 ifd = quint32(out.size());
        constexpr int kEntries = 10;
        const quint32 bitsAt = ifd + 2 + kEntries * 12 + 4;
        const quint32 pixelsAt = bitsAt + 6;
        const quint32 pixelBytes = quint32(size.width() * size.height() * 3);
        const bool last = page + 1 == pages.size();
        auto entry = [&out](quint16 tag, quint16 type, quint32 count, quint32 value) {
            le16(out, tag);
            le16(out, type);
            le32(out, count);
            le32(out, value);
        };
        // Types 3 and 4 are TIFF SHORT and LONG, and the tags are in ascending order as
        // directories require. BitsPerSample has three values, so it is stored by offset; single
        // shorts sit in the low half of the little-endian value field.
        le16(out, kEntries);
        entry(256, 4, 1, quint32(size.width()));
        entry(257, 4, 1, quint32(size.height()));
        entry(258, 3, 3, bitsAt);
        entry(259, 3, 1, 1);  // no compression
        entry(262, 3, 1, 2);  // RGB
        entry(273, 4, 1, pixelsAt);
        entry(277, 3, 1, 3);
        // One strip holds the whole page, so StripOffsets and StripByteCounts each take a single
        // value.
        entry(278, 4, 1, quint32(size.height()));
        entry(279, 4, 1, pixelBytes);
        entry(284, 3, 1, 1);
        // Points at the spot where the next iteration appends its directory; 0 ends the chain.
        le32(out, last ? 0 : pixelsAt + pixelBytes);
        le16(out, 8);
        le16(out, 8);
        le16(out, 8);
        for (quint32 i = 0; i < pixelBytes; i += 3) {
            // The first page is orange-ish and later pages blue-ish, so tests can tell which page
            // was read.
            out.append(char(page == 0 ? 200 : 20));
            out.append(char(100));
            out.append(char(page == 0 ? 20 : 200));
        }
    }
    return out;
}

QByteArray icon(const QList<QSize>& sizes, bool cursor) {
    QList<QByteArray> images;
    for (const QSize& size : sizes) {
        QByteArray image;
        le32(image, 40);
        le32(image, quint32(size.width()));
        le32(image, quint32(size.height() * 2));  // colour rows plus mask rows
        le16(image, 1);
        le16(image, 32);
        le32(image, 0);
        le32(image, 0);
        le32(image, 0);
        le32(image, 0);
        le32(image, 0);
        le32(image, 0);
        for (int i = 0; i < size.width() * size.height(); ++i) {
            image.append(QByteArray::fromHex("40c080ff"));  // opaque BGRA
        }
        // AND-mask rows are padded to 32 bits: 16 pixels take 4 bytes, 48 take 8. All zeros means
        // every pixel is opaque.
        const int maskRow = ((size.width() + 31) / 32) * 4;
        image.append(QByteArray(qsizetype(maskRow) * size.height(), '\0'));
        images.append(image);
    }
    QByteArray out;
    le16(out, 0);
    le16(out, cursor ? 2 : 1);
    le16(out, quint32(sizes.size()));
    // Image data starts after the 6-byte header and one 16-byte directory entry per image, and is
    // then appended in the same order.
    quint32 offset = quint32(6 + 16 * sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Sides are stored as one byte, so 256 is written as 0 and larger sizes wrap.
        out.append(char(sizes.at(i).width() & 0xFF));
        out.append(char(sizes.at(i).height() & 0xFF));
        out.append(char(0));
        out.append(char(0));
        le16(out, 1);                // planes, or the hot spot's x
        le16(out, cursor ? 1 : 32);  // bit count, or the hot spot's y
        le32(out, quint32(images.at(i).size()));
        le32(out, offset);
        offset += quint32(images.at(i).size());
    }
    for (const QByteArray& image : images) {
        out.append(image);
    }
    return out;
}

QByteArray tga(const QImage& source, int bits, bool rle) {
    // ARGB32 lets each scanline be read as QRgb whatever format the source had.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QByteArray out;
    out.append(char(0));
    out.append(char(0));
    // Type 2 is uncompressed true colour and type 10 is its run-length form; 5 zero bytes stand
    // for the absent colour map.
    out.append(char(rle ? 10 : 2));
    out.append(QByteArray(5, '\0'));
    le16(out, 0);
    le16(out, 0);
    le16(out, quint32(image.width()));
    le16(out, quint32(image.height()));
    out.append(char(bits));
    out.append(char(bits == 32 ? 8 : 0));  // alpha bits; origin bottom-left
    auto pixel = [&](QRgb rgb) {
        QByteArray p;
        p.append(char(qBlue(rgb)));
        p.append(char(qGreen(rgb)));
        p.append(char(qRed(rgb)));
        if (bits == 32) {
            p.append(char(qAlpha(rgb)));
        }
        return p;
    };
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!rle) {
            for (int x = 0; x < image.width(); ++x) {
                out.append(pixel(line[x]));
            }
            continue;
        }
        // Every packet is a run packet, even for a single pixel. Runs stop at 128 and at the row's
        // end: the row A A A B becomes 0x82 A, 0x80 B.
        for (int x = 0; x < image.width();) {
            int run = 1;
            while (x + run < image.width() && run < 128 && line[x + run] == line[x]) {
                ++run;
            }
            out.append(char(0x80 | (run - 1)));
            out.append(pixel(line[x]));
            x += run;
        }
    }
    return out;
}

QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray chunk("IHDR");
    be32(chunk, width);
    be32(chunk, height);
    chunk.append(char(8));  // bit depth
    chunk.append(char(6));  // RGBA
    chunk.append(QByteArray(3, '\0'));
    // The length counts only the 13 data bytes, while the CRC also covers the four type bytes held
    // in chunk.
    be32(out, 13);
    out.append(chunk);
    be32(out, crc32(chunk));
    // A little picture data, so that readers get past the header to judge the size.
    const QByteArray data = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    // The chunk length excludes the four-byte type that data begins with.
    be32(out, quint32(data.size() - 4));
    out.append(data);
    be32(out, crc32(data));
    be32(out, 0);
    out.append("IEND");
    be32(out, crc32("IEND"));
    return out;
}

QByteArray bmpHeaderOnly(qint32 width, qint32 height) {
    QByteArray out("BM");
    // The file size and pixel offset both say 54, so the header declares pixels that are not
    // present.
    le32(out, 54);
    le32(out, 0);
    le32(out, 54);
    le32(out, 40);
    le32(out, quint32(width));
    le32(out, quint32(height));
    le16(out, 1);
    le16(out, 24);
    // Compression, image size, both resolutions and both colour counts, all zero.
    out.append(QByteArray(24, '\0'));
    return out;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiffData("II*\0", 4);
    le32(tiffData, 8);
    // One directory entry: tag 0x0112 (Orientation), SHORT, count 1, the value in the first two
    // bytes of its field, then a next-directory offset of 0.
    le16(tiffData, 1);
    le16(tiffData, 0x0112);
    le16(tiffData, 3);
    le32(tiffData, 1);
    le16(tiffData, quint32(orientation));
    le16(tiffData, 0);
    le32(tiffData, 0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiffData;
    QByteArray segment("\xFF\xE1", 2);
    // The big-endian segment length counts its own two bytes plus the payload, but not the marker:
    // 2 + 6 + 26 = 34.
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xFF));
    segment.append(payload);
    // Inserted right after the two-byte start-of-image marker, ahead of any segment the writer put
    // there.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace testimages
