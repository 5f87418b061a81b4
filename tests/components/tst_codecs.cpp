/*
 * Tests for DecodeImageFile, ReadShownSize and LoadPicture, each fed files generated by testimages
 * and written to one temporary directory. Every case checks a result against the file's known
 * contents. A failure must carry a non-empty reason and no frames, and a success must carry frames
 * and no reason. Reduced decodes must cover the requested size, EXIF orientation must match Qt's
 * own reader, cut or malformed files must neither crash nor hang, and two threads decoding at once
 * must get the same pictures as one.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <thread>

#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/PictureLoader.h"

using namespace lorvane;
namespace ti = testimages;

class CodecsTest : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run and is shared by all test functions. Names such as
    // cut-progressive.jpg are rewritten for each data row.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Aborts the run rather than failing one case, since every check after it would be testing a
    // missing file.
    QString write(const QString& name, const QByteArray& bytes) {
        QString file = path(name);
        if (!ti::writeFile(file, bytes)) {
            qFatal("cannot write test file %s", qPrintable(file));
        }
        return file;
    }

private Q_SLOTS:
    // Runs before every other slot; each path() and write() depends on the directory existing.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void failsWithAReasonAndNeverCrashes_data();
    void failsWithAReasonAndNeverCrashes();
    void reducedDecodeCoversTheRequestedSize_data();
    void reducedDecodeCoversTheRequestedSize();
    void jpegIsTurnedAsItsExifOrientationSays();
    void everyExifOrientationTurnsAsQtDoes_data();
    void everyExifOrientationTurnsAsQtDoes();
    void exifPointingOutsideItselfIsIgnored_data();
    void exifPointingOutsideItselfIsIgnored();
    void survivesEveryTruncation();
    // Progressive JPEGs: a reduced decode reads only the scans its scale needs
    void reducedProgressiveJpegLooksLikeTheBaselineOne_data();
    void reducedProgressiveJpegLooksLikeTheBaselineOne();
    void progressiveJpegCutAfterItsFirstScansShowsOnlyReduced_data();
    void progressiveJpegCutAfterItsFirstScansShowsOnlyReduced();
    void decodesConcurrently();
    void pictureLoaderReturnsTheLargestIcon();
    void pictureLoaderReadsDibFiles();
    void pictureLoaderExplainsFailure();
};

void CodecsTest::failsWithAReasonAndNeverCrashes_data() {
    QTest::addColumn<QString>("file");
    // Matched case-insensitively. An empty word accepts any reason, because QString::contains of
    // an empty string is true.
    QTest::addColumn<QString>("mentions");  // a word the reason must hold

    const QByteArray jpeg = ti::encode(ti::noise(256, 256), "jpeg", 90);
    const QByteArray png = ti::encode(ti::noise(64, 64), "png");
    QByteArray junk(4096, '\0');
    // A fixed seed keeps the junk identical between runs.
    QRandomGenerator random(7);
    for (char& byte : junk) {
        byte = char(random.bounded(256));
    }
    junk[0] = char(0x37);  // not a signature by accident

    QTest::newRow("missing") << path("nothing-here.png") << "exist";
    QTest::newRow("folder") << m_dir.path() << "folder";
    QTest::newRow("empty") << write("empty.png", {}) << "empty";
    // Neither is ever read: a FIFO would block, /dev/zero never ends.
    const QString fifo = path("pipe.jpg");
    // Guards against a FIFO left by an earlier run of this data function in the same directory,
    // where mkfifo would fail.
    if (!QFileInfo::exists(fifo)) {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    }
    QTest::newRow("a FIFO named like an image") << fifo << "regular";
    const QString zero = path("zero.png");
    // The return value is ignored; the test only needs the path to resolve to a device, not a
    // file.
    QFile::link(QStringLiteral("/dev/zero"), zero);
    QTest::newRow("/dev/zero linked in as an image") << zero << "regular";
    QTest::newRow("jpeg cut in its scan")
        << write("cut.jpg", jpeg.left(jpeg.size() * 6 / 10)) << "truncated";
    QTest::newRow("jpeg cut in its header") << write("head.jpg", jpeg.left(40)) << "";
    QTest::newRow("png cut short") << write("cut.png", png.left(png.size() * 6 / 10)) << "";
    QTest::newRow("random bytes named jpg") << write("junk.jpg", junk) << "JPG";
    QTest::newRow("text named png") << write("text.png", "not a picture at all\n") << "";
    QTest::newRow("png declaring 100000 x 100000")
        << write("huge.png", ti::pngHeaderOnly(100000, 100000)) << "large";
    QTest::newRow("bmp declaring 60000 x 60000")
        << write("huge.bmp", ti::bmpHeaderOnly(60000, 60000)) << "large";
    // Patches the first 0xFF 0xC0 frame header: the marker takes 2 bytes, the length 2 and the
    // precision 1, so the height is at +5 and the width at +7. Both become 0xEA60 (60000), and the
    // original bytes resume at +9.
    QTest::newRow("jpeg declaring 60000 x 60000")
        << write("huge.jpg", jpeg.left(jpeg.indexOf("\xFF\xC0") + 5) +
                                 QByteArray("\xEA\x60\xEA\x60", 4) +
                                 jpeg.mid(jpeg.indexOf("\xFF\xC0") + 9))
        << "large";
    // Six bytes of signature and version, then zeros in place of everything a Photoshop file needs
    // after them.
    QTest::newRow("photoshop header only")
        << write("layers.psd", QByteArray("8BPS\0\1", 6) + QByteArray(40, '\0')) << "damaged";
    // A 30 x 30 image at 24 bits needs 18 header bytes plus 2700 pixel bytes, so 500 bytes stop
    // early in the pixels.
    QTest::newRow("tga cut short")
        << write("cut.tga", ti::tga(ti::noise(30, 30), 24, false).left(500)) << "truncated";
    // Sparse: the zeros take no disk, but a decoder that reads them all takes a minute.
    const QString zeros = write("zeros.jpg", QByteArray("\xFF\xD8\xFF", 3));
    // The qint64 cast keeps 4 << 30 from overflowing int. Resizing fills the file with zeros after
    // the three marker bytes.
    QVERIFY(QFile::resize(zeros, qint64(4) << 30));
    QTest::newRow("jpeg marker then 4 GiB of zeros") << zeros << "truncated or damaged";
}

void CodecsTest::failsWithAReasonAndNeverCrashes() {
    QFETCH(QString, file);
    QFETCH(QString, mentions);

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY(!decoded.ok());
    QVERIFY(decoded.frames.isEmpty());
    QVERIFY(!decoded.reason.isEmpty());
    QVERIFY2(decoded.reason.contains(mentions, Qt::CaseInsensitive), qPrintable(decoded.reason));
    // The reduced path must fail the same way, not crash or hang on the same bytes.
    QVERIFY(!DecodeImageFile(file, QSize(16, 16)).ok());
}

void CodecsTest::reducedDecodeCoversTheRequestedSize_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QSize>("expected");

    // 800 x 600 divides exactly by 8, so each JPEG reduction below has an exact expected size.
    const QImage photo = ti::noise(800, 600);
    const QString jpeg = write("reduce.jpg", ti::encode(photo, "jpeg"));
    const QString odd = write("odd.jpg", ti::encode(ti::noise(801, 599), "jpeg"));
    const QString png = write("reduce.png", ti::encode(photo, "png"));
    // JPEG scales by 1/2, 1/4 or 1/8 in the decoder: the smallest that still covers the request.
    QTest::newRow("jpeg to an eighth") << jpeg << QSize(100, 60) << QSize(100, 75);
    QTest::newRow("jpeg to a quarter") << jpeg << QSize(200, 100) << QSize(200, 150);
    // 390 x 10: an eighth (100 wide) and a quarter (200) are too narrow, so a half (400 x 300) is
    // the smallest that covers it.
    QTest::newRow("jpeg wide request") << jpeg << QSize(390, 10) << QSize(400, 300);
    // 801 x 599 at an eighth is 100.125 x 74.875, rounded up to 101 x 75, which covers 100 x 70.
    QTest::newRow("jpeg odd size rounds up") << odd << QSize(100, 70) << QSize(101, 75);
    // The decoder never enlarges: a request above the picture returns its full size.
    QTest::newRow("jpeg request above full size") << jpeg << QSize(1920, 1080) << QSize(800, 600);
    // PNG has no scaled decode, so the picture is resized to cover 100 x 100 with its aspect kept:
    // the height becomes 100 and the width 800 * 100 / 600 = 133.3, rounded up to 134.
    QTest::newRow("png scaled after decoding") << png << QSize(100, 100) << QSize(134, 100);
    QTest::newRow("png request above full size") << png << QSize(900, 500) << QSize(800, 600);
}

void CodecsTest::reducedDecodeCoversTheRequestedSize() {
    QFETCH(QString, file);
    QFETCH(QSize, maxSize);
    QFETCH(QSize, expected);

    const DecodedImage reduced = DecodeImageFile(file, maxSize);
    QVERIFY2(reduced.ok(), qPrintable(reduced.reason));
    QCOMPARE(reduced.frames.size(), 1);
    const QSize size = reduced.frames.first().size();
    QCOMPARE(size, expected);
    // The result must cover the request clamped to the picture's own size.
    QVERIFY(size.width() >= std::min(maxSize.width(), 800));
    QVERIFY(size.height() >= std::min(maxSize.height(), 600));
}

void CodecsTest::jpegIsTurnedAsItsExifOrientationSays() {
    // Left half red, right half blue; orientation 6 means "turn clockwise to show".
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 32, 32, Qt::red);
    const QString file =
        write("turned.jpg", ti::withExifOrientation(ti::encode(image, "jpeg", 95), 6));

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    const QImage shown = decoded.frames.first();
    // Turned clockwise, the left red half is on top: point (16, 8) is red and point (16, 56) is
    // blue.
    QCOMPARE(shown.size(), QSize(32, 64));
    QVERIFY(qRed(shown.pixel(16, 8)) > 200 && qBlue(shown.pixel(16, 8)) < 60);
    QVERIFY(qBlue(shown.pixel(16, 56)) > 200 && qRed(shown.pixel(16, 56)) < 60);

    // The request is in shown orientation. An eighth would give 8 x 4, shown as 4 x 8, which is
    // too small; a quarter gives 16 x 8, shown as exactly 8 x 16.
    const DecodedImage reduced = DecodeImageFile(file, QSize(8, 16));
    QVERIFY(reduced.ok());
    QCOMPARE(reduced.frames.first().size(), QSize(8, 16));
}

void CodecsTest::everyExifOrientationTurnsAsQtDoes_data() {
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("orientation %d", orientation) << orientation;
    }
}

void CodecsTest::everyExifOrientationTurnsAsQtDoes() {
    QFETCH(int, orientation);
    const QString file =
        write(QStringLiteral("turn%1.jpg").arg(orientation),
              ti::withExifOrientation(ti::encode(ti::quadrants(64, 32), "jpeg", 95), orientation));
    // Qt's reader with autoTransform serves as the reference for what each orientation should look
    // like.
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage expected = reader.read();
    QVERIFY(!expected.isNull());

    // Runs once at full size and once reduced to cover 8 x 8. Only the aspect is compared, since
    // the reduced picture is smaller than Qt's.
    for (QSize maxSize : {QSize(), QSize(8, 8)}) {
        const DecodedImage decoded = DecodeImageFile(file, maxSize);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        const QImage shown = decoded.frames.first();
        QCOMPARE(shown.width() > shown.height(), expected.width() > expected.height());
        // Each quadrant's colour where Qt's own reader shows it.
        for (const QPointF at :
             {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
            // Positions are fractions of each picture's size, so pictures of different sizes are
            // sampled at the same place. A tolerance of 40 per channel absorbs JPEG loss at the
            // quadrant edges.
            const QRgb got = shown.pixel(int(at.x() * shown.width()), int(at.y() * shown.height()));
            const QRgb want =
                expected.pixel(int(at.x() * expected.width()), int(at.y() * expected.height()));
            QVERIFY2(std::abs(qRed(got) - qRed(want)) < 40 &&
                         std::abs(qGreen(got) - qGreen(want)) < 40 &&
                         std::abs(qBlue(got) - qBlue(want)) < 40,
                     qPrintable(QStringLiteral("%1 against %2").arg(got, 8, 16).arg(want, 8, 16)));
        }
    }
    // ReadShownSize must report the orientation-applied size without decoding.
    QCOMPARE(ReadShownSize(file), expected.size());
}

void CodecsTest::exifPointingOutsideItselfIsIgnored_data() {
    // Raw TIFF bytes. Each row declares a directory or entry count that does not fit in the data
    // that follows.
    QTest::addColumn<QByteArray>("tiff");  // the TIFF structure inside the EXIF block
    auto le32 = [](quint32 value) {
        QByteArray out(4, '\0');
        qToLittleEndian(value, out.data());
        return out;
    };
    // Offsets near 4 GiB once wrapped round to the block's start and were read far past it.
    QTest::newRow("directory at 4 GiB - 2")
        << QByteArray("II*\0", 4) + le32(0xFFFFFFFEu) + QByteArray(16, '\0');
    QTest::newRow("directory past the end")
        << QByteArray("II*\0", 4) + le32(4000) + QByteArray(16, '\0');
    // A directory at 8 that claims 0xFFFF entries, with only 12 bytes, enough for one entry, after
    // the count.
    QTest::newRow("65535 entries in 12 bytes")
        << QByteArray("II*\0", 4) + le32(8) + QByteArray("\xFF\xFF", 2) + QByteArray(12, '\0');
    QTest::newRow("big-endian, directory at 4 GiB - 1")
        << QByteArray("MM\0*\xFF\xFF\xFF\xFF", 8) + QByteArray(16, '\0');
}

// Builds the APP1 segment by hand, because withExifOrientation only writes well-formed TIFF.
// Decoding must still succeed at the stored 40 x 30, with no orientation applied.
void CodecsTest::exifPointingOutsideItselfIsIgnored() {
    QFETCH(QByteArray, tiff);
    const QByteArray jpeg = ti::encode(ti::quadrants(40, 30), "jpeg", 95);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The big-endian length counts the two length bytes and the payload, as in
    // withExifOrientation.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    const QString file =
        write(QStringLiteral("hostile-exif.jpg"), jpeg.left(2) + segment + payload + jpeg.mid(2));
    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(decoded.frames.first().size(), QSize(40, 30));
    QCOMPARE(ReadShownSize(file), QSize(40, 30));
}

void CodecsTest::survivesEveryTruncation() {
    // Whatever a cut leaves, the answer is a picture or a reason: no crash, no hang, no
    // "success" without frames.
    const QImage picture = ti::noise(48, 32);
    const QList<QPair<QString, QByteArray>> samples = {
        {"t.jpg", ti::encode(picture, "jpeg")},
        {"t.png", ti::encode(picture, "png")},
        {"t.gif", ti::gif({12, 8})},
        {"t.tif", ti::tiff({{12, 8}, {6, 4}})},
        {"t.ico", ti::icon({{16, 16}, {32, 32}})},
        {"t.bmp", ti::encode(picture, "bmp")},
        {"t.tga", ti::tga(picture, 24, true)},
        {"t.wbmp", ti::encode(picture.convertToFormat(QImage::Format_Mono), "wbmp")},
    };
    for (const auto& [name, bytes] : samples) {
        // Cuts fall at 0/24 to 23/24 of each file. The first cut is an empty file, and the
        // complete file is never written. For a 240-byte file, step 5 keeps 50 bytes.
        for (int step = 0; step < 24; ++step) {
            const qsizetype length = bytes.size() * step / 24;
            const QString file =
                write(QStringLiteral("cut-%1-%2").arg(step).arg(name), bytes.left(length));
            // Both the full path and the reduced path (covering 4 x 4) get every cut.
            for (QSize maxSize : {QSize(), QSize(4, 4)}) {
                const DecodedImage decoded = DecodeImageFile(file, maxSize);
                // Either frames and no reason, or a reason and no frames.
                QVERIFY2(decoded.reason.isEmpty() != decoded.frames.isEmpty(), qPrintable(file));
                for (const QImage& frame : decoded.frames) {
                    QVERIFY2(!frame.isNull(), qPrintable(file));
                }
            }
        }
    }
}

namespace {

// Colour waves of a few periods, so that a reduced decode lacking the frequencies it shows
// comes out visibly flatter.
QImage waves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    constexpr double kTurn = 6.283185307179586;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Periods of 37, 29 and 53 pixels along x, y and the diagonal. An amplitude of 100
            // around 128 keeps every channel within 28 to 228, so nothing clips.
            row[x] = qRgb(int(128 + 100 * std::sin(kTurn * x / 37)),
                          int(128 + 100 * std::sin(kTurn * y / 29)),
                          int(128 + 100 * std::sin(kTurn * (x + y) / 53)));
        }
    }
    return image;
}

// The mean difference per channel of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            sum += std::abs(qRed(l[x]) - qRed(r[x])) + std::abs(qGreen(l[x]) - qGreen(r[x])) +
                   std::abs(qBlue(l[x]) - qBlue(r[x]));
        }
    }
    return sum / (3.0 * left.width() * left.height());
}

}  // namespace

void CodecsTest::reducedProgressiveJpegLooksLikeTheBaselineOne_data() {
    // Each reduction divides 640 x 480 exactly, into 80 x 60, 160 x 120, 320 x 240 or the whole
    // picture.
    QTest::addColumn<int>("reduction");
    QTest::addColumn<double>("tolerance");
    // The same coefficients either way, but the progressive file's reduced decode stops before
    // the scans that refine them.
    QTest::newRow("eighth") << 8 << 1.0;
    QTest::newRow("quarter") << 4 << 2.0;
    QTest::newRow("half") << 2 << 4.0;
    // At full size every scan is used, so progressive and baseline must decode identically.
    QTest::newRow("whole") << 1 << 0.0;
}

void CodecsTest::reducedProgressiveJpegLooksLikeTheBaselineOne() {
    QFETCH(int, reduction);
    QFETCH(double, tolerance);
    const QImage picture = waves(640, 480);
    const QString baseline = write("waves.jpg", ti::encode(picture, "jpeg", 90));
    const QString progressive = write("waves-progressive.jpg", ti::progressiveJpeg(picture, 90));
    const QSize size(640 / reduction, 480 / reduction);

    const DecodedImage fromBaseline = DecodeImageFile(baseline, size);
    const DecodedImage fromProgressive = DecodeImageFile(progressive, size);
    QVERIFY2(fromProgressive.ok(), qPrintable(fromProgressive.reason));
    QVERIFY(fromBaseline.ok());
    // The exact size is expected because 640 / r and 480 / r are the JPEG scales themselves, so no
    // further resizing happens.
    QCOMPARE(fromProgressive.frames.first().size(), size);
    QCOMPARE(fromBaseline.frames.first().size(), size);
    const double difference =
        meanDifference(fromProgressive.frames.first(), fromBaseline.frames.first());
    QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
}

void CodecsTest::progressiveJpegCutAfterItsFirstScansShowsOnlyReduced_data() {
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<bool>("shown");
    // Left: the DC terms, the luminance's first five terms and all of the (4:2:0) chroma's.
    QTest::newRow("an eighth") << QSize(80, 60) << true;
    QTest::newRow("a quarter") << QSize(160, 120) << true;
    // With the luminance cut after its first terms, a half-size decode lacks coefficients it needs
    // and must fail with a reason.
    QTest::newRow("a half needs more of the luminance") << QSize(320, 240) << false;
    QTest::newRow("the whole picture needs every scan") << QSize() << false;
}

void CodecsTest::progressiveJpegCutAfterItsFirstScansShowsOnlyReduced() {
    QFETCH(QSize, maxSize);
    QFETCH(bool, shown);
    const QImage picture = waves(640, 480);
    // cutBeforeScan(..., 5) keeps the header and the first four scans of the progressive file.
    const QString file =
        write("cut-progressive.jpg", ti::cutBeforeScan(ti::progressiveJpeg(picture), 5));
    const DecodedImage decoded = DecodeImageFile(file, maxSize);
    QVERIFY2(decoded.ok() == shown, qPrintable(decoded.reason));
    // A reason is present exactly when the decode was refused.
    QCOMPARE(decoded.reason.isEmpty(), shown);
    if (shown) {
        QCOMPARE(decoded.frames.first().size(), maxSize);
        const double difference = meanDifference(
            decoded.frames.first(),
            DecodeImageFile(write("whole.jpg", ti::encode(picture, "jpeg", 90)), maxSize)
                .frames.first());
        QVERIFY2(difference < 3.0, qPrintable(QString::number(difference)));
    }
}

void CodecsTest::decodesConcurrently() {
    const QString jpeg = write("threads.jpg", ti::encode(ti::noise(300, 200), "jpeg"));
    const QString gif = write("threads.gif", ti::gif({10, 10}));
    // The single-threaded result is the reference each threaded decode must equal exactly.
    const QImage expected = DecodeImageFile(jpeg).frames.value(0);
    QVERIFY(!expected.isNull());
    // Atomic because both threads increment it.
    std::atomic<int> wrong{0};
    auto work = [&] {
        for (int i = 0; i < 20; ++i) {
            // value(0) gives a null image when there are no frames, so a failed decode counts as
            // wrong instead of crashing. The GIF must keep all 3 frames from ti::gif's default.
            if (DecodeImageFile(jpeg).frames.value(0) != expected ||
                DecodeImageFile(gif).frames.size() != 3) {
                ++wrong;
            }
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    QCOMPARE(wrong.load(), 0);
}

void CodecsTest::pictureLoaderReturnsTheLargestIcon() {
    // The largest size is listed in the middle, so picking the first or last entry fails.
    const PictureResult icon =
        LoadPicture(write("pick.ico", ti::icon({{16, 16}, {48, 48}, {32, 32}})));
    QVERIFY2(icon.ok(), qPrintable(icon.reason));
    QCOMPARE(icon.picture.size(), QSize(48, 48));

    const PictureResult cursor =
        LoadPicture(write("pick.cur", ti::icon({{32, 32}, {24, 24}}, true)));
    QVERIFY2(cursor.ok(), qPrintable(cursor.reason));
    QCOMPARE(cursor.picture.size(), QSize(32, 32));
}

void CodecsTest::pictureLoaderReadsDibFiles() {
    const QImage picture = ti::quadrants(20, 10);
    const QByteArray bmp = ti::encode(picture, "bmp");

    const PictureResult withHeader = LoadPicture(write("file.dib", bmp));
    QVERIFY2(withHeader.ok(), qPrintable(withHeader.reason));
    // BMP is lossless, so pixels are compared exactly after converting to the quadrants' RGB32.
    QCOMPARE(withHeader.picture.convertToFormat(QImage::Format_RGB32), picture);

    // The clipboard's packed form: the same bitmap without its 14-byte file header.
    const PictureResult packed = LoadPicture(write("packed.dib", bmp.mid(14)));
    QVERIFY2(packed.ok(), qPrintable(packed.reason));
    QCOMPARE(packed.picture.convertToFormat(QImage::Format_RGB32), picture);

    // No extension: any picture, by its contents.
    const PictureResult bare = LoadPicture(write("noextension", ti::encode(picture, "png")));
    QVERIFY2(bare.ok(), qPrintable(bare.reason));
    QCOMPARE(bare.picture.size(), picture.size());
}

void CodecsTest::pictureLoaderExplainsFailure() {
    const PictureResult missing = LoadPicture(path("absent.ico"));
    QVERIFY(!missing.ok());
    QVERIFY(!missing.reason.isEmpty());
    // Only the reserved and type fields of an icon header, with no image count and no directory.
    const PictureResult broken = LoadPicture(write("broken.ico", QByteArray("\0\0\1\0", 4)));
    QVERIFY(!broken.ok());
    QVERIFY(!broken.reason.isEmpty());
}

QTEST_GUILESS_MAIN(CodecsTest)
#include "tst_codecs.moc"
