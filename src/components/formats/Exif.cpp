/*
 * Finds the orientation tag in a TIFF structure's first directory, or in an EXIF block holding
 * one, and maps its value to Qt transformations. TiffReader takes the byte order from the
 * structure's first byte and reads out-of-range positions as 0, so damaged offsets produce no
 * orientation instead of stray reads.
 */
#include "components/formats/Exif.h"

namespace lorvane {

namespace {

// Reads of a TIFF structure in its byte order; anything past the end reads as 0.
class TiffReader {
public:
    // 'I' means little-endian; anything else reads as big-endian.
    explicit TiffReader(QByteArrayView data)
        : m_data(data), m_little(!data.empty() && data[0] == 'I') {}

    quint32 u16(qint64 pos) const {
        if (pos < 0 || pos + 2 > m_data.size()) {
            return 0;
        }
        const auto a = quint8(m_data[pos]);
        const auto b = quint8(m_data[pos + 1]);
        return m_little ? (a | (b << 8)) : ((a << 8) | b);
    }
    quint32 u32(qint64 pos) const {
        // Built from two 16-bit reads, so a value that runs past the end has its missing half read
        // as 0.
        return m_little ? (u16(pos) | (u16(pos + 2) << 16)) : ((u16(pos) << 16) | u16(pos + 2));
    }
    qint64 size() const { return m_data.size(); }

private:
    QByteArrayView m_data;
    bool m_little;
};

}  // namespace

QImageIOHandler::Transformations TransformationOfOrientation(int orientation) {
    switch (orientation) {
        case 2:
            return QImageIOHandler::TransformationMirror;
        case 3:
            return QImageIOHandler::TransformationRotate180;
        case 4:
            return QImageIOHandler::TransformationFlip;
        case 5:
            return QImageIOHandler::TransformationFlipAndRotate90;
        case 6:
            return QImageIOHandler::TransformationRotate90;
        case 7:
            return QImageIOHandler::TransformationMirrorAndRotate90;
        case 8:
            return QImageIOHandler::TransformationRotate270;
        default:
            return QImageIOHandler::TransformationNone;
    }
}

QImageIOHandler::Transformations TiffTransformation(QByteArrayView tiff) {
    if (tiff.size() < 8 || !(tiff.startsWith("II*") || tiff.startsWith("MM\0*"))) {
        return QImageIOHandler::TransformationNone;
    }
    const TiffReader in(tiff);
    // 64-bit positions: an offset near 4 GiB must not wrap round to the block's start.
    const qint64 directory = in.u32(4);
    // An unreadable directory offset gives an entry count of 0, and the loop ends at once.
    const qint64 entries = in.u16(directory);
    // Each entry is 12 bytes after a 2-byte count, and the loop stops at the declared count or the
    // block's end. With the directory at 8, entry 0 spans bytes 10 to 21.
    for (qint64 i = 0; i < entries && directory + 2 + (i + 1) * 12 <= in.size(); ++i) {
        const qint64 entry = directory + 2 + i * 12;
        if (in.u16(entry) == 0x0112) {
            // A 16-bit orientation value sits in the first two bytes of the entry's value field,
            // at offset 8.
            return TransformationOfOrientation(int(in.u16(entry + 8)));
        }
    }
    return QImageIOHandler::TransformationNone;
}

QImageIOHandler::Transformations ExifTransformation(QByteArrayView app1) {
    if (!app1.startsWith(QByteArrayView("Exif\0\0", 6))) {
        return QImageIOHandler::TransformationNone;
    }
    // TIFF offsets count from the TIFF header, so the six-byte EXIF prefix is cut off first.
    return TiffTransformation(app1.sliced(6));
}

}  // namespace lorvane
