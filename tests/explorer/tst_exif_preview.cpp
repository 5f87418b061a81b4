/*
 * Checks how JPEG heads are read and how their embedded EXIF previews are used for thumbnails.
 * JPEGs are made with QImageWriter, and a hand-built APP1 "Exif" segment is spliced in right after
 * the start marker. ExifBuilder writes that segment's TIFF structure in either byte order. Main
 * pictures are red and previews blue, so the centre colour of a thumbnail tells which source it
 * came from. The damaged-head rows patch single bytes of a good file at offsets worked out from
 * the builder's fixed layout.
 */
#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "ExplorerSandbox.h"
#include "explorer/ExifPreview.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/ThumbnailGeometry.h"
#include "explorer/ThumbnailMaker.h"

namespace lorvane {

namespace {

// A picture in four coloured quarters, so every turn and flip shows.
QImage Quarters(QSize size) {
    // Red top-left, green top-right, blue bottom-left, yellow bottom-right. With odd sizes, the
    // halves are rounded down, so the extra row or column goes to the bottom or right quarters.
    QImage picture(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor colour =
                y < h ? (x < w ? Qt::red : Qt::green) : (x < w ? Qt::blue : Qt::yellow);
            picture.setPixelColor(x, y, colour);
        }
    }
    return picture;
}

QImage OneColour(QSize size, const QColor& colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QByteArray Jpeg(const QImage& picture, bool progressive = false) {
    // QImageWriter's output begins with the start marker FF D8, which WithExif relies on when it
    // inserts at offset 2.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    // The progressive flag lets a row check that the frame size is also found in a progressive
    // frame header.
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// The TIFF structure of an EXIF segment: IFD0 with the orientation (none when 0), IFD1 with the
// thumbnail's place, and the thumbnail.
class ExifBuilder {
public:
    explicit ExifBuilder(bool bigEndian) : m_bigEndian(bigEndian) {}

    // The layout is an 8-byte header (byte order, 42, IFD0 offset 8), then IFD0: a count, zero or
    // one 12-byte entry and a next-IFD offset. IFD1 follows with two entries and a zero next
    // offset, then the thumbnail bytes. With an orientation, IFD1 is at 8+2+12+4 = 26 and the
    // thumbnail at 26+2+24+4 = 56; without one, IFD1 is at 14 and the thumbnail at 44.
    QByteArray tiff(int orientation, const QByteArray& thumbnail) const {
        QByteArray out = m_bigEndian ? QByteArray("MM") : QByteArray("II");
        put16(out, 42);
        put32(out, 8);
        // IFD0 at 8.
        const int ifd0Entries = orientation > 0 ? 1 : 0;
        const quint32 ifd1At = 8 + 2 + 12 * ifd0Entries + 4;
        put16(out, quint16(ifd0Entries));
        if (orientation > 0) {
            // Tag 0x0112 is the orientation, type 3 (SHORT) with count 1, so the value sits inside
            // the entry.
            entry(out, 0x0112, 3, 1, quint32(orientation));
        }
        put32(out, ifd1At);
        // IFD1: the thumbnail right after it.
        const quint32 thumbnailAt = ifd1At + 2 + 2 * 12 + 4;
        put16(out, 2);
        // Tag 0x0201 holds the thumbnail's offset from the TIFF header and tag 0x0202 its length,
        // both type 4 (LONG).
        entry(out, 0x0201, 4, 1, thumbnailAt);
        entry(out, 0x0202, 4, 1, quint32(thumbnail.size()));
        put32(out, 0);
        return out + thumbnail;
    }

    // Writes in the builder's byte order: high byte first for "MM", low byte first for "II".
    void put16(QByteArray& out, quint16 value) const {
        if (m_bigEndian) {
            out.append(char(value >> 8)).append(char(value));
        } else {
            out.append(char(value)).append(char(value >> 8));
        }
    }
    void put32(QByteArray& out, quint32 value) const {
        // Built from two halves in the same byte order, so 0x00000008 is 08 00 00 00 for "II" and
        // 00 00 00 08 for "MM".
        if (m_bigEndian) {
            put16(out, quint16(value >> 16));
            put16(out, quint16(value));
        } else {
            put16(out, quint16(value));
            put16(out, quint16(value >> 16));
        }
    }

private:
    // Each entry is 12 bytes: tag, type, count and a 4-byte value field. A SHORT value fills the
    // first two bytes of that field and the rest is zero.
    void entry(QByteArray& out, quint16 tag, quint16 type, quint32 count, quint32 value) const {
        put16(out, tag);
        put16(out, type);
        put32(out, count);
        if (type == 3) {
            put16(out, quint16(value));
            put16(out, 0);
        } else {
            put32(out, value);
        }
    }

    bool m_bigEndian;
};

// The JPEG with an APP1 "Exif" segment holding tiff, right after its start marker.
QByteArray WithExif(QByteArray jpeg, const QByteArray& tiff) {
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The big-endian APP1 length counts its own two bytes plus the payload but not the FF E1
    // marker. For example, a 56-byte TIFF with a 100-byte thumbnail gives 6+156+2 = 164.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    // Offset 2 places the segment right after the start marker, where the EXIF segment is
    // expected.
    jpeg.insert(2, segment + payload);
    return jpeg;
}

bool IsNear(QRgb pixel, QColor colour) {
    // Each channel may differ by less than 40, which absorbs JPEG loss and scaling on solid
    // colours.
    return std::abs(qRed(pixel) - colour.red()) < 40 &&
           std::abs(qGreen(pixel) - colour.green()) < 40 &&
           std::abs(qBlue(pixel) - colour.blue()) < 40;
}

}  // namespace

class TestExifPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headTellsFrameSizeOrientationAndPreview_data();
    void headTellsFrameSizeOrientationAndPreview();
    void previewIsUsedOnlyWhenItWillDo_data();
    void previewIsUsedOnlyWhenItWillDo();
    void previewIsTurnedAsThePictureIs_data();
    void previewIsTurnedAsThePictureIs();
    void damagedHeadsGiveNoPreview_data();
    void damagedHeadsGiveNoPreview();
};

void TestExifPreview::headTellsFrameSizeOrientationAndPreview_data() {
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("orientation");
    QTest::newRow("little endian, baseline") << false << false << 6;
    QTest::newRow("big endian, progressive") << true << true << 3;
    QTest::newRow("no orientation") << false << false << 0;
}

void TestExifPreview::headTellsFrameSizeOrientationAndPreview() {
    QFETCH(bool, bigEndian);
    QFETCH(bool, progressive);
    QFETCH(int, orientation);
    // The blue 160x120 preview sits inside a red 640x480 picture. The frame size must come from
    // the main picture's frame header, not from the preview's.
    const QByteArray preview = Jpeg(OneColour(QSize(160, 120), Qt::blue));
    const QByteArray file = WithExif(Jpeg(OneColour(QSize(640, 480), Qt::red), progressive),
                                     ExifBuilder(bigEndian).tiff(orientation, preview));
    const JpegHead head = ReadJpegHead(file);
    QVERIFY(head.isJpeg);
    QCOMPARE(head.frameSize, QSize(640, 480));
    // Orientation 0 means the builder writes no tag, and the head then reports 1, the unturned
    // value.
    QCOMPARE(head.orientation, orientation == 0 ? 1 : orientation);
    // The preview must come back byte for byte as embedded.
    QCOMPARE(head.preview, preview);

    // Without EXIF: the size alone. Not a JPEG: nothing.
    const JpegHead plain = ReadJpegHead(Jpeg(OneColour(QSize(33, 17), Qt::red)));
    // A JPEG without EXIF still gives its size, but no preview.
    QCOMPARE(plain.frameSize, QSize(33, 17));
    QVERIFY(plain.preview.isEmpty());
    QVERIFY(!ReadJpegHead(QByteArray("\x89PNG\r\n\x1a\n....")).isJpeg);
}

void TestExifPreview::previewIsUsedOnlyWhenItWillDo_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("used");
    // A preview is used only when it has the picture's shape and is big enough for the cell. A 3:2
    // picture with a 4:3 preview is rejected as letterboxed, and a 16:9 one with a 4:3 preview as
    // cropped. A 120x90 preview is too small. Orientation 6 turns the 4:3 photo upright, so the
    // 160x120 preview is only 120 wide where 140 are needed. Orientation 8 still suits a 2:1
    // panorama.
    QTest::newRow("4:3 photo, 160x120 preview")
        << QSize(1600, 1200) << QSize(160, 120) << 1 << true;
    QTest::newRow("2:1 panorama, 160x80 preview")
        << QSize(2000, 1000) << QSize(160, 80) << 1 << true;
    QTest::newRow("turned 2:1 panorama, 160x80 preview")
        << QSize(2000, 1000) << QSize(160, 80) << 8 << true;
    QTest::newRow("3:2 photo, letterboxed 160x120 preview")
        << QSize(1500, 1000) << QSize(160, 120) << 1 << false;
    QTest::newRow("cropped since: 4:3 preview of a 16:9 photo")
        << QSize(1600, 900) << QSize(160, 120) << 1 << false;
    QTest::newRow("too small for the cell") << QSize(1600, 1200) << QSize(120, 90) << 1 << false;
    QTest::newRow("portrait photo: 120 wide, 140 needed")
        << QSize(1600, 1200) << QSize(160, 120) << 6 << false;
}

void TestExifPreview::previewIsUsedOnlyWhenItWillDo() {
    QFETCH(QSize, picture);
    QFETCH(QSize, preview);
    QFETCH(int, orientation);
    QFETCH(bool, used);
    ExplorerSandbox sandbox;
    QTemporaryDir cacheHome;
    // The cache lives in a fresh temporary folder, so each row starts with no cache folders at
    // all.
    const ThumbnailCache cache(cacheHome.path() + QStringLiteral("/thumbnails"));
    const QString file = sandbox.addFile(
        QStringLiteral("camera.jpg"),
        WithExif(Jpeg(OneColour(picture, Qt::red)),
                 ExifBuilder(false).tiff(orientation, Jpeg(OneColour(preview, Qt::blue)))));

    const Thumbnail made = MakeThumbnail(file, cache);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    QCOMPARE(made.origin, used ? ThumbnailOrigin::EmbeddedPreview : ThumbnailOrigin::Decoded);
    // Orientations 5 to 8 are the EXIF values that swap width and height, so the cell is laid out
    // for the transposed size.
    const QSize shown = orientation >= 5 ? picture.transposed() : picture;
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(shown);
    QCOMPARE(made.picture.size(), geometry.canvasSize);
    // The pixel at the centre of the scaled picture inside the canvas is blue when the preview was
    // used and red when the main picture was decoded.
    QVERIFY(IsNear(made.picture.pixel(QRect(geometry.offset, geometry.scaledSize).center()),
                   used ? QColor(Qt::blue) : QColor(Qt::red)));
    // A preview is not the cache's kind of thumbnail: nothing is written for it.
    QCOMPARE(QFileInfo::exists(cache.largeFolder()), !used);
}

void TestExifPreview::previewIsTurnedAsThePictureIs_data() {
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("orientation %d", orientation) << orientation;
    }
}

void TestExifPreview::previewIsTurnedAsThePictureIs() {
    QFETCH(int, orientation);
    // A 2:1 picture, so its cell fits a 160x80 preview whichever way it is turned.
    ExplorerSandbox sandbox;
    QTemporaryDir cacheHome;
    const ThumbnailCache cache(cacheHome.path() + QStringLiteral("/thumbnails"));
    const QString file = sandbox.addFile(
        QStringLiteral("turned.jpg"),
        WithExif(Jpeg(Quarters(QSize(1600, 800))),
                 ExifBuilder(true).tiff(orientation, Jpeg(Quarters(QSize(160, 80))))));

    const Thumbnail fromPreview = MakeThumbnail(file, cache);
    QCOMPARE(fromPreview.origin, ThumbnailOrigin::EmbeddedPreview);
    // The decoder turns the picture itself by the same tag: the two cells must agree.
    const Thumbnail decoded = MakeThumbnail(file);
    QCOMPARE(fromPreview.picture.size(), decoded.picture.size());
    const QSize shown = orientation >= 5 ? QSize(800, 1600) : QSize(1600, 800);
    const QRect image(ThumbnailGeometryFor(shown).offset, ThumbnailGeometryFor(shown).scaledSize);
    for (const QPoint& quarter : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        // Sample points at one and three quarters of the scaled picture's width and height land in
        // the middle of each coloured quarter. For example, a 140-wide picture at left 10 gives x
        // = 45 and x = 115.
        const QPoint at(image.left() + image.width() * quarter.x() / 4,
                        image.top() + image.height() * quarter.y() / 4);
        QVERIFY2(IsNear(fromPreview.picture.pixel(at), QColor(decoded.picture.pixel(at))),
                 qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void TestExifPreview::damagedHeadsGiveNoPreview_data() {
    QTest::addColumn<QByteArray>("head");
    const QByteArray jpeg = Jpeg(OneColour(QSize(64, 48), Qt::red));
    const QByteArray preview = Jpeg(OneColour(QSize(16, 12), Qt::blue));
    const ExifBuilder little(false);
    const QByteArray good = WithExif(jpeg, little.tiff(6, preview));
    // Offsets within the file: the TIFF header starts after SOI, APP1's marker and length, and
    // "Exif\0\0".
    constexpr int kTiff = 2 + 4 + 6;

    // 20 bytes into the TIFF: the 8-byte header, the 2-byte count and 10 bytes of the orientation
    // entry.
    QByteArray cut = good.left(kTiff + 20);
    QTest::newRow("cut inside the IFD") << cut;
    QByteArray lengthPast = good;
    // File bytes 4 and 5 are APP1's length field, set to 0xFFFF, far beyond the file's end.
    lengthPast[4] = char(0xFF);
    lengthPast[5] = char(0xFF);
    QTest::newRow("segment longer than the file") << lengthPast;
    QByteArray ifdPast = good;
    // TIFF bytes 4 to 7 hold the little-endian IFD0 offset 8. Setting the lowest byte to F0 and
    // the highest to 7F gives 0x7F0000F0.
    ifdPast[kTiff + 4] = char(0xF0);
    ifdPast[kTiff + 7] = char(0x7F);
    QTest::newRow("IFD0 far past the end") << ifdPast;
    QByteArray manyEntries = good;
    // TIFF bytes 8 and 9 are IFD0's entry count, set here to 65535.
    manyEntries[kTiff + 8] = char(0xFF);
    manyEntries[kTiff + 9] = char(0xFF);
    QTest::newRow("65535 entries") << manyEntries;
    // IFD1's offset entry: after IFD0 (2 + 12 + 4 bytes at 8), its count, then tag, type, count.
    QByteArray offsetPast = good;
    // IFD1 starts at TIFF offset 26 (8+18). Past its 2-byte count and the first entry's tag, type
    // and count lies the thumbnail offset value, whose highest little-endian byte is at +3.
    // Setting it to 7F puts the offset at 0x7F000000 or more.
    offsetPast[kTiff + 8 + 18 + 2 + 8 + 3] = char(0x7F);
    QTest::newRow("thumbnail offset past the end") << offsetPast;
    QByteArray lengthWraps = good;
    for (int i = 0; i < 4; ++i) {
        // This is the value of IFD1's second entry, the thumbnail length. All four bytes set to FF
        // make 0xFFFFFFFF, so offset plus length overflows 32 bits.
        lengthWraps[kTiff + 8 + 18 + 2 + 12 + 8 + i] = char(0xFF);
    }
    QTest::newRow("thumbnail length wraps around") << lengthWraps;
    QByteArray loop = good;
    // TIFF offset 22 holds IFD0's next-IFD field. Pointing it at 8 makes IFD1 the same directory
    // as IFD0.
    loop[kTiff + 8 + 2 + 12] = char(8);  // IFD1 is IFD0 again
    loop[kTiff + 8 + 2 + 12 + 1] = 0;
    loop[kTiff + 8 + 2 + 12 + 2] = 0;
    loop[kTiff + 8 + 2 + 12 + 3] = 0;
    QTest::newRow("IFD1 pointing back at IFD0") << loop;
    // A length of 0 is shorter than the two bytes of the length field itself.
    QTest::newRow("zero-length segment") << QByteArray("\xFF\xD8\xFF\xE1\x00\x00Exif", 10);
    QTest::newRow("bare start marker") << QByteArray("\xFF\xD8", 2);
    // The start marker is followed only by 0xFF fill bytes, and no marker code ever comes.
    QTest::newRow("fill bytes only") << QByteArray(300, char(0xFF)).prepend("\xFF\xD8");
    QTest::newRow("byte order neither II nor MM")
        << WithExif(jpeg, QByteArray("XX\x2A\x00\x08\x00\x00\x00", 8));
    QTest::newRow("preview of no JPEG")
        << WithExif(jpeg, little.tiff(1, QByteArray("not a picture at all")));
}

void TestExifPreview::damagedHeadsGiveNoPreview() {
    QFETCH(QByteArray, head);
    const JpegHead read = ReadJpegHead(head);
    QVERIFY(read.preview.isEmpty());
    // Whatever the damage, the reported orientation stays in the EXIF range 1 to 8, and no cell is
    // made without a preview.
    QVERIFY(read.orientation >= 1 && read.orientation <= 8);
    QVERIFY(CellFromExifPreview(read).isNull());
}

}  // namespace lorvane

QTEST_GUILESS_MAIN(lorvane::TestExifPreview)
#include "tst_exif_preview.moc"
