// Files as other programs write them, each kind made here byte by byte: read as their writers
// meant them, transparency included.
#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

#include "FormatSamples.h"
#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/ImageWriter.h"
#include "components/MagickCodec.h"

using namespace lorvane;
namespace ti = testimages;
namespace fs = formatsamples;

namespace {

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The quadrants picture with its top-left quadrant fully transparent and its top-right one half.
QImage withAlpha(int width, int height) {
    QImage image = ti::quadrants(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height / 2; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = x < width / 2 ? qRgba(0, 0, 0, 0) : qRgba(0, 255, 0, 128);
        }
    }
    return image;
}

}  // namespace

class OtherWritersTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        if (!ti::writeFile(file, bytes)) {
            qFatal("cannot write test file %s", qPrintable(file));
        }
        return file;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        Magick::InitializeMagick(nullptr);
    }

    void readsWhatOtherProgramsWrite_data();
    void readsWhatOtherProgramsWrite();
    void emfThatClipsIsDrawn();
    void iconOfOneSizeShowsItsDeepestEntry();
    void textInAFontTheMachineLacksIsDrawn();
    void tgaWeWriteIsReadByImageMagick_data();
    void tgaWeWriteIsReadByImageMagick();
};

void OtherWritersTest::readsWhatOtherProgramsWrite_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("tolerance");  // per channel, alpha included

    const QImage picture = ti::quadrants(40, 30);
    const QImage transparent = withAlpha(40, 30);

    // ImageMagick's signature test knows PCX versions 2 and 5 only; told the coder, it reads
    // the same layout under every version.
    for (const int version : {0, 3, 4}) {
        QTest::addRow("pcx version %d", version)
            << write(QStringLiteral("v%1.pcx").arg(version), fs::pcx(picture, 24, version))
            << int(ImageFormat::Pcx) << 1 << picture << 0;
    }

    // Qt's reader refuses the BITMAPV2 and V3 info headers outright.
    QTest::newRow("bmp, 52-byte header, 16-bit R5G6B5")
        << write("v2.bmp", fs::bmpWithMasks(picture, 52, 16)) << int(ImageFormat::Bmp) << 1
        << fs::toRgb565(picture) << 0;
    QTest::newRow("bmp, 56-byte header, 16-bit R5G6B5")
        << write("v3.bmp", fs::bmpWithMasks(picture, 56, 16)) << int(ImageFormat::Bmp) << 1
        << fs::toRgb565(picture) << 0;
    QTest::newRow("bmp, 56-byte header, 32-bit with alpha")
        << write("v3-alpha.bmp", fs::bmpWithMasks(transparent, 56, 32)) << int(ImageFormat::Bmp)
        << 1 << transparent << 0;

    // Qt's TIFF plugin refuses tiles that carry more bytes than their pixels need.
    QTest::newRow("tiff with padded tiles")
        << write("padded.tif", fs::tiffPaddedTiles(picture, 16, 64)) << int(ImageFormat::Tiff) << 1
        << picture << 0;

    // Frame 0 was the first tile alone.
    QTest::newRow("gif of tiles with no delay")
        << write("tiles.gif", fs::gifTiles(picture, {16, 16})) << int(ImageFormat::Gif) << 1
        << picture << 0;

    const QImage noise = ti::noise(300, 200);
    QTest::newRow("gif of tiles, longer than its first 64 KiB")
        << write("noise-tiles.gif", fs::gifTiles(noise, {16, 16})) << int(ImageFormat::Gif) << 1
        << noise << 0;

    // The map's alpha was dropped, and indices past the map came out black.
    QTest::newRow("tga colour-mapped, 32-bit map")
        << write("mapped.tga", fs::tgaMapped(transparent)) << int(ImageFormat::Tga) << 1
        << transparent << 0;

    // Qt's icon reader showed a 24-bit entry's masked pixels opaque.
    QImage masked = ti::quadrants(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            masked.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    QTest::newRow("ico, 24-bit entry with an AND mask")
        << write("masked.ico", fs::bitmapIcon({{masked, 24}})) << int(ImageFormat::Ico) << 1
        << masked << 0;
    QTest::newRow("ico, 8-bit entry with an AND mask")
        << write("masked8.ico", fs::bitmapIcon({{masked, 8}})) << int(ImageFormat::Ico) << 1
        << masked << 0;

    // The transparency index (image resource 1047) was ignored.
    QImage indexed = ti::quadrants(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < 23 / 2; ++y) {
        for (int x = 0; x < 37 / 2; ++x) {
            indexed.setPixel(x, y, qRgba(0, 0, 0, 0));  // red, palette entry 0
        }
    }
    QTest::newRow("psd indexed with a transparent index")
        << write("transparent.psd",
                 fs::psd(ti::quadrants(37, 23), fs::PsdMode::Indexed, 8, true, 0))
        << int(ImageFormat::Psd) << 1 << indexed << 0;
}

void OtherWritersTest::readsWhatOtherProgramsWrite() {
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(int, frames);
    QFETCH(QImage, expected);
    QFETCH(int, tolerance);

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), format);
    QCOMPARE(decoded.frames.size(), frames);
    QCOMPARE(decoded.frames.first().size(), expected.size());
    const int difference = fs::maxDifference(decoded.frames.first(), expected);
    QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));

    // A thumbnail of it is a reduced copy of the same picture.
    const DecodedImage small = DecodeImageFile(file, QSize(8, 8));
    QVERIFY2(small.ok(), qPrintable(small.reason));
    QCOMPARE(small.frames.size(), 1);
}

void OtherWritersTest::emfThatClipsIsDrawn() {
    // libemf2svg, asked for prefixed SVG, closed <svg:clipPath> with </clipPath>, which Qt SVG
    // refuses: every EMF that clips failed as a whole. (Qt SVG 6.4 then draws no clipping at
    // all, so what lies outside the clip shows too; the clip itself is drawn right.)
    const QString file =
        write("clipped.emf", fs::emfClipped({40, 40}, QRect(10, 10, 20, 20), qRgb(255, 0, 0)));
    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(decoded.frames.first().size(), QSize(40, 40));
    QCOMPARE(decoded.frames.first().pixel(20, 20), qRgb(255, 0, 0));
}

void OtherWritersTest::iconOfOneSizeShowsItsDeepestEntry() {
    // Three entries of 32 x 32, the deepest last: each a picture of its own, to tell them apart.
    const QImage four = solid({32, 32}, Qt::blue);
    const QImage eight = solid({32, 32}, Qt::green);
    const QImage deep = withAlpha(32, 32);
    const QString file = write("depths.ico", fs::bitmapIcon({{four, 4}, {eight, 8}, {deep, 32}}));

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(decoded.frames.size(), 3);
    QCOMPARE(fs::maxDifference(decoded.frames[0], deep), 0);
    QCOMPARE(fs::maxDifference(decoded.frames[1], eight), 0);
    QCOMPARE(fs::maxDifference(decoded.frames[2], four), 0);
    QCOMPARE(decoded.bitsPerPixel, 32);

    // A larger entry still comes first, however shallow.
    const QString larger =
        write("larger.ico", fs::bitmapIcon({{deep, 32}, {solid({48, 48}, Qt::red), 4}}));
    const DecodedImage both = DecodeImageFile(larger);
    QVERIFY2(both.ok(), qPrintable(both.reason));
    QCOMPARE(both.frames.first().size(), QSize(48, 48));
    QCOMPARE(both.bitsPerPixel, 4);
}

void OtherWritersTest::textInAFontTheMachineLacksIsDrawn() {
    // Decoded in the sandboxed helper, which reads fonts through Landlock only.
    for (const char* face : {"Nonesuch Sans", "Arial", "Times New Roman"}) {
        const QString file =
            write(QStringLiteral("%1.wmf").arg(QLatin1String(face)), fs::wmfText(face, "Lorvane"));
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(QLatin1String(face) + QLatin1Char(' ') + decoded.reason));
        QCOMPARE(decoded.frames.first().size(), QSize(200, 100));
        // Dark text right of the red square, on white.
        const QImage image = decoded.frames.first();
        int dark = 0;
        for (int y = 30; y < 100; ++y) {
            for (int x = 80; x < 200; ++x) {
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        QVERIFY2(dark > 20, face);
    }
}

void OtherWritersTest::tgaWeWriteIsReadByImageMagick_data() {
    QTest::addColumn<QImage>("picture");
    QTest::newRow("opaque") << ti::quadrants(41, 27);
    QTest::newRow("with alpha") << withAlpha(41, 27);
    QTest::newRow("two by two, one colour") << solid({2, 2}, Qt::white);
    QTest::newRow("noise, wider than a run") << ti::noise(300, 3);
}

void OtherWritersTest::tgaWeWriteIsReadByImageMagick() {
    QFETCH(QImage, picture);
    const QString file = path(QStringLiteral("ours.tga"));
    QVERIFY(SaveImageFile(picture, file, ImageFormat::Tga).ok);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();

    // ImageMagick's own TGA coder, named: TGA has no signature to recognise it by.
    const DecodedImage magick = DecodeWithMagick(bytes, {"TGA"});
    QVERIFY2(magick.ok(), qPrintable(magick.reason));
    QCOMPARE(fs::maxDifference(magick.frames.first(), picture), 0);

    // And its command-line tools, as any other program would read it.
    QProcess convert;
    convert.start(QStringLiteral("convert"), {file, QStringLiteral("png:-")});
    QVERIFY2(convert.waitForFinished(30000) && convert.exitCode() == 0,
             "convert (ImageMagick, which setup.sh installs) failed");
    const QImage read = QImage::fromData(convert.readAllStandardOutput(), "png");
    QCOMPARE(fs::maxDifference(read, picture), 0);
}

QTEST_MAIN(OtherWritersTest)
#include "tst_other_writers.moc"
