#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include "TestImages.h"
#include "colour/ColourConverter.h"
#include "components/ImageCodecs.h"

using namespace lorvane;
namespace ti = testimages;

namespace {

QByteArray iccFile(const char* name) {
    QFile file(QStringLiteral("/usr/share/color/icc/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("%s is missing (setup.sh installs icc-profiles-free)", name);
        return {};
    }
    return file.readAll();
}

// A profile larger than one JPEG segment holds: Adobe RGB's colourants and curves, padded with
// a private tag of 150 000 bytes, so that it travels in three APP2 pieces.
QByteArray largeProfile() {
    const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
    cmsHPROFILE profile = cmsOpenProfileFromMem(adobe.constData(), cmsUInt32Number(adobe.size()));
    const QByteArray padding(150000, 'p');
    cmsWriteRawTag(profile, cmsTagSignature(0x6C727670), padding.constData(),
                   cmsUInt32Number(padding.size()));
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

struct Piece {
    int number;
    int count;
    QByteArray data;
};

// The profile cut into APP2 pieces of at most 65519 bytes, numbered from 1.
QList<Piece> piecesOf(const QByteArray& profile) {
    constexpr qsizetype kPiece = 65519;
    const int count = int((profile.size() + kPiece - 1) / kPiece);
    QList<Piece> pieces;
    for (int i = 0; i < count; ++i) {
        pieces.append({i + 1, count, profile.mid(i * kPiece, kPiece)});
    }
    return pieces;
}

// The JPEG with APP2 segments inserted after its start marker, in the order given.
QByteArray withPieces(const QByteArray& jpeg, const QList<Piece>& pieces) {
    QByteArray segments;
    for (const Piece& piece : pieces) {
        const QByteArray payload =
            QByteArray("ICC_PROFILE\0", 12) + char(piece.number) + char(piece.count) + piece.data;
        const int length = int(payload.size()) + 2;
        segments += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The JPEG without its APP2 segments: the same picture data, no profile.
QByteArray withoutPieces(const QByteArray& jpeg) {
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && quint8(jpeg[pos]) == 0xFF) {
        const quint8 marker = quint8(jpeg[pos + 1]);
        if (marker == 0xDA) {
            break;
        }
        const int length = (quint8(jpeg[pos + 2]) << 8) | quint8(jpeg[pos + 3]);
        if (marker != 0xE2) {
            out += jpeg.mid(pos, length + 2);
        }
        pos += length + 2;
    }
    return out + jpeg.mid(pos);
}

// Little CMS's own answer: the picture from the profile to the target (both sRGB when empty).
QImage reference(const QImage& image, const QByteArray& source, const QByteArray& target = {}) {
    cmsHPROFILE from = source.isEmpty() ? cmsCreate_sRGBProfile()
                                        : cmsOpenProfileFromMem(source.constData(),
                                                                cmsUInt32Number(source.size()));
    cmsHPROFILE to = target.isEmpty() ? cmsCreate_sRGBProfile()
                                      : cmsOpenProfileFromMem(target.constData(),
                                                              cmsUInt32Number(target.size()));
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        cmsDoTransform(transform, out.constScanLine(y), out.scanLine(y),
                       cmsUInt32Number(out.width()));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

}  // namespace

// Embedded colour profiles honoured by the readers: the decoded pixels are the file's colours
// shown in sRGB, or in the display's profile where the desktop publishes one.
class TestProfiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        return ti::writeFile(path, bytes) ? path : QString();
    }

    QImage decoded(const QString& name, const QByteArray& bytes) {
        const DecodedImage result = DecodeImageFile(write(name, bytes));
        if (!result.ok()) {
            qWarning("%s: %s", qPrintable(name), qPrintable(result.reason));
            return {};
        }
        return result.frames.first();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { ColourConverter::SetOutput({}); }

    // ImageMagick's -profile puts a profile into a file that has none, leaving its pixels.
    void jpegProfileFromImageMagickIsApplied() {
        if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
            QFAIL("ImageMagick is not installed (setup.sh installs it)");
        }
        const QString plain =
            write(QStringLiteral("plain.jpg"), ti::encode(ti::noise(120, 80), "jpeg", 95));
        const QString tagged = m_dir.filePath(QStringLiteral("adobe.jpg"));
        QProcess convert;
        convert.start(
            QStringLiteral("convert"),
            {plain, QStringLiteral("-profile"),
             QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"), tagged});
        QVERIFY(convert.waitForFinished(30000));
        QCOMPARE(convert.exitCode(), 0);
        QFile file(tagged);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains("ICC_PROFILE"));
        const QImage untouched = decoded(QStringLiteral("stripped.jpg"), withoutPieces(bytes));
        const DecodedImage converted = DecodeImageFile(tagged);
        QVERIFY2(converted.ok(), qPrintable(converted.reason));
        const QImage expected = reference(untouched, iccFile("compatibleWithAdobeRGB1998.icc"));
        QVERIFY(largestDifference(untouched, expected) > 10);
        QVERIFY(largestDifference(converted.frames.first(), expected) <= 2);
    }

    // The pieces are put together by their numbers, whatever their order in the file; a
    // profile with a piece missing or repeated is no profile.
    void jpegProfilePiecesArePutTogether_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("applied");
        QTest::newRow("in order") << QList<int>{0, 1, 2} << true;
        QTest::newRow("out of order") << QList<int>{2, 0, 1} << true;
        QTest::newRow("one missing") << QList<int>{0, 2} << false;
        QTest::newRow("one repeated") << QList<int>{0, 1, 1, 2} << false;
    }
    void jpegProfilePiecesArePutTogether() {
        QFETCH(QList<int>, order);
        QFETCH(bool, applied);
        const QByteArray profile = largeProfile();
        const QList<Piece> pieces = piecesOf(profile);
        QCOMPARE(pieces.size(), 3);
        QList<Piece> chosen;
        for (int i : order) {
            chosen.append(pieces[i]);
        }
        const QByteArray jpeg = ti::encode(ti::noise(64, 40, 3), "jpeg", 95);
        const QImage plain = decoded(QStringLiteral("pieces-plain.jpg"), jpeg);
        const QImage result = decoded(QStringLiteral("pieces.jpg"), withPieces(jpeg, chosen));
        QVERIFY(!result.isNull());
        if (applied) {
            QVERIFY(largestDifference(result, reference(plain, profile)) <= 2);
        } else {
            QCOMPARE(result, plain);
        }
    }

    // A large picture is converted on a second thread while it decodes; every row, the last
    // band included, comes out converted once, and the picture is still turned as EXIF says.
    void largeJpegIsConvertedWhileItDecodes() {
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        const QByteArray jpeg = ti::encode(ti::noise(1100, 1001, 5), "jpeg", 90);
        const QImage plain = decoded(QStringLiteral("large-plain.jpg"), jpeg);
        const QImage turned =
            decoded(QStringLiteral("large.jpg"),
                    ti::withExifOrientation(withPieces(jpeg, piecesOf(adobe)), 6));
        QCOMPARE(turned.size(), QSize(1001, 1100));
        const QImage expected = reference(plain, adobe).transformed(QTransform().rotate(90));
        QVERIFY(largestDifference(turned, expected) <= 2);
    }

    // With a display profile, pictures without a profile are taken as sRGB and converted too.
    void displayProfileTakesUntaggedAndTaggedJpegs() {
        const QByteArray display = iccFile("compatibleWithAdobeRGB1998.icc");
        const QByteArray lstar = iccFile("LStar-RGB.icc");
        const QByteArray jpeg = ti::encode(ti::noise(64, 40, 9), "jpeg", 95);
        const QImage plain = decoded(QStringLiteral("display-plain.jpg"), jpeg);
        ColourConverter::SetOutput(display);
        const QImage untagged = decoded(QStringLiteral("display-untagged.jpg"), jpeg);
        QVERIFY(largestDifference(untagged, reference(plain, {}, display)) <= 2);
        const QImage tagged =
            decoded(QStringLiteral("display-tagged.jpg"), withPieces(jpeg, piecesOf(lstar)));
        QVERIFY(largestDifference(tagged, reference(plain, lstar, display)) <= 2);
    }

    // Every type that carries a profile: the file made from a plain PNG by the Debian tools,
    // losslessly, so that its pixels are the PNG's in the profile's colours.
    void everyTypeHonoursItsProfile_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("fromTagged");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("tolerance");
        const QString adobePath =
            QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        QTest::newRow("PNG iCCP, ImageMagick")
            << "convert" << QStringList{"-profile", adobePath} << "png" << false << adobe << 2;
        QTest::newRow("TIFF, ImageMagick")
            << "convert" << QStringList{"-profile", adobePath} << "tif" << false << adobe << 2;
        QTest::newRow("WebP ICCP, cwebp") << "cwebp" << QStringList{"-lossless", "-metadata", "icc"}
                                          << "webp" << true << adobe << 2;
        QTest::newRow("AVIF ICC, avifenc")
            << "avifenc" << QStringList{"-l", "--icc", adobePath} << "avif" << false << adobe << 2;
        QTest::newRow("AVIF nclx Display P3, avifenc")
            << "avifenc" << QStringList{"-l", "--cicp", "12/13/0"} << "avif" << false
            << ProfileFromCicp({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}, 13) << 2;
        QTest::newRow("JPEG XL lossless ICC, cjxl")
            << "cjxl" << QStringList{"-d", "0"} << "jxl" << true << adobe << 2;
        // 4:4:4 HEVC still rounds through YCbCr.
        QTest::newRow("HEIC ICC, heif-enc")
            << "heif-enc" << QStringList{"-L", "-p", "chroma=444"} << "heic" << true << adobe << 3;
    }
    void everyTypeHonoursItsProfile() {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QFETCH(bool, fromTagged);
        QFETCH(QByteArray, profile);
        QFETCH(int, tolerance);
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            QFAIL(qPrintable(tool + QStringLiteral(" is not installed (setup.sh installs it)")));
        }
        // Smooth colours, which lossless HEVC keeps within a level, and away from sRGB's gamut
        // edge, where a level's difference before the conversion can make ten after it.
        QImage picture(48, 32, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgb(110 + x * 2, 150 - y, 100 + x + y));
            }
        }
        const QString plain = write(QStringLiteral("every-plain.png"), ti::encode(picture, "png"));
        QString input = plain;
        if (fromTagged) {
            input = m_dir.filePath(QStringLiteral("every-tagged.png"));
            QProcess convert;
            convert.start(
                QStringLiteral("convert"),
                {plain, QStringLiteral("-profile"),
                 QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"), input});
            QVERIFY(convert.waitForFinished(30000));
            QCOMPARE(convert.exitCode(), 0);
        }
        const QString output = m_dir.filePath(QStringLiteral("every.") + suffix);
        QFile::remove(output);
        QStringList arguments;
        if (tool == QLatin1String("convert")) {
            arguments << input << options << output;
        } else if (tool == QLatin1String("cwebp") || tool == QLatin1String("heif-enc")) {
            arguments << options << input << QStringLiteral("-o") << output;
        } else {
            arguments << options << input << output;
        }
        QProcess process;
        process.start(tool, arguments);
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const DecodedImage decoded = DecodeImageFile(output);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QVERIFY(decoded.iccProfile.isEmpty());
        const QImage expected = reference(picture, profile);
        QVERIFY(largestDifference(picture, expected) > 10);
        const int difference = largestDifference(decoded.frames.first(), expected);
        QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
    }

    // With a display profile the codec layer converts every type, untagged ones from sRGB, and
    // names the display's profile as the one the pixels are in.
    void displayProfileTakesEveryType() {
        const QByteArray display = iccFile("compatibleWithAdobeRGB1998.icc");
        const QImage picture = ti::noise(40, 30, 12);
        const QString png = write(QStringLiteral("display.png"), ti::encode(picture, "png"));
        ColourConverter::SetOutput(display);
        const DecodedImage decoded = DecodeImageFile(png);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(decoded.iccProfile, display);
        QVERIFY(largestDifference(decoded.frames.first(), reference(picture, {}, display)) <= 2);
        // Writers that embed profiles tag the picture with the colours it is now in.
        QVERIFY(decoded.frames.first().colorSpace().isValid());
    }

    void srgbJpegIsLeftAlone() {
        const QByteArray jpeg = ti::encode(ti::noise(64, 40, 4), "jpeg", 95);
        const QImage plain = decoded(QStringLiteral("srgb-plain.jpg"), jpeg);
        QCOMPARE(
            decoded(QStringLiteral("srgb.jpg"), withPieces(jpeg, piecesOf(iccFile("sRGB.icc")))),
            plain);
    }
};

QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
