/*
 * Tests the explorer's thumbnail geometry, thumbnail making, folder listing, thumbnail queue, scan
 * driver, item model budget and input rules against real files in sandbox folders. Thumbnail tests
 * write pictures with Qt or the ImageMagick convert tool and check size, colour and canvas pixels.
 * Queue and scan tests replace the picture maker with fake makers that label a one-pixel image
 * with its path, and they hold or release a single worker through semaphores so that the queue can
 * be rearranged while a job is known to be running. Results are read from QSignalSpy records,
 * model kinds and lists recorded inside the makers. A maker that runs on a worker thread writes
 * through a mutex when the test thread reads the same list.
 */
#include <QBuffer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>

#include "ExplorerSandbox.h"
#include "app/FileNames.h"
#include "common/RawNames.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExplorerScan.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"
#include "explorer/ScanPlan.h"
#include "explorer/SelectionRules.h"
#include "explorer/ThumbnailGeometry.h"
#include "explorer/ThumbnailMaker.h"
#include "explorer/ThumbnailQueue.h"

namespace lorvane {

namespace {

// Built once from ExplorerExtensions and passed to every PlanScan, GetImageList and run call, so
// all listings here use the same extension filter.
const QString kExplorerList = NormalizedExtList(ExplorerExtensions);

// Reduces each entry to the part of its path after the last slash and wraps folders in brackets,
// so a whole plan can be compared with one string list; a folder entry "/tmp/s/album9" becomes
// "[album9]".
QStringList NamesOf(const QList<ExplorerEntry>& entries) {
    QStringList names;
    for (const ExplorerEntry& entry : entries) {
        names.push_back((entry.isFolder ? QStringLiteral("[") : QString()) +
                        entry.path.mid(entry.path.lastIndexOf(QLatin1Char('/')) + 1) +
                        (entry.isFolder ? QStringLiteral("]") : QString()));
    }
    return names;
}

// Every channel must exceed 250, which leaves room for rounding while still telling the white
// canvas from any test colour.
bool IsWhite(QRgb pixel) {
    return qRed(pixel) > 250 && qGreen(pixel) > 250 && qBlue(pixel) > 250;
}

// Each channel must differ by less than 12, which absorbs JPEG and scaling error: (205, 35, 30) is
// near (200, 40, 30), but (213, 40, 30) is not.
bool IsNear(QRgb pixel, QColor colour) {
    return std::abs(qRed(pixel) - colour.red()) < 12 &&
           std::abs(qGreen(pixel) - colour.green()) < 12 &&
           std::abs(qBlue(pixel) - colour.blue()) < 12;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table that the
// slot of the same name reads row by row with QFETCH.
class TestExplorerScan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pure arithmetic of thumbnail sizes, with no files involved.
    void roundingTakesHalvesToEven_data();
    void roundingTakesHalvesToEven();
    void thumbnailGeometryFollowsTheRatioRule_data();
    void thumbnailGeometryFollowsTheRatioRule();

    // Thumbnails made by MakeThumbnail from files written on disk.
    void thumbnailIsMadeAtItsFinalSize_data();
    void thumbnailIsMadeAtItsFinalSize();
    void palettedImageKeepsItsColoursWhenReduced_data();
    void palettedImageKeepsItsColoursWhenReduced();
    void orientationTagTurnsTheThumbnail();
    void thumbnailHasTheShapeTheViewerShows_data();
    void thumbnailHasTheShapeTheViewerShows();
    void iconKeepsItsPictureAsLoaded();
    void undecodableFileGivesReasonAndMissingFileCountsAsVanished();

    // Folder listing with PlanScan, including names that are not UTF-8 and special files.
    void planListsFoldersFirstThenImagesInNameOrder();
    void planOfMissingFolderIsEmptyAndTrailingSeparatorChangesNothing();
    void hostileEntriesAreListedByTheirBytesOrNotAtAll_data();
    void hostileEntriesAreListedByTheirBytesOrNotAtAll();

    // ThumbnailQueue ordering, cancelling and dropping, using a worker held on its first job.
    void queueMakesEveryRequestOnce();
    void visibleRequestsGoFirstInTheLatestOrder();
    void cancelledRequestsDeliverNothing();
    void readBacksThatLeaveTheScreenAreDropped();
    void memoryBudgetDropsTheLeastRecentlyShown();
    void droppedThumbnailsAreReadBackOnScreen();

    // ExplorerScan runs with fake makers, yields, overtaking runs and scrolling.
    void scanNamesEveryItemYieldingAfterTheFirstAndEvery20th();
    void newerRunInTheYieldOvertakesTheOlder();
    void thumbnailsOnScreenComeFirstAndFollowScrolling();
    void standInIsShownUntilTheRealThumbnailComes();

    // Pure decision functions for keys, mouse buttons, deletion and removal.
    void keyReleaseRules_data();
    void keyReleaseRules();
    void mouseReleaseRules_data();
    void mouseReleaseRules();
    void deleteIsPermanentOnlyWithShift();
    void removalPlan_data();
    void removalPlan();
};

void TestExplorerScan::roundingTakesHalvesToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("46.5 down") << 46.5 << 46;
    QTest::newRow("47.5 up") << 47.5 << 48;
    QTest::newRow("46.67 nearest") << 46.67 << 47;
    QTest::newRow("0.5 to zero") << 0.5 << 0;
    QTest::newRow("-2.5 to even") << -2.5 << -2;
}

void TestExplorerScan::roundingTakesHalvesToEven() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

// Each row traces the rule. For 300x100 the width becomes 140 and the height 140*100/300 = 46.67,
// which rounds to 47; the ratio 3 reaches 1.8, so a 140x140 canvas is used, with y offset
// (140-47)/2 = 46.5, which rounds to 46 by half-even.
void TestExplorerScan::thumbnailGeometryFollowsTheRatioRule_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPoint>("offset");

    const QSize square(140, 140);
    // A ratio of 1.33 is below 1.8, so the canvas equals the scaled picture and the offset stays
    // at zero.
    QTest::newRow("400x300 ratio 1.33: no canvas")
        << QSize(400, 300) << QSize(140, 105) << QSize(140, 105) << QPoint(0, 0);
    // Portraits keep a width of 140: the height is 140*400/300 = 186.67, which rounds to 187, so a
    // thumbnail may be taller than the 140 cell.
    QTest::newRow("300x400 portrait: taller than 140")
        << QSize(300, 400) << QSize(140, 187) << QSize(140, 187) << QPoint(0, 0);
    QTest::newRow("300x100 ratio 3: y 46.5 to 46")
        << QSize(300, 100) << QSize(140, 47) << square << QPoint(0, 46);
    QTest::newRow("100x300 tall: 46.67 wide at x 46")
        << QSize(100, 300) << QSize(47, 140) << square << QPoint(46, 0);
    // At exactly 1.8 the canvas applies: 140*100/180 = 77.78 rounds to 78, and the offset is
    // (140-78)/2 = 31.
    QTest::newRow("180x100 ratio exactly 1.8 takes the canvas")
        << QSize(180, 100) << QSize(140, 78) << square << QPoint(0, 31);
    // 179/100 = 1.79 is below the threshold, so the result keeps the same 140x78 size with no
    // canvas.
    QTest::newRow("179x100 just below 1.8")
        << QSize(179, 100) << QSize(140, 78) << QSize(140, 78) << QPoint(0, 0);
    QTest::newRow("100x180 tall at exactly 1.8")
        << QSize(100, 180) << QSize(78, 140) << square << QPoint(31, 0);
    // Also below the threshold, so the width is 140 and the height is 140*179/100 = 250.6, which
    // rounds to 251.
    QTest::newRow("100x179 portrait just below 1.8")
        << QSize(100, 179) << QSize(140, 251) << QSize(140, 251) << QPoint(0, 0);
    QTest::newRow("square") << QSize(50, 50) << square << square << QPoint(0, 0);
    // 140/10000 of a pixel would round to 0, but the height is expected to stay 1; the offset is
    // (140-1)/2 = 69.5, which goes to the even 70.
    QTest::newRow("10000x1 strip keeps one pixel")
        << QSize(10000, 1) << QSize(140, 1) << square << QPoint(0, 70);
    // 140*2000/40000 = 7, and the offset is (140-7)/2 = 66.5, which rounds to the even 66.
    QTest::newRow("large panorama beyond 16 bits")
        << QSize(40000, 2000) << QSize(140, 7) << square << QPoint(0, 66);
    // A zero width yields invalid sizes for both the scaled picture and the canvas, with a zero
    // offset.
    QTest::newRow("empty") << QSize(0, 10) << QSize() << QSize() << QPoint(0, 0);
}

void TestExplorerScan::thumbnailGeometryFollowsTheRatioRule() {
    QFETCH(QSize, image);
    QFETCH(QSize, scaled);
    QFETCH(QSize, canvas);
    QFETCH(QPoint, offset);
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(image);
    QCOMPARE(geometry.scaledSize, scaled);
    QCOMPARE(geometry.canvasSize, canvas);
    QCOMPARE(geometry.offset, offset);
    // hasCanvas is expected exactly when the canvas is the 140 square and differs from the scaled
    // size, so the 50x50 row, which scales to fill the square, has no canvas.
    QCOMPARE(geometry.hasCanvas, canvas == QSize(140, 140) && scaled != canvas);
}

void TestExplorerScan::thumbnailIsMadeAtItsFinalSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QPoint>("whiteAt");  // a canvas pixel, or (-1,-1) without canvas

    QTest::newRow("png 400x300") << "a.png" << QSize(400, 300) << QSize(140, 105) << QPoint(-1, -1);
    QTest::newRow("bmp 300x100 on canvas")
        << "b.bmp" << QSize(300, 100) << QSize(140, 140) << QPoint(70, 10);
    QTest::newRow("tif 100x300 on canvas")
        << "c.tif" << QSize(100, 300) << QSize(140, 140) << QPoint(10, 70);
    // Large enough for the decoder to scale in the DCT (1/8 still covers 140 x 105).
    QTest::newRow("jpg 1600x1200 reduced decode")
        << "d.jpg" << QSize(1600, 1200) << QSize(140, 105) << QPoint(-1, -1);
    // The same portrait rule as the geometry table: 140 wide and 187 high.
    QTest::newRow("jpg 1200x1600 portrait")
        << "e.jpg" << QSize(1200, 1600) << QSize(140, 187) << QPoint(-1, -1);
    QTest::newRow("tiny png enlarged to 140")
        << "f.tif" << QSize(20, 15) << QSize(140, 105) << QPoint(-1, -1);
}

// Writes a one-colour file through sandbox.addImage. The thumbnail must then have its final size
// from the geometry rule, no alpha channel, the colour at its centre, and white canvas at whiteAt;
// (70, 10) lies above the 47-pixel band that starts at y 46.
void TestExplorerScan::thumbnailIsMadeAtItsFinalSize() {
    QFETCH(QString, name);
    QFETCH(QSize, image);
    QFETCH(QSize, thumbnail);
    QFETCH(QPoint, whiteAt);
    ExplorerSandbox sandbox;
    const QColor colour(200, 40, 30);
    const QString file = sandbox.addImage(name, image, colour);

    const Thumbnail made = MakeThumbnail(file);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    QCOMPARE(made.picture.size(), thumbnail);
    QVERIFY(!made.picture.hasAlphaChannel());
    // The centre always lies inside the scaled picture, because the offset centres that picture on
    // the canvas.
    const QPoint centre(thumbnail.width() / 2, thumbnail.height() / 2);
    QVERIFY(IsNear(made.picture.pixel(centre), colour));
    if (whiteAt != QPoint(-1, -1)) {
        QVERIFY(IsWhite(made.picture.pixel(whiteAt)));
    }
}

void TestExplorerScan::palettedImageKeepsItsColoursWhenReduced_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bits");  // the depth the file must store
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("magick");  // written by ImageMagick, else by Qt

    // Qt writes every palette PNG at 8 bits; ImageMagick writes what it is told.
    QTest::newRow("magick png 1-bit 400x300") << "p1.png" << 1 << QSize(400, 300) << true;
    QTest::newRow("magick png 2-bit 400x300") << "p2.png" << 2 << QSize(400, 300) << true;
    QTest::newRow("magick png 4-bit 400x300") << "p4.png" << 4 << QSize(400, 300) << true;
    QTest::newRow("magick bmp 1-bit 600x450") << "m1.bmp" << 1 << QSize(600, 450) << true;
    QTest::newRow("qt png 1-bit 1000x3000 on canvas")
        << "tall.png" << 1 << QSize(1000, 3000) << false;
    QTest::newRow("qt png 8-bit 400x300") << "p8.png" << 8 << QSize(400, 300) << false;
    QTest::newRow("qt bmp 1-bit 600x450") << "b1.bmp" << 1 << QSize(600, 450) << false;
    QTest::newRow("qt bmp 4-bit 600x450") << "b4.bmp" << 4 << QSize(600, 450) << false;
    QTest::newRow("qt bmp 8-bit 600x450") << "b8.bmp" << 8 << QSize(600, 450) << false;
}

// Writes a palette file with convert or with Qt and checks from its header that the requested
// depth was stored. It then requires every pixel of the scaled area to stay near the one colour,
// so a reduction that blended in other palette entries, black or white would fail.
void TestExplorerScan::palettedImageKeepsItsColoursWhenReduced() {
    QFETCH(QString, name);
    QFETCH(int, bits);
    QFETCH(QSize, image);
    QFETCH(bool, magick);
    const QColor colour(0, 40, 200);
    ExplorerSandbox sandbox;
    const QString file = sandbox.pathOf(name);
    // Chooses both the header byte that holds the depth and the convert options that force a
    // palette.
    const bool png = name.endsWith(QLatin1String(".png"));
    if (magick) {
        QProcess convert;
        QStringList arguments{QStringLiteral("-size"),
                              QStringLiteral("%1x%2").arg(image.width()).arg(image.height()),
                              QStringLiteral("xc:rgb(0,40,200)")};
        if (png) {
            // Colour type 3 is PNG's indexed-colour type, and bit-depth sets how many bits each
            // index takes.
            arguments << QStringLiteral("-define") << QStringLiteral("png:color-type=3")
                      << QStringLiteral("-define") << QStringLiteral("png:bit-depth=%1").arg(bits)
                      << file;
        } else {
            // Forces a palette BMP, and the BMP3: prefix picks the version 3 header layout.
            arguments << QStringLiteral("-type") << QStringLiteral("palette")
                      << QStringLiteral("BMP3:") + file;
        }
        // Needs convert on the PATH; the test fails if the tool does not finish within 30 seconds
        // or exits with a nonzero code.
        convert.start(QStringLiteral("convert"), arguments);
        QVERIFY2(convert.waitForFinished(30000) && convert.exitCode() == 0,
                 "convert (ImageMagick, which setup.sh installs) failed");
    } else {
        // A palette of colours only (neither black nor white), the picture in one of them.
        const int colours = 1 << bits;
        // Qt's one-bit format is used only for 1 bit; other depths use Indexed8 with a shorter
        // colour table, and the header check then shows what Qt actually wrote.
        QImage picture(image, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        QList<QRgb> palette;
        for (int i = 0; i < colours; ++i) {
            // The formula keeps red in 51–200, green in 40–139 and blue in 30–199, so no entry is
            // pure black or white.
            palette.append(qRgb(200 - (i * 7) % 150, 40 + (i * 13) % 100, 30 + (i * 29) % 170));
        }
        // The last entry becomes the test colour, and the fill uses that index, so the whole
        // picture is that colour; with 1 bit, entry 0 is (200, 40, 30) and entry 1 is the blue.
        palette[colours - 1] = colour.rgb();
        picture.setColorTable(palette);
        picture.fill(uint(colours - 1));
        QVERIFY(picture.save(file));
    }
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray head = written.read(32);
    // Byte 24 of a PNG is the IHDR bit depth, and byte 28 of a BMP is the low byte of bits per
    // pixel; matching them confirms that each row tests the depth it names.
    QCOMPARE(int(uchar(head.at(png ? 24 : 28))), bits);

    const Thumbnail made = MakeThumbnail(file);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    // For example, 1000x3000 has ratio 3, so the canvas is the 140 square with the picture scaled
    // to 47x140 at x 46.
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(image);
    QCOMPARE(made.picture.size(), geometry.canvasSize);
    // Only the scaled area is checked, because the canvas around it is white, not the colour.
    for (int y = 0; y < geometry.scaledSize.height(); ++y) {
        for (int x = 0; x < geometry.scaledSize.width(); ++x) {
            const QRgb pixel = made.picture.pixel(geometry.offset + QPoint(x, y));
            QVERIFY2(IsNear(pixel, colour),
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
        }
    }
}

void TestExplorerScan::orientationTagTurnsTheThumbnail() {
    ExplorerSandbox sandbox;
    // A landscape picture whose EXIF tag says "turn a quarter clockwise" (orientation 6): left
    // half red, right half blue, so the turned picture is red on top.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width() / 2; ++x) {
            picture.setPixelColor(x, y, Qt::red);
        }
    }
    // The JPEG is first encoded in memory without any EXIF data; the orientation segment is
    // spliced in afterwards.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "jpg"));
    }
    const QByteArray tiff(
        "II*\0\x08\0\0\0"                     // little endian, IFD at 8
        "\x01\0"                              // one entry
        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"  // orientation, SHORT, 6
        "\0\0\0\0",                           // no next IFD
        26);
    // EXIF segments start with "Exif" followed by two zero bytes, and the TIFF block comes after
    // them.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes: a payload of 6 + 26 = 32
    // bytes gives 34.
    app1.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    // Offset 2 is right after JPEG's two-byte start-of-image marker, so the APP1 segment becomes
    // the first segment.
    jpeg.insert(2, app1 + payload);
    const QString file = sandbox.addFile(QStringLiteral("turned.jpg"), jpeg);

    const Thumbnail made = MakeThumbnail(file);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    // Turned, the picture is 600x800, which scales to 140 x 186.67, rounded to 187; an unturned
    // picture would give 140x105.
    QCOMPARE(made.picture.size(), QSize(140, 187));
    // Rows 20 and 166 lie well away from the seam in the middle of the 187 rows, so JPEG blur at
    // the edge does not matter.
    QVERIFY(IsNear(made.picture.pixel(70, 20), Qt::red));
    QVERIFY(IsNear(made.picture.pixel(70, 166), Qt::blue));
}

// Formats written by convert; the sizes follow the ratio rule, so the 20x60 row is enlarged to
// 47x140.
void TestExplorerScan::thumbnailHasTheShapeTheViewerShows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("scaled");
    // An uncompressed TGA without footer, as ImageMagick writes it: Qt's TGA reader refuses it and
    // Qt's icon reader takes its header for a cursor of 256 x 256.
    QTest::newRow("tga 300x100") << "wide.tga" << QSize(300, 100) << QSize(140, 47);
    QTest::newRow("tga 20x60") << "small.tga" << QSize(20, 60) << QSize(47, 140);
    QTest::newRow("psd 100x300") << "tall.psd" << QSize(100, 300) << QSize(47, 140);
    QTest::newRow("pcx 300x100") << "wide.pcx" << QSize(300, 100) << QSize(140, 47);
}

void TestExplorerScan::thumbnailHasTheShapeTheViewerShows() {
    QFETCH(QString, name);
    QFETCH(QSize, image);
    QFETCH(QSize, scaled);
    ExplorerSandbox sandbox;
    const QString file = sandbox.pathOf(name);
    QProcess convert;
    convert.start(
        QStringLiteral("convert"),
        {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(image.width()).arg(image.height()),
         QStringLiteral("xc:rgb(0,40,200)"), file});
    QVERIFY2(convert.waitForFinished(30000) && convert.exitCode() == 0,
             "convert (ImageMagick, which setup.sh installs) failed");

    const Thumbnail made = MakeThumbnail(file);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(image);
    QCOMPARE(geometry.scaledSize, scaled);
    // Expects the full canvas size, not only the scaled size.
    QCOMPARE(made.picture.size(), geometry.canvasSize);
    // Samples the centre of the scaled picture at its offset inside the canvas.
    QVERIFY(IsNear(
        made.picture.pixel(geometry.offset + QPoint(scaled.width() / 2, scaled.height() / 2)),
        QColor(0, 40, 200)));
    // Every row here has ratio 3 and so gets a canvas; its corner (0, 0) lies outside the scaled
    // area and must be white.
    if (geometry.hasCanvas) {
        QVERIFY(IsWhite(made.picture.pixel(0, 0)));
    }
}

// An icon smaller than the cell keeps its own 48x48 size and its alpha channel, with a transparent
// corner pixel; a 256 icon is reduced to the 140 cell size.
void TestExplorerScan::iconKeepsItsPictureAsLoaded() {
    ExplorerSandbox sandbox;
    const Thumbnail small = MakeThumbnail(sandbox.addIcon(QStringLiteral("small.ico"), 48));
    QVERIFY2(small.ok(), qPrintable(small.reason));
    QCOMPARE(small.picture.size(), QSize(48, 48));
    QVERIFY(small.picture.hasAlphaChannel());
    QCOMPARE(qAlpha(small.picture.pixel(0, 0)), 0);

    // Larger than the cell shows: kept at the size the cell shows it, not at full size.
    const Thumbnail large = MakeThumbnail(sandbox.addIcon(QStringLiteral("large.ico"), 256));
    QVERIFY2(large.ok(), qPrintable(large.reason));
    QCOMPARE(large.picture.size(), QSize(140, 140));
}

// Tells apart three failures: a file that cannot be decoded gives a reason, an empty file fails
// without counting as vanished, and only a path with no file counts as vanished.
void TestExplorerScan::undecodableFileGivesReasonAndMissingFileCountsAsVanished() {
    ExplorerSandbox sandbox;
    const Thumbnail corrupt = MakeThumbnail(sandbox.addCorrupt(QStringLiteral("bad.jpg")));
    QVERIFY(!corrupt.ok());
    QVERIFY(!corrupt.vanished);
    QVERIFY(!corrupt.reason.isEmpty());

    const Thumbnail empty = MakeThumbnail(sandbox.addFile(QStringLiteral("empty.png")));
    QVERIFY(!empty.ok());
    QVERIFY(!empty.vanished);

    // No file is created at this path, so MakeThumbnail has to report it as vanished rather than
    // merely undecodable.
    const Thumbnail missing = MakeThumbnail(sandbox.pathOf(QStringLiteral("gone.png")));
    QVERIFY(!missing.ok());
    QVERIFY(missing.vanished);
}

void TestExplorerScan::planListsFoldersFirstThenImagesInNameOrder() {
    ExplorerSandbox sandbox;
    for (const char* name : {"img10.jpg", "img2.JPG", "Img1.png", ".hidden.gif", "notes.txt",
                             "photo.jpeg", "scan.tif"}) {
        sandbox.addFile(QLatin1String(name), "x");
    }
    for (const char* name : {"x.jpg", "Beta", "alpha", "album10", "album9"}) {
        sandbox.addFolder(QLatin1String(name));
    }

    const QList<ExplorerEntry> plan = PlanScan(kExplorerList, sandbox.path());
    // Folders come first and are marked by brackets. Case is ignored (alpha before Beta), numbers
    // compare by value (album9 before album10, img2 before img10), and the hidden .hidden.gif is
    // listed.
    const QStringList expected{
        "[album9]",    "[album10]", "[alpha]",  "[Beta]",    "[x.jpg]",
        ".hidden.gif", "Img1.png",  "img2.JPG", "img10.jpg", "scan.tif",
    };
    QCOMPARE(NamesOf(plan), expected);
    // Entry paths are absolute: the sandbox folder joined with the name.
    QCOMPARE(plan.first().path, sandbox.pathOf(QStringLiteral("album9")));

    // The image items come in the order of the image list the viewer gets.
    QStringList files;
    for (const ExplorerEntry& entry : plan) {
        if (!entry.isFolder) {
            files.push_back(entry.path);
        }
    }
    // Image entries must equal, order included, what GetImageList returns for "*.*", so the
    // explorer and the viewer step through the same sequence.
    QCOMPARE(files, GetImageList(kExplorerList, sandbox.path(), QStringLiteral("*.*")));
}

void TestExplorerScan::planOfMissingFolderIsEmptyAndTrailingSeparatorChangesNothing() {
    ExplorerSandbox sandbox;
    sandbox.addFile(QStringLiteral("a.jpg"), "x");
    sandbox.addFolder(QStringLiteral("sub"));
    // A folder that does not exist yields an empty plan rather than an error.
    QVERIFY(PlanScan(kExplorerList, sandbox.pathOf(QStringLiteral("missing"))).isEmpty());
    // With an empty extension list, a.jpg is no longer listed, but the folder sub still is, so the
    // plan has one entry.
    QVERIFY(PlanScan(QString(), sandbox.path()).size() == 1);  // folders need no extension
    const QList<ExplorerEntry> plain = PlanScan(kExplorerList, sandbox.path());
    // A trailing slash yields the same plan, and the next check shows the paths are joined with a
    // single slash.
    QCOMPARE(PlanScan(kExplorerList, sandbox.path() + QLatin1Char('/')), plain);
    QCOMPARE(plain.last().path, sandbox.path() + QStringLiteral("/a.jpg"));
    // An empty folder string becomes the root separator alone.
    QCOMPARE(FolderWithSeparator(QString()), QStringLiteral("/"));
}

void TestExplorerScan::hostileEntriesAreListedByTheirBytesOrNotAtAll_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<char>("kind");          // f: file, d: folder, p: FIFO, l: link
    QTest::addColumn<QByteArray>("target");  // of a link
    QTest::addColumn<char>("listed");        // i: image, d: folder, -: not at all
    QTest::newRow("name not UTF-8") << QByteArray("b\xff.jpg") << 'f' << QByteArray() << 'i';
    QTest::newRow("folder name not UTF-8") << QByteArray("caf\xe9") << 'd' << QByteArray() << 'd';
    QTest::newRow("line break") << QByteArray("new\nline.jpg") << 'f' << QByteArray() << 'i';
    QTest::newRow("leading dash") << QByteArray("-rf.jpg") << 'f' << QByteArray() << 'i';
    // 251 x's plus ".jpg" gives 255 bytes, the usual longest name a folder entry may have.
    QTest::newRow("255 bytes") << QByteArray(251, 'x') + ".jpg" << 'f' << QByteArray() << 'i';
    QTest::newRow("FIFO named like an image")
        << QByteArray("pipe.jpg") << 'p' << QByteArray() << '-';
    QTest::newRow("/dev/zero linked in")
        << QByteArray("zero.jpg") << 'l' << QByteArray("/dev/zero") << '-';
    QTest::newRow("link to itself")
        << QByteArray("loop.jpg") << 'l' << QByteArray("loop.jpg") << '-';
    // Listed once, as a folder: nothing walks into it on its own.
    QTest::newRow("link back to its own folder")
        << QByteArray("again") << 'l' << QByteArray(".") << 'd';
}

// Names from other systems are listed and reach the entry by their own bytes; what cannot be
// read as a picture (a FIFO would block, /dev/zero never ends, a link loop leads nowhere) is
// not listed at all.
void TestExplorerScan::hostileEntriesAreListedByTheirBytesOrNotAtAll() {
    // The entry is created by its raw bytes with POSIX calls, since QString paths cannot hold
    // names that are not UTF-8. Next to it, plain.jpg is always written so the plan has a known
    // baseline.
    QFETCH(QByteArray, name);
    QFETCH(char, kind);
    QFETCH(QByteArray, target);
    QFETCH(char, listed);
    testing::RawNameDir dir;
    QVERIFY(dir.isValid());
    // encodeName turns the folder path into bytes, and the hostile name is appended as bytes, so
    // the entry's name is never decoded.
    const QByteArray entry = QFile::encodeName(dir.path()) + '/' + name;
    switch (kind) {
        case 'f':
            QVERIFY(testing::WriteRaw(entry, "x"));
            break;
        case 'd':
            QCOMPARE(::mkdir(entry.constData(), 0755), 0);
            break;
        case 'p':
            QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
            break;
        default:
            // The default case covers 'l': a symbolic link to target, which is not resolved when
            // it is created.
            QCOMPARE(::symlink(target.constData(), entry.constData()), 0);
            break;
    }
    QVERIFY(testing::WriteRaw(QFile::encodeName(dir.path()) + "/plain.jpg", "x"));

    const QList<ExplorerEntry> plan = PlanScan(kExplorerList, dir.path());
    const QStringList images = GetImageList(kExplorerList, dir.path(), QStringLiteral("*.*"));

    QList<ExplorerEntry> found;
    for (const ExplorerEntry& item : plan) {
        // Entries are matched by their native bytes, because the QString form of a name that is
        // not UTF-8 cannot be compared with the raw name directly.
        if (NativeName(item.path) == entry) {
            found.append(item);
        }
    }
    // plain.jpg is always listed, so the plan holds one entry when the hostile one is left out and
    // two when it is listed.
    QCOMPARE(plan.size(), listed == '-' ? 1 : 2);
    QCOMPARE(found.size(), listed == '-' ? 0 : 1);
    const QString path = NameFromNative(entry);
    QCOMPARE(images.contains(path), listed == 'i');
    if (listed != '-') {
        QCOMPARE(found.first().isFolder, listed == 'd');
        // The QString path of the listed entry must still lead to the entry, so converting bytes
        // to a path and back loses nothing.
        QCOMPARE(PathExists(found.first().path), true);
        // Shown with a replacement character for a byte that is not UTF-8, kept by its bytes.
        ExplorerItemModel model;
        // A single placeholder row is filled as an image with that path, so the display and path
        // roles can be read back.
        model.resetToPlaceholders(1);
        model.fillImage(0, found.first().path);
        const QModelIndex item = model.index(0, 0);
        // The shown name goes through DisplayName, while PathRole keeps the path unchanged, and
        // the shown text must carry no raw-byte form.
        QCOMPARE(model.data(item, Qt::DisplayRole).toString(), DisplayName(NameFromNative(name)));
        QCOMPARE(model.data(item, ExplorerItemModel::PathRole).toString(), found.first().path);
        QVERIFY(!HasRawBytes(model.data(item, Qt::DisplayRole).toString()));
    }
    // The scan keeps the entry: a file whose picture cannot be made is not taken for one that
    // has gone, nor a folder for one that is no longer a folder.
    ExplorerScan scan;
    scan.setThumbnailMaker([](const QString& file, bool) { return MakeThumbnail(file); }, 1);
    scan.setVisibleRows(0, 1);
    QCOMPARE(scan.run(kExplorerList, dir.path()), ExplorerScan::Outcome::Ended);
    // The run counts as settled once no row is still an Image or Placeholder, that is, every row
    // has reached some other kind after its thumbnail attempt.
    const auto settled = [&scan] {
        for (int row = 0; row < scan.model()->rowCount(); ++row) {
            const ExplorerItemModel::ItemKind shown = scan.model()->kindAt(row);
            if (shown == ExplorerItemModel::ItemKind::Image ||
                shown == ExplorerItemModel::ItemKind::Placeholder) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
    QCOMPARE(scan.model()->rowCount(), int(plan.size()));
    // Failed thumbnails must not remove entries: the row count and image paths still match the
    // listing.
    QCOMPARE(scan.ImagePaths(), images);
}

namespace {

// A thumbnail of one pixel, named by the path it was made for.
Thumbnail LabelledThumbnail(const QString& path, bool = true) {
    Thumbnail thumbnail;
    thumbnail.picture = QImage(1, 1, QImage::Format_RGB888);
    thumbnail.picture.fill(Qt::green);
    thumbnail.picture.setText(QStringLiteral("path"), path);
    return thumbnail;
}

// Each id gets the decimal string of itself as its path, so MadePaths shows the ids in delivery
// order.
QList<ThumbnailQueue::Request> Requests(std::initializer_list<int> ids) {
    QList<ThumbnailQueue::Request> requests;
    for (int id : ids) {
        requests.push_back(ThumbnailQueue::Request{quint64(id), QString::number(id)});
    }
    return requests;
}

// Takes the second argument of each made emission; other tests read the first as the id and the
// third as the Thumbnail.
QStringList MadePaths(const QSignalSpy& spy) {
    QStringList paths;
    for (const QList<QVariant>& call : spy) {
        paths.push_back(call.at(1).toString());
    }
    return paths;
}

// A maker whose first job holds its worker until released, so a test can rearrange the queue
// while the worker is known to be busy.
struct HeldFirstJob {
    // Released once, when the first job starts; the test acquires it to know the worker is busy.
    QSemaphore started;
    // The first job waits for this; the 10-second timeout keeps a failing test from hanging.
    QSemaphore release;
    // Atomic because the worker thread swaps it while the test thread may set it again, as
    // cancelledRequestsDeliverNothing does.
    std::atomic_bool first{true};

    ThumbnailQueue::Maker maker() {
        return [this](const QString& path, bool) {
            // exchange makes sure only one job blocks, even if calls race.
            if (first.exchange(false)) {
                started.release();
                release.tryAcquire(1, 10000);
            }
            return LabelledThumbnail(path);
        };
    }
};

}  // namespace

void TestExplorerScan::readBacksThatLeaveTheScreenAreDropped() {
    HeldFirstJob held;
    // There is one worker, so every later request waits while job 1 is held.
    ThumbnailQueue queue(held.maker(), nullptr, 1);
    QSignalSpy made(&queue, &ThumbnailQueue::made);
    queue.request(Requests({1, 2}), ThumbnailQueue::Priority::Other);
    // Waits until job 1 has started, so item 2 is still waiting when the screen changes.
    QVERIFY(held.started.tryAcquire(1, 10000));
    // On screen for a moment: item 2 of the scan, and item 9 read back after it was dropped.
    queue.prioritise({ThumbnailQueue::Request{2, QStringLiteral("2"), true, false},
                      ThumbnailQueue::Request{9, QStringLiteral("9"), true, true}});
    // The screen empties before the worker is free. Item 9 had no other request, so it is dropped,
    // while 2, which the scan asked for, stays; only 1 and 2 are made and nothing is left pending.
    queue.prioritise({});
    held.release.release();
    QTRY_COMPARE_WITH_TIMEOUT(made.count(), 2, 10000);
    QCOMPARE(MadePaths(made), (QStringList{"1", "2"}));
    QCOMPARE(queue.pending(), 0);
}

void TestExplorerScan::queueMakesEveryRequestOnce() {
    ExplorerSandbox sandbox;
    QList<ThumbnailQueue::Request> requests;
    for (int i = 0; i < 7; ++i) {
        requests.push_back(ThumbnailQueue::Request{
            quint64(i + 1), sandbox.addImage(QStringLiteral("p%1.png").arg(i), QSize(40 + i, 30))});
    }
    requests.push_back(ThumbnailQueue::Request{8, sandbox.addCorrupt(QStringLiteral("bad.png"))});
    // There is no maker and two workers, yet the test expects the seven images to decode and the
    // corrupt file to fail.
    ThumbnailQueue queue({}, nullptr, 2);
    QSignalSpy made(&queue, &ThumbnailQueue::made);
    queue.request(requests, ThumbnailQueue::Priority::Other);
    QTRY_COMPARE_WITH_TIMEOUT(made.count(), 8, 10000);

    QSet<quint64> ids;
    for (const QList<QVariant>& call : made) {
        const quint64 id = call.at(0).value<quint64>();
        ids.insert(id);
        QCOMPARE(call.at(2).value<Thumbnail>().ok(), id != 8);
    }
    // Eight emissions with eight distinct ids mean no request was made twice and none was lost.
    QCOMPARE(ids.size(), 8);
    QCOMPARE(queue.pending(), 0);
}

void TestExplorerScan::visibleRequestsGoFirstInTheLatestOrder() {
    HeldFirstJob held;
    ThumbnailQueue queue(held.maker(), nullptr, 1);
    QSignalSpy made(&queue, &ThumbnailQueue::made);
    // All eight requests are queued behind job 1, which the held maker keeps busy.
    queue.request(Requests({1, 2, 3, 4, 5, 6, 7, 8}), ThumbnailQueue::Priority::Other);
    QVERIFY(held.started.tryAcquire(1, 10000));

    // The user scrolls twice before the worker is free: the later screen counts, and what was on
    // the earlier one goes back to its place in the list.
    queue.prioritise(Requests({8, 6}));
    queue.prioritise(Requests({7, 3}));
    // Something on screen that was not asked for before (a thumbnail read back) joins them.
    queue.prioritise({ThumbnailQueue::Request{3, {}}, ThumbnailQueue::Request{7, {}},
                      ThumbnailQueue::Request{20, QStringLiteral("20")}});
    held.release.release();
    QTRY_COMPARE_WITH_TIMEOUT(made.count(), 9, 10000);
    // Job 1 was already running. 3, 7 and 20 follow in the order of the latest screen, and 8 and 6
    // from the first scroll go back among 2, 4 and 5 in list order. The empty paths sent for 3 and
    // 7 do not replace their earlier "3" and "7".
    QCOMPARE(MadePaths(made), (QStringList{"1", "3", "7", "20", "2", "4", "5", "6", "8"}));
}

void TestExplorerScan::cancelledRequestsDeliverNothing() {
    HeldFirstJob held;
    auto queue = std::make_unique<ThumbnailQueue>(held.maker(), nullptr, 1);
    QSignalSpy made(queue.get(), &ThumbnailQueue::made);
    queue->request(Requests({1, 2, 3, 4}), ThumbnailQueue::Priority::Other);
    QVERIFY(held.started.tryAcquire(1, 10000));
    // Ids 1 and 3 cover the two cancel cases: one in progress and one still waiting.
    queue->cancel(1);  // being made: its result is dropped
    queue->cancel(3);  // waiting: never made
    held.release.release();
    QTRY_COMPARE_WITH_TIMEOUT(made.count(), 2, 10000);
    QCOMPARE(MadePaths(made), (QStringList{"2", "4"}));

    // Cleared while one is being made, and destroyed before anything more is delivered.
    made.clear();
    // Re-arms the maker so the next first job blocks again.
    held.first = true;
    queue->request(Requests({5, 6, 7}), ThumbnailQueue::Priority::Visible);
    QVERIFY(held.started.tryAcquire(1, 10000));
    queue->clear();
    held.release.release();
    // Nothing counts as pending right after clear, even though a job is still running.
    QCOMPARE(queue->pending(), 0);
    // The queue is destroyed, then events are processed so any queued delivery would reach the
    // spy; none arrives.
    queue.reset();
    QCoreApplication::processEvents();
    QCOMPARE(made.count(), 0);
}

namespace {

// A folder of count empty files named f000.png, f001.png, ... (the fake makers need no pixels).
QStringList AddNamedFiles(const ExplorerSandbox& sandbox, int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files.push_back(
            sandbox.addFile(QStringLiteral("f%1.png").arg(i, 3, 10, QLatin1Char('0')), "x"));
    }
    return files;
}

QStringList ItemPaths(const ExplorerItemModel& model) {
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row) {
        paths.push_back(model.pathAt(row));
    }
    return paths;
}

}  // namespace

void TestExplorerScan::memoryBudgetDropsTheLeastRecentlyShown() {
    ExplorerItemModel model;
    model.resetToPlaceholders(12);
    QImage picture(100, 100, QImage::Format_RGB888);
    picture.fill(Qt::green);
    // A 100x100 RGB888 picture takes 30000 bytes (300-byte lines, already 4-aligned), so the
    // budget is 120000 bytes, room for four.
    model.setThumbnailBudget(4 * picture.sizeInBytes());
    QList<int> dropped;
    // A row that changes back to the Image kind has lost its picture and is recorded as dropped;
    // the slot reads only the first changed index.
    connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& index) {
        if (model.kindAt(index.row()) == ExplorerItemModel::ItemKind::Image) {
            dropped.push_back(index.row());
        }
    });
    const auto held = [&model] {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.kindAt(row) == ExplorerItemModel::ItemKind::Thumbnail) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    const auto path = [](int row) { return QStringLiteral("/photos/%1.png").arg(row); };

    // Rows 0 and 1 on screen; ten thumbnails come: those never shown go, farthest down first.
    model.markShown(0, 1);
    for (int row = 0; row < 10; ++row) {
        model.fillThumbnail(row, path(row), picture);
    }
    // Each of fills 4 through 9 is itself the farthest-down row never shown, so it is dropped as
    // it arrives, which leaves 0 to 3 held.
    QCOMPARE(held(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(dropped, (QList<int>{4, 5, 6, 7, 8, 9}));
    QCOMPARE(model.thumbnailBytes(), 4 * picture.sizeInBytes());
    // A dropped item keeps its name and path: only its picture is gone.
    QCOMPARE(model.nameAt(5), QStringLiteral("5.png"));
    // A dropped row shows the model's loading picture.
    QCOMPARE(model.pictureAt(5), model.pictures().loading);
    // Rows 10 and 11 were never filled and are not counted among the image paths.
    QCOMPARE(model.imagePaths().size(), 10);

    // Scrolled to rows 6 and 7, read back: the ones never shown make room first.
    dropped.clear();
    model.markShown(6, 7);
    model.fillThumbnail(6, path(6), picture);
    model.fillThumbnail(7, path(7), picture);
    QCOMPARE(held(), (QList<int>{0, 1, 6, 7}));
    // Rows 3 and 2, never shown, go to make room, the farther-down one first.
    QCOMPARE(dropped, (QList<int>{3, 2}));

    // Then row 8: rows 0 and 1 were shown longest ago; of those, the lower one goes.
    dropped.clear();
    model.markShown(8, 8);
    model.fillThumbnail(8, path(8), picture);
    // Rows 0 and 1 were shown earliest; row 1, the lower one, is dropped.
    QCOMPARE(held(), (QList<int>{0, 6, 7, 8}));

    // What is on screen stays, even past the budget.
    model.markShown(0, 11);
    for (int row = 0; row < 12; ++row) {
        model.fillThumbnail(row, path(row), picture);
    }
    // All twelve rows are on screen, so all twelve are held, three times the budget.
    QCOMPARE(held().size(), 12);
    model.markShown(0, 1);
    model.setThumbnailBudget(2 * picture.sizeInBytes());
    // Shrinking the budget trims at once, down to the two rows on screen.
    QCOMPARE(held(), (QList<int>{0, 1}));
    model.removeItem(0);
    // Removing row 0 subtracts its bytes, which leaves only the other held picture counted.
    QCOMPARE(model.thumbnailBytes(), picture.sizeInBytes());
}

void TestExplorerScan::droppedThumbnailsAreReadBackOnScreen() {
    ExplorerSandbox sandbox;
    const QStringList files = AddNamedFiles(sandbox, 30);
    ExplorerScan scan;
    // The maker runs on the worker thread while the test reads made, so both sides go through this
    // mutex.
    QMutex lock;
    QStringList made;
    scan.setThumbnailMaker(
        [&](const QString& path, bool standInWillDo) {
            QMutexLocker locked(&lock);
            made.push_back(QFileInfo(path).fileName());
            return LabelledThumbnail(path, standInWillDo);
        },
        1);
    // A 1x1 RGB888 image takes 4 bytes (its 3-byte line is padded to 4), so the budget is 24
    // bytes.
    const qint64 onePicture = LabelledThumbnail(files.first()).picture.sizeInBytes();
    scan.model()->setThumbnailBudget(6 * onePicture);
    scan.setVisibleRows(0, 3);
    QCOMPARE(scan.run(kExplorerList, sandbox.path()), ExplorerScan::Outcome::Ended);

    // Thirty makes, with six thumbnails held: rows 0 to 3 on screen plus two never shown, while
    // row 25 has fallen back to Image.
    QCOMPARE(made.size(), 30);
    QCOMPARE(scan.model()->thumbnailsHeld(), 6);
    for (int row = 0; row <= 3; ++row) {
        QCOMPARE(scan.model()->kindAt(row), ExplorerItemModel::ItemKind::Thumbnail);
    }
    QCOMPARE(scan.model()->kindAt(25), ExplorerItemModel::ItemKind::Image);
    QCOMPARE(scan.ImagePaths(), files);

    // The user scrolls down: what is shown there is read back, and the budget still holds.
    scan.setVisibleRows(24, 27);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int row = 24; row <= 27; ++row) {
                if (scan.model()->kindAt(row) != ExplorerItemModel::ItemKind::Thumbnail) {
                    return false;
                }
            }
            return true;
        }(),
        10000);
    QCOMPARE(scan.model()->thumbnailsHeld(), 6);
    {
        QMutexLocker locked(&lock);
        // Exactly four extra makes, one for each newly shown row in row order; held rows are not
        // made again.
        QCOMPARE(made.mid(30), (QStringList{"f024.png", "f025.png", "f026.png", "f027.png"}));
    }
    // Room was made by the never shown ones, then by the lowest of those shown longest ago.
    QCOMPARE(scan.model()->kindAt(4), ExplorerItemModel::ItemKind::Image);
    QCOMPARE(scan.model()->kindAt(3), ExplorerItemModel::ItemKind::Image);
    QCOMPARE(scan.model()->kindAt(1), ExplorerItemModel::ItemKind::Thumbnail);
}

void TestExplorerScan::scanNamesEveryItemYieldingAfterTheFirstAndEvery20th() {
    ExplorerSandbox sandbox;
    const QString folder = sandbox.addFolder(QStringLiteral("sub"));
    const QStringList files = AddNamedFiles(sandbox, 44);
    ExplorerScan scan;
    scan.setThumbnailMaker(LabelledThumbnail);
    QStringList events;
    // The yield records the item count and processes events, so queued signals such as
    // firstItemFilled can arrive while run is still going.
    scan.setYield([&] {
        events.push_back(QStringLiteral("yield at %1").arg(scan.ItemCount()));
        QCoreApplication::processEvents();
    });
    connect(&scan, &ExplorerScan::firstItemFilled, this,
            [&] { events.push_back(QStringLiteral("first: ") + scan.model()->pathAt(0)); });

    QCOMPARE(scan.run(kExplorerList, sandbox.path()), ExplorerScan::Outcome::Ended);

    // Forty-five items give yields after the 1st, 21st and 41st items; the first filled item is
    // the folder sub, because folders come first.
    QCOMPARE(events, (QStringList{"yield at 1", "first: " + folder, "yield at 21", "yield at 41"}));
    QCOMPARE(ItemPaths(*scan.model()), QStringList{folder} + files);
    QCOMPARE(scan.ImagePaths(), files);
    QCOMPARE(scan.ItemCount(), 45);
    QVERIFY(scan.StopScan());
    // Every file row is already a Thumbnail when run returns, with no waiting.
    for (int row = 1; row <= files.size(); ++row) {
        QCOMPARE(scan.model()->kindAt(row), ExplorerItemModel::ItemKind::Thumbnail);
    }
}

void TestExplorerScan::newerRunInTheYieldOvertakesTheOlder() {
    ExplorerSandbox older;
    ExplorerSandbox newer;
    AddNamedFiles(older, 30);
    const QStringList newerFiles = AddNamedFiles(newer, 3);
    ExplorerScan scan;
    scan.setThumbnailMaker(LabelledThumbnail);
    int firstReports = 0;
    connect(&scan, &ExplorerScan::firstItemFilled, this, [&] { ++firstReports; });
    std::optional<ExplorerScan::Outcome> newerOutcome;
    QList<int> yieldsAt;
    // When the older run yields at 21, a second run starts inside that call; newerOutcome stays
    // empty until it ends, so this happens only once.
    scan.setYield([&] {
        yieldsAt.push_back(scan.ItemCount());
        if (scan.ItemCount() == 21 && !newerOutcome) {
            newerOutcome = scan.run(kExplorerList, newer.path());
        }
    });

    // The outer run returns Overtaken only after the nested run has finished with Ended.
    QCOMPARE(scan.run(kExplorerList, older.path()), ExplorerScan::Outcome::Overtaken);
    QCOMPARE(newerOutcome, std::optional(ExplorerScan::Outcome::Ended));
    // The older run stopped where it yielded: no item of its own after the newer run.
    QCOMPARE(yieldsAt, (QList<int>{1, 21, 1}));
    // Each run reports its own first item, so there are two reports in total.
    QCOMPARE(firstReports, 2);
    QCOMPARE(ItemPaths(*scan.model()), newerFiles);
    QCOMPARE(scan.ImagePaths(), newerFiles);
    QCOMPARE(scan.ItemCount(), 3);
    QVERIFY(scan.StopScan());
    // Thumbnails the older run asked for find no item of theirs.
    QTest::qWait(50);
    QCOMPARE(ItemPaths(*scan.model()), newerFiles);
}

void TestExplorerScan::thumbnailsOnScreenComeFirstAndFollowScrolling() {
    ExplorerSandbox sandbox;
    const QStringList files = AddNamedFiles(sandbox, 100);
    ExplorerScan scan;
    // One worker; while it makes the 16th thumbnail the user scrolls to the end of the list.
    QStringList made;
    scan.setThumbnailMaker(
        [&](const QString& path, bool) {
            made.push_back(path);
            // On the 16th make, the worker blocks until the scan's thread runs setVisibleRows, so
            // the new screen is in place before the 17th job is chosen.
            if (made.size() == 16) {
                QMetaObject::invokeMethod(
                    &scan, [&scan] { scan.setVisibleRows(90, 99); }, Qt::BlockingQueuedConnection);
            }
            return LabelledThumbnail(path);
        },
        1);
    // The initial screen is rows 60 to 69, which are made before anything else.
    scan.setVisibleRows(60, 69);

    QCOMPARE(scan.run(kExplorerList, sandbox.path()), ExplorerScan::Outcome::Ended);

    // On screen first; then in list order; after the 16th the end of the list that came on
    // screen; then in list order again.
    QStringList expected = files.mid(60, 10) + files.mid(0, 6) + files.mid(90, 10);
    for (const QString& file : files) {
        if (!expected.contains(file)) {
            expected.push_back(file);
        }
    }
    QCOMPARE(made, expected);
    QCOMPARE(scan.model()->kindAt(99), ExplorerItemModel::ItemKind::Thumbnail);
}

void TestExplorerScan::standInIsShownUntilTheRealThumbnailComes() {
    ExplorerSandbox sandbox;
    const QStringList files = AddNamedFiles(sandbox, 3);
    ExplorerScan scan;
    QMutex lock;
    QStringList asked;
    // Every file has a small cached thumbnail (blue) and a real one (red).
    scan.setThumbnailMaker([&](const QString& path, bool standInWillDo) {
        {
            QMutexLocker locked(&lock);
            asked.push_back(QStringLiteral("%1 %2").arg(QFileInfo(path).fileName(),
                                                        standInWillDo ? "stand-in" : "real"));
        }
        Thumbnail thumbnail = LabelledThumbnail(path);
        thumbnail.picture.fill(standInWillDo ? Qt::blue : Qt::red);
        thumbnail.origin = standInWillDo ? ThumbnailOrigin::StandIn : ThumbnailOrigin::Decoded;
        return thumbnail;
    });
    QStringList shown;
    connect(scan.model(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& index) {
        if (scan.model()->kindAt(index.row()) == ExplorerItemModel::ItemKind::Thumbnail) {
            shown.push_back(scan.model()->pictureAt(index.row()).pixelColor(0, 0).name());
        }
    });

    QCOMPARE(scan.run(kExplorerList, sandbox.path()), ExplorerScan::Outcome::Ended);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(scan.model()->pictureAt(row).pixelColor(0, 0), QColor(Qt::red));
    }
    // Red is shown exactly once per row, so no real thumbnail was delivered twice.
    QCOMPARE(shown.count(QColor(Qt::red).name()), 3);
    // Every stand-in is asked for before any real thumbnail.
    QCOMPARE(asked.mid(0, 3),
             (QStringList{"f000.png stand-in", "f001.png stand-in", "f002.png stand-in"}));
    QCOMPARE(asked.size(), 6);
}

// Releasing Control itself does nothing. Another key released with Control held only reports the
// selection, even from the keypad, while adding Shift, or holding no Control, selects and reports.
void TestExplorerScan::keyReleaseRules_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<KeyReleaseAction>("expected");
    QTest::newRow("Control itself")
        << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << KeyReleaseAction::Nothing;
    QTest::newRow("Control itself, no modifier left")
        << int(Qt::Key_Control) << Qt::KeyboardModifiers() << KeyReleaseAction::Nothing;
    QTest::newRow("Right with Control held")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier)
        << KeyReleaseAction::ReportSelected;
    QTest::newRow("keypad key with Control held")
        << int(Qt::Key_Right) << (Qt::ControlModifier | Qt::KeypadModifier)
        << KeyReleaseAction::ReportSelected;
    QTest::newRow("Right with Control and Shift held")
        << int(Qt::Key_Right) << (Qt::ControlModifier | Qt::ShiftModifier)
        << KeyReleaseAction::SelectAndReport;
    QTest::newRow("Right alone") << int(Qt::Key_Right) << Qt::KeyboardModifiers()
                                 << KeyReleaseAction::SelectAndReport;
    QTest::newRow("Shift itself") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << KeyReleaseAction::SelectAndReport;
    QTest::newRow("a letter") << int(Qt::Key_B) << Qt::KeyboardModifiers()
                              << KeyReleaseAction::SelectAndReport;
}

void TestExplorerScan::keyReleaseRules() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(KeyReleaseAction, expected);
    QCOMPARE(KeyReleaseActionFor(key, modifiers), expected);
}

// A left button reports wherever it lands. A right button opens the menu only over an item, and an
// empty list does nothing even for a right click over an item.
void TestExplorerScan::mouseReleaseRules_data() {
    QTest::addColumn<bool>("hasItems");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("overItem");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("menu");
    QTest::newRow("left on item") << true << Qt::LeftButton << true << true << false;
    QTest::newRow("left on empty space") << true << Qt::LeftButton << false << true << false;
    QTest::newRow("right on item") << true << Qt::RightButton << true << false << true;
    QTest::newRow("right on empty space") << true << Qt::RightButton << false << false << false;
    QTest::newRow("middle on item") << true << Qt::MiddleButton << true << false << false;
    QTest::newRow("empty list") << false << Qt::RightButton << true << false << false;
}

void TestExplorerScan::mouseReleaseRules() {
    QFETCH(bool, hasItems);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, overItem);
    QFETCH(bool, report);
    QFETCH(bool, menu);
    const MouseReleaseAction action = MouseReleaseActionFor(hasItems, button, overItem);
    QCOMPARE(action.reportSelected, report);
    QCOMPARE(action.showMenu, menu);
}

// The operation is compared as a plain number: Shift gives 3 whether or not Control is held, and
// no Shift gives 2.
void TestExplorerScan::deleteIsPermanentOnlyWithShift() {
    QCOMPARE(int(DeleteOperationFor(Qt::NoModifier)), 2);
    QCOMPARE(int(DeleteOperationFor(Qt::ShiftModifier)), 3);
    QCOMPARE(int(DeleteOperationFor(Qt::ShiftModifier | Qt::ControlModifier)), 3);
    QCOMPARE(int(DeleteOperationFor(Qt::ControlModifier)), 2);
}

// Rows are the focused row joined with the selected rows that are gone, without duplicates. The
// row to select is the nearest remaining row before the focused one, or -1 if none remains:
// focused 3 with 1 and 2 gone selects 0, while focused 2 with 0 and 1 gone selects -1.
void TestExplorerScan::removalPlan_data() {
    QTest::addColumn<int>("focused");
    QTest::addColumn<QList<int>>("goneSelected");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("select");
    QTest::newRow("third of five") << 2 << QList<int>{} << QList<int>{2} << 1;
    QTest::newRow("first: nothing selected") << 0 << QList<int>{} << QList<int>{0} << -1;
    QTest::newRow("several gone, focused last")
        << 3 << QList<int>{1, 2} << QList<int>{1, 2, 3} << 0;
    QTest::newRow("several gone, focused first")
        << 1 << QList<int>{2, 4} << QList<int>{1, 2, 4} << 0;
    QTest::newRow("everything before the focused one gone")
        << 2 << QList<int>{0, 1} << QList<int>{0, 1, 2} << -1;
    QTest::newRow("focused listed twice") << 2 << QList<int>{2} << QList<int>{2} << 1;
    // With no focused row, no rows are planned even though row 1 is listed as gone.
    QTest::newRow("no focused item") << -1 << QList<int>{1} << QList<int>{} << -1;
}

void TestExplorerScan::removalPlan() {
    QFETCH(int, focused);
    QFETCH(QList<int>, goneSelected);
    QFETCH(QList<int>, rows);
    QFETCH(int, select);
    const RemovalPlan plan = PlanRemoval(focused, goneSelected);
    QCOMPARE(plan.rows, rows);
    QCOMPARE(plan.rowToSelect, select);
}

}  // namespace lorvane

// Builds a main that creates a QCoreApplication without a GUI, which the signals and event loops
// above need; the moc include supplies the Q_OBJECT code for this file's class.
QTEST_GUILESS_MAIN(lorvane::TestExplorerScan)
#include "tst_explorer_scan.moc"
