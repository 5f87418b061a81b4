/*
 * Tests the image decoders and the save path. Pictures are built byte by byte by the formatsamples
 * helpers, written by ImageMagick, or saved through ImageDocument. Each is read back with
 * DecodeImageFile and checked for size, frame count, format, bits per pixel and the difference
 * fs::maxDifference reports. Other tests truncate, corrupt or enlarge files and expect a refusal
 * with a reason, and check that a failed save leaves the target file as it was. ImageMagick is
 * initialised in initTestCase, before the data functions that call Magick helpers run.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

#include "FormatSamples.h"
#include "TestImages.h"
#include "components/EmfDecoder.h"
#include "components/ImageCodecs.h"
#include "components/ImageDocument.h"

using namespace lorvane;
namespace ti = testimages;
namespace fs = formatsamples;

namespace {

// A black-and-white PCX of 10 x 2 pixels, two bytes a line: 0x80 0xC0, then 0xC0 0x00, so the
// lines read 1000000011 and 1100000000. `palette01` is the header palette's first two entries
// (six bytes). `runAcrossLines` codes the two middle 0xC0 bytes as one run that crosses the end
// of the first line, as some writers do.
QByteArray monoPcx(const QByteArray& palette01, bool runAcrossLines = false) {
    // The 128-byte header starts zeroed, so every field not set below reads as zero; the pixel
    // data is appended after it.
    QByteArray out(128, '\0');
    out[0] = char(0x0A);
    out[1] = char(5);
    out[2] = char(1);
    out[3] = char(1);
    out[8] = char(9);   // xmax
    out[10] = char(1);  // ymax
    // The two palette entries take the six bytes from offset 16, which is where each test row's
    // colours enter the file.
    out.replace(16, 6, palette01);
    out[65] = char(1);  // planes
    out[66] = char(2);  // bytes per line
    // Both encodings must decode to the same two lines, since the test compares either one with
    // the same expected picture.
    const QByteArray data = runAcrossLines ? QByteArray::fromHex("c180c2c0c100")
                                           : QByteArray::fromHex("c180c1c0c1c0c100");
    return out + data;
}

// What monoPcx shows with these two colours.
QImage monoPcxPicture(QRgb zero, QRgb one) {
    // A '1' takes the colour `one` and a '0' the colour `zero`, so the expected picture follows
    // the order of the palette given to monoPcx.
    const char* lines[] = {"1000000011", "1100000000"};
    QImage image(10, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, lines[y][x] == '1' ? one : zero);
    }
    return image;
}

}  // namespace

class FormatsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes raw bytes under the temporary folder and returns the path, with qFatal on failure
    // because QVERIFY cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        if (!ti::writeFile(file, bytes)) {
            qFatal("cannot write test file %s", qPrintable(file));
        }
        return file;
    }
    // A picture written by ImageMagick itself, for the variants only it makes here.
    QString writeWithMagick(const QString& name, const QImage& picture, const char* magick,
                            MagickCore::CompressionType compression, int depth,
                            MagickCore::ImageType type = MagickCore::TrueColorType) {
        const QString file = path(name);
        if (!fs::writeWithMagick(file, picture, magick, compression, depth, type)) {
            qFatal("cannot write test file %s", qPrintable(file));
        }
        return file;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Magick++ must be initialised before the data functions build their first Magick::Image.
        Magick::InitializeMagick(nullptr);
    }

    void readsFilesBuiltByteByByte_data();
    void readsFilesBuiltByteByByte();
    void monochromePcxTakesItsColoursFromThePalette_data();
    void monochromePcxTakesItsColoursFromThePalette();
    void damagedMonochromePcxIsRefused_data();
    void damagedMonochromePcxIsRefused();
    void readsVariantsOtherWritersMake_data();
    void readsVariantsOtherWritersMake();
    void iconsListEveryEntryLargestFirst();
    void metafilesOfBothKindsDecodeInOneProcess();
    void failedSaveLeavesTheTargetAlone();
    void savingReplacesAnExistingFileWhole();
    void refusesOversizedAndUndecodableFiles_data();
    void refusesOversizedAndUndecodableFiles();
    void damagedFilesEndInAPictureOrAReason();
    void fuzzRegressionsEndCleanly();
};

void FormatsTest::readsFilesBuiltByteByByte_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bits");

    const QImage picture = ti::quadrants(37, 23);
    // Adds one PSD row. Channels are 3 for RGB, 4 for CMYK and 1 for grey and indexed, and the
    // expected bits per pixel is channels times depth: 4 x 16 = 64 for "psd cmyk 16 raw", 1 x 8 =
    // 8 for indexed.
    auto psdRow = [&](const char* name, fs::PsdMode mode, int depth, bool rle) {
        const int channels = mode == fs::PsdMode::Rgb ? 3 : mode == fs::PsdMode::Cmyk ? 4 : 1;
        QImage expected = picture;
        if (mode == fs::PsdMode::Grey) {
            // The builder's grey (qGray), not Qt's conversion, which weighs in linear light.
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    const int grey = qGray(picture.pixel(x, y));
                    expected.setPixel(x, y, qRgb(grey, grey, grey));
                }
            }
        }
        QTest::newRow(name) << write(QString::fromLatin1(name) + ".psd",
                                     fs::psd(picture, mode, depth, rle))
                            << expected << int(ImageFormat::Psd) << channels * depth;
    };
    psdRow("psd rgb 8 raw", fs::PsdMode::Rgb, 8, false);
    psdRow("psd rgb 8 rle", fs::PsdMode::Rgb, 8, true);
    psdRow("psd rgb 16 raw", fs::PsdMode::Rgb, 16, false);
    psdRow("psd grey 8 rle", fs::PsdMode::Grey, 8, true);
    psdRow("psd grey 16 raw", fs::PsdMode::Grey, 16, false);
    psdRow("psd indexed raw", fs::PsdMode::Indexed, 8, false);
    psdRow("psd indexed rle", fs::PsdMode::Indexed, 8, true);
    psdRow("psd cmyk 8 rle", fs::PsdMode::Cmyk, 8, true);
    psdRow("psd cmyk 16 raw", fs::PsdMode::Cmyk, 16, false);

    for (int bits : {1, 4, 8, 24}) {
        const QString name = QStringLiteral("pcx %1").arg(bits);
        // A 1-bit or 4-bit file holds at most 2 or 16 colours, so those rows expect the
        // palette-reduced copies; the 8-bit and 24-bit rows are compared with the picture itself.
        const QImage expected = bits == 1   ? fs::toPalette(picture, 2)
                                : bits == 4 ? fs::toPalette(picture, 16)
                                            : picture;
        QTest::newRow(qPrintable(name)) << write(name + ".pcx", fs::pcx(picture, bits)) << expected
                                        << int(ImageFormat::Pcx) << bits;
    }
}

void FormatsTest::readsFilesBuiltByteByByte() {
    QFETCH(QString, file);
    QFETCH(QImage, expected);
    QFETCH(int, format);
    QFETCH(int, bits);

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), format);
    QCOMPARE(decoded.bitsPerPixel, bits);
    QCOMPARE(decoded.frames.size(), 1);
    QCOMPARE(decoded.frames.first().size(), expected.size());
    // Up to one unit of difference is accepted, and the measured value is printed when the check
    // fails.
    const int difference = fs::maxDifference(decoded.frames.first(), expected);
    QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));

    // The reduced decode (thumbnails) of a library-read type is a reduced copy of the same.
    const DecodedImage small = DecodeImageFile(file, QSize(8, 8));
    QVERIFY2(small.ok(), qPrintable(small.reason));
    // A request for 8 x 8 must still give a frame at least that large in both dimensions.
    QVERIFY(small.frames.first().width() >= 8 && small.frames.first().height() >= 8);
}

void FormatsTest::monochromePcxTakesItsColoursFromThePalette_data() {
    QTest::addColumn<QByteArray>("palette01");
    QTest::addColumn<bool>("runAcrossLines");
    QTest::addColumn<QRgb>("zero");
    QTest::addColumn<QRgb>("one");
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // The rows swap or change the two palette entries. The all-zero row expects plain black and
    // white, and the last row checks the run that crosses the line end with the usual colours.
    QTest::newRow("black and white")
        << QByteArray::fromHex("000000ffffff") << false << black << white;
    QTest::newRow("white and black: the palette holds")
        << QByteArray::fromHex("ffffff000000") << false << white << black;
    QTest::newRow("two colours") << QByteArray::fromHex("0000ffffff00") << false << qRgb(0, 0, 255)
                                 << qRgb(255, 255, 0);
    QTest::newRow("zero palette: black and white")
        << QByteArray(6, '\0') << false << black << white;
    QTest::newRow("a run across the end of a line")
        << QByteArray::fromHex("000000ffffff") << true << black << white;
}

void FormatsTest::monochromePcxTakesItsColoursFromThePalette() {
    QFETCH(QByteArray, palette01);
    QFETCH(bool, runAcrossLines);
    QFETCH(QRgb, zero);
    QFETCH(QRgb, one);
    const QString file = write(QStringLiteral("mono.pcx"), monoPcx(palette01, runAcrossLines));
    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(decoded.format, ImageFormat::Pcx);
    QCOMPARE(decoded.bitsPerPixel, 1);
    // Zero difference is required, so each of the 20 pixels must take exactly the palette colour
    // of its bit.
    QCOMPARE(fs::maxDifference(decoded.frames.first(), monoPcxPicture(zero, one)), 0);
}

void FormatsTest::damagedMonochromePcxIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");  // a word the reason must hold
    const QByteArray good = monoPcx(QByteArray::fromHex("000000ffffff"));
    // Without its last three bytes the pixel data is incomplete, so the reason must say the data
    // ends early.
    QTest::newRow("data ends early") << good.left(good.size() - 3) << "early";
    QByteArray noWidth = good;
    noWidth[4] = char(20);  // xmin past xmax: the header reads as a huge width
    QTest::newRow("xmin past xmax") << noWidth << "large";
    QByteArray shortLines = good;
    // One byte per line holds 8 pixels, fewer than the 10 that the header's width needs.
    shortLines[66] = char(1);
    QTest::newRow("lines shorter than the width") << shortLines << "shorter";
    // 200000 filler bytes after the header check that the decoder stops and reports an early end
    // instead of running on.
    QTest::newRow("nothing but empty runs")
        << good.left(128) + QByteArray(200000, char(0xC0)) << "early";
}

void FormatsTest::damagedMonochromePcxIsRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const DecodedImage decoded = DecodeImageFile(write(QStringLiteral("bad.pcx"), bytes));
    QVERIFY(!decoded.ok());
    // The word each row names must appear in the reason; case matters here.
    QVERIFY2(decoded.reason.contains(reason), qPrintable(decoded.reason));
}

void FormatsTest::readsVariantsOtherWritersMake_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("tolerance");  // -1: size only

    const QImage picture = ti::quadrants(33, 21);
    const QSize size = picture.size();
    using MagickCore::NoCompression;
    QTest::newRow("bmp os/2 header")
        << writeWithMagick("os2.bmp", picture, "BMP2", NoCompression, 8) << int(ImageFormat::Bmp)
        << size << 1 << 0;
    QTest::newRow("bmp rle8") << writeWithMagick("rle8.bmp", picture, "BMP3",
                                                 MagickCore::RLECompression, 8,
                                                 MagickCore::PaletteType)
                              << int(ImageFormat::Bmp) << size << 1 << 0;
    // The 1-bit BMP is written from a two-colour copy, so it can only be checked by size.
    QTest::newRow("bmp 1 bit") << writeWithMagick("mono.bmp", fs::toPalette(picture, 2), "BMP",
                                                  NoCompression, 1, MagickCore::BilevelType)
                               << int(ImageFormat::Bmp) << size << 1 << -1;
    QTest::newRow("tiff lzw") << writeWithMagick("lzw.tif", picture, "TIFF",
                                                 MagickCore::LZWCompression, 8)
                              << int(ImageFormat::Tiff) << size << 1 << 0;
    QTest::newRow("tiff deflate") << writeWithMagick("zip.tif", picture, "TIFF",
                                                     MagickCore::ZipCompression, 8)
                                  << int(ImageFormat::Tiff) << size << 1 << 0;
    // The 16-bit TIFF allows one unit of difference; the other TIFF and BMP rows must match
    // exactly.
    QTest::newRow("tiff 16 bit") << writeWithMagick("deep.tif", picture, "TIFF", NoCompression, 16)
                                 << int(ImageFormat::Tiff) << size << 1 << 1;
    {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        // On little-endian machines, "BGRP" matches Format_RGB32's bytes in memory: blue, green,
        // red, then an unused byte read as padding.
        Magick::Image tiled(size_t(rgb.width()), size_t(rgb.height()), "BGRP", Magick::CharPixel,
                            rgb.constBits());
        // 16 x 16 tiles over 33 x 21 pixels make 3 columns by 2 rows of tiles. The last column is
        // one pixel wide and the last row five pixels high, so partly filled tiles get decoded
        // too.
        tiled.defineValue("tiff", "tile-geometry", "16x16");
        tiled.compressType(MagickCore::LZWCompression);
        tiled.write(path("tiled.tif").toStdString());
        QTest::newRow("tiff tiled")
            << path("tiled.tif") << int(ImageFormat::Tiff) << size << 1 << 0;
        // Three copies of the tiled image become one three-page file, and every page must match
        // the size and the pixels.
        std::vector<Magick::Image> pages(3, tiled);
        Magick::writeImages(pages.begin(), pages.end(), path("pages.tif").toStdString());
        QTest::newRow("tiff three tiled pages")
            << path("pages.tif") << int(ImageFormat::Tiff) << size << 3 << 0;
    }
    // Photo CD stores a fixed ladder of sizes; the base one is 768 x 512.
    QTest::newRow("pcd base resolution")
        << writeWithMagick("photo.pcd", picture, "PCD", NoCompression, 8) << int(ImageFormat::Pcd)
        << QSize(768, 512) << 1 << -1;
}

void FormatsTest::readsVariantsOtherWritersMake() {
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, frames);
    QFETCH(int, tolerance);

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), format);
    QCOMPARE(decoded.frames.size(), frames);
    // Every frame is checked for size; unless the tolerance is -1, it is also compared with a
    // freshly made 33 x 21 quadrants picture.
    for (const QImage& frame : decoded.frames) {
        QCOMPARE(frame.size(), size);
        if (tolerance >= 0) {
            const int difference = fs::maxDifference(frame, ti::quadrants(33, 21));
            QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
        }
    }
}

void FormatsTest::iconsListEveryEntryLargestFirst() {
    QImage small = ti::quadrants(16, 16, QImage::Format_ARGB32);
    QImage large = ti::quadrants(64, 64, QImage::Format_ARGB32);
    QImage middle = ti::quadrants(32, 32, QImage::Format_ARGB32);
    // The entries are written as 16, 64, 32, so getting 64, 32, 16 back shows the decoder orders
    // them largest first.
    const QString file = write("png-entries.ico", fs::pngIcon({small, large, middle}));

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), int(ImageFormat::Ico));
    QCOMPARE(decoded.frames.size(), 3);
    QCOMPARE(decoded.frames[0].size(), QSize(64, 64));
    QCOMPARE(decoded.frames[1].size(), QSize(32, 32));
    QCOMPARE(decoded.frames[2].size(), QSize(16, 16));
    // Only the largest entry is compared pixel by pixel, and it must match exactly.
    QCOMPARE(fs::maxDifference(decoded.frames[0], large), 0);

    // A thumbnail is made from the largest entry too.
    const DecodedImage thumbnail = DecodeImageFile(file, QSize(20, 20));
    QVERIFY(thumbnail.ok());
    QCOMPARE(thumbnail.frames.size(), 1);
    // A 20 x 20 request yields a single frame at least 20 wide, even though the file holds three
    // entries.
    QVERIFY(thumbnail.frames.first().width() >= 20);
}

void FormatsTest::metafilesOfBothKindsDecodeInOneProcess() {
    // libwmf (behind ImageMagick) and libuemf (behind libemf2svg) export the same symbol; with
    // both loaded carelessly the second kind read crashes the process. Both orders, twice.
    const QImage picture = ti::quadrants(24, 18);
    // Both metafiles are saved from this one picture through ImageDocument, so each decode is
    // compared with it, allowing 2 units.
    ImageDocument document;
    document.LoadFromPicture(picture);
    const QString emf = path("both.emf");
    const QString wmf = path("both.wmf");
    QVERIFY(document.SaveFile(emf, int(ImageFormat::Emf)).ok);
    QVERIFY(document.SaveFile(wmf, int(ImageFormat::Wmf)).ok);
    // The order emf, wmf, emf, wmf reads each kind right after the other at least once.
    for (const QString& file : {emf, wmf, emf, wmf}) {
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(file + QLatin1Char(' ') + decoded.reason));
        QVERIFY(fs::maxDifference(decoded.frames.first(), picture) <= 2);
    }
}

void FormatsTest::failedSaveLeavesTheTargetAlone() {
    const QString target = write("keep.png", "the original bytes");
    ImageDocument document;
    // The empty document has nothing to save, so this must fail; code 2 is the one this test also
    // uses for .png paths.
    QVERIFY(!document.SaveFile(target, 2).ok);  // nothing to save

    // A picture 40000 pixels wide and one high, which the WMF save is expected to refuse with a
    // reason.
    document.LoadFromPicture(QImage(40000, 1, QImage::Format_RGB32));
    const SaveResult tooWide = document.SaveFile(target, int(ImageFormat::Wmf));
    QVERIFY(!tooWide.ok);
    QVERIFY(!tooWide.reason.isEmpty());
    QVERIFY(!document.SaveFile(target, 0).ok);
    QVERIFY(!document.SaveFile(target, 11).ok);  // read-only formats have codes too

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the original bytes"));
    // No temporary file stays behind.
    QCOMPARE(QDir(m_dir.path()).entryList({"keep*"}, QDir::Files), QStringList{"keep.png"});

    document.LoadFromPicture(ti::quadrants(4, 4));
    // A path through folders that do not exist must fail with a reason.
    const SaveResult noFolder = document.SaveFile(path("no/such/folder/x.png"), 2);
    QVERIFY(!noFolder.ok);
    QVERIFY(!noFolder.reason.isEmpty());
}

void FormatsTest::savingReplacesAnExistingFileWhole() {
    // The old file is 100000 bytes, so a size under 1000 after saving an 8 x 6 BMP shows the whole
    // file was replaced and no old tail remains.
    const QString target = write("replace.bmp", QByteArray(100000, 'x'));
    ImageDocument document;
    document.LoadFromPicture(ti::quadrants(8, 6));
    QVERIFY(document.SaveFile(target, int(ImageFormat::Bmp)).ok);
    const DecodedImage decoded = DecodeImageFile(target);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(decoded.frames.first().size(), QSize(8, 6));
    QVERIFY(QFileInfo(target).size() < 1000);
}

void FormatsTest::refusesOversizedAndUndecodableFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mentions");

    QByteArray widePsd = fs::psd(ti::quadrants(4, 4), fs::PsdMode::Rgb, 8, false);
    widePsd[18] = char(0x00);  // width 40000
    widePsd[19] = char(0x00);
    widePsd[20] = char(0x9C);
    widePsd[21] = char(0x40);
    QTest::newRow("psd 40000 wide") << write("wide.psd", widePsd) << "large";
    QByteArray widePcx = fs::pcx(ti::quadrants(4, 4), 24);
    // 0x9C40 read little-endian is 40000; the width counts both ends, hence 40001 in the row name.
    widePcx[8] = char(0x40);  // xmax 40000
    widePcx[9] = char(0x9C);
    QTest::newRow("pcx 40001 wide") << write("wide.pcx", widePcx) << "large";
    ImageDocument document;
    document.LoadFromPicture(ti::quadrants(4, 4));
    // The EMF and WMF bases are saved from a 4 x 4 picture through ImageDocument, then read back
    // and edited in memory.
    QVERIFY(document.SaveFile(path("base.emf"), int(ImageFormat::Emf)).ok);
    QFile base(path("base.emf"));
    QVERIFY(base.open(QIODevice::ReadOnly));
    QByteArray hugeEmf = base.readAll();
    hugeEmf[34] = char(0x7F);  // frame right edge near 2^31 hundredths of a millimetre
    QTest::newRow("emf frame of kilometres") << write("huge.emf", hugeEmf) << "large";
    QVERIFY(document.SaveFile(path("base.wmf"), int(ImageFormat::Wmf)).ok);
    QFile wmfBase(path("base.wmf"));
    QVERIFY(wmfBase.open(QIODevice::ReadOnly));
    QByteArray hugeWmf = wmfBase.readAll();
    hugeWmf[10] = char(0x30);  // bounding box 30000 x 30000 at 96 units per inch
    hugeWmf[11] = char(0x75);
    hugeWmf[12] = char(0x30);
    hugeWmf[13] = char(0x75);
    // Computes the XOR of the first ten little-endian 16-bit words and stores it as the eleventh,
    // at bytes 20 and 21, so the checksum matches the edited box.
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i) {
        checksum ^= quint16(quint8(hugeWmf[2 * i]) | (quint8(hugeWmf[2 * i + 1]) << 8));
    }
    hugeWmf[20] = char(checksum & 0xFF);
    hugeWmf[21] = char(checksum >> 8);
    QTest::newRow("wmf of 30000 x 30000") << write("huge.wmf", hugeWmf) << "large";
    // Six bytes starting with TLA; the reason is expected to name TLA.
    QTest::newRow("tla") << write("picture.tla", QByteArray("TLA\x01\x02\x03", 6)) << "TLA";
    // Only the first 30 bytes of a valid PSD, for which the reason must say "damaged".
    QTest::newRow("psd header only")
        << write("short.psd", fs::psd(ti::quadrants(4, 4), fs::PsdMode::Rgb, 8, false).left(30))
        << "damaged";
}

void FormatsTest::refusesOversizedAndUndecodableFiles() {
    QFETCH(QString, file);
    QFETCH(QString, mentions);
    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY(!decoded.ok());
    QVERIFY(decoded.frames.isEmpty());
    // Case is ignored here, unlike in the PCX test.
    QVERIFY2(decoded.reason.contains(mentions, Qt::CaseInsensitive), qPrintable(decoded.reason));
}

void FormatsTest::damagedFilesEndInAPictureOrAReason() {
    const QImage picture = ti::noise(30, 20);
    ImageDocument document;
    document.LoadFromPicture(picture);
    QVERIFY(document.SaveFile(path("d.wmf"), int(ImageFormat::Wmf)).ok);
    QVERIFY(document.SaveFile(path("d.emf"), int(ImageFormat::Emf)).ok);
    // Reads a saved metafile back, returning empty bytes when it cannot be opened; the QVERIFY in
    // the loop catches that.
    auto read = [this](const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QList<QPair<QString, QByteArray>> samples = {
        {"psd", fs::psd(picture, fs::PsdMode::Rgb, 8, true)},
        {"psd", fs::psd(picture, fs::PsdMode::Indexed, 8, false)},
        {"pcx", fs::pcx(picture, 8)},
        {"pcx", fs::pcx(picture, 4)},
        {"wmf", read("d.wmf")},
        {"emf", read("d.emf")},
    };
    // A fixed seed makes the byte changes the same on every run.
    QRandomGenerator random(11);
    int variant = 0;
    for (const auto& [suffix, bytes] : samples) {
        QVERIFY(!bytes.isEmpty());
        QList<QByteArray> damaged;
        // Fifteen truncations keep 1/16 to 15/16 of the length; for a 1600-byte sample the first
        // keeps 100 bytes.
        for (int step = 1; step < 16; ++step) {
            damaged.append(bytes.left(bytes.size() * step / 16));
        }
        for (int flips = 0; flips < 24; ++flips) {
            QByteArray copy = bytes;
            // Most flips land in the headers, where lengths and counts live.
            for (int i = 0; i < 4; ++i) {
                // Each of the four changed positions falls within the first 160 bytes, or anywhere
                // in a shorter copy.
                const qsizetype at = random.bounded(std::min<qsizetype>(copy.size(), 160));
                copy[at] = char(random.bounded(256));
            }
            damaged.append(copy);
        }
        for (const QByteArray& copy : damaged) {
            const QString file =
                write(QStringLiteral("damaged%1.%2").arg(variant++).arg(suffix), copy);
            const DecodedImage decoded = DecodeImageFile(file);
            // The decode must give either pictures and no reason, or a reason and no pictures;
            // both empty or both filled fails.
            QVERIFY2(decoded.reason.isEmpty() != decoded.frames.isEmpty(), qPrintable(file));
        }
    }
}

void FormatsTest::fuzzRegressionsEndCleanly() {
    // Inputs that once crashed or hung a fuzz target, kept in a folder per target, through the
    // whole codec layer (each target's own check replays them as replay_<target>). The other
    // targets' inputs are no images.
    const QDir root(QStringLiteral(LORVANE_FUZZ_REGRESSIONS_DIR));
    // Maps each target's folder name to the suffix its inputs are written with; folders not listed
    // here are skipped.
    const QHash<QString, QString> suffixes = {
        {"fuzz_header", "tga"}, {"fuzz_tga", "tga"}, {"fuzz_emf", "emf"}, {"fuzz_psd", "psd"},
        {"fuzz_pcx", "pcx"},    {"fuzz_bmp", "bmp"}, {"fuzz_ico", "ico"}, {"fuzz_gif", "gif"}};
    int replayed = 0;
    // Only the folders directly under the root are walked, and every file in a listed one is
    // replayed.
    for (const QString& target : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!suffixes.contains(target)) {
            continue;
        }
        const QDir folder(root.filePath(target));
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile source(folder.filePath(name));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString file =
                write(QStringLiteral("replay%1.%2").arg(replayed++).arg(suffixes.value(target)),
                      source.readAll());
            const DecodedImage decoded = DecodeImageFile(file);
            QVERIFY2(decoded.reason.isEmpty() != decoded.frames.isEmpty(), qPrintable(name));
        }
    }
    // When no file was replayed, the test is reported as skipped instead of passed.
    if (replayed == 0) {
        QSKIP("no fuzz regression files kept");
    }
}

QTEST_MAIN(FormatsTest)
#include "tst_formats.moc"
