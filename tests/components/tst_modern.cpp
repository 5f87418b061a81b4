/*
 * Tests the HEIF/AVIF and JPEG XL readers directly, and those formats plus WebP through the codec
 * layer and its sandboxed helper, on files made at test time by command-line encoders. Each test
 * builds a picture with the testimages helpers and saves it as PNG, JPEG or GIF in one temporary
 * directory. encoded() or run() then starts the encoder with QProcess and returns the bytes it
 * wrote, or empty bytes on any failure, which the test turns into a failed check. Decoded frames
 * are judged by sampling the centre of each quadrant and allowing each channel a tolerance, so
 * lossy coding can still pass, while sizes, frame counts, bitsPerPixel and some reasons must match
 * exactly.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "TestImages.h"
#include "components/HeifDecoder.h"
#include "components/ImageCodecs.h"
#include "components/JxlDecoder.h"
#include "components/sandbox/SandboxedDecoder.h"

using namespace lorvane;
namespace ti = testimages;

namespace {

// Default budget passed to every decode, 2^30 (1073741824); the oversized-header test passes a far
// smaller one to force a refusal.
constexpr qint64 kBudget = qint64(1) << 30;

// Which of the two direct readers a sample's bytes go to; HEIC and AVIF share the HEIF reader.
enum class Reader { Heif, Jxl };

// Sends the bytes to DecodeHeif or DecodeJxl with the same arguments. An empty maxSize asks for a
// full decode; a non-empty one asks for a reduced, thumbnail-sized result.
DecodedImage decode(Reader reader, const QByteArray& bytes, QSize maxSize = {},
                    qint64 budget = kBudget) {
    return reader == Reader::Heif ? DecodeHeif(bytes, maxSize, budget)
                                  : DecodeJxl(bytes, maxSize, budget);
}

// The largest difference of one channel between two colours.
int distance(QRgb a, QRgb b) {
    // Taking the maximum instead of a sum means one badly wrong channel fails the check even when
    // the other channels match exactly.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// The colours at the centres of the four quadrants, top-left, top-right, bottom-left,
// bottom-right.
QList<QRgb> quadrantColours(const QImage& image) {
    // For a 64 x 48 image the samples are (16,12), (48,12), (16,36) and (48,36), well inside each
    // quadrant, so blurring at the edges between quadrants from lossy coding does not reach them.
    const int w = image.width();
    const int h = image.height();
    return {image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4), image.pixel(w / 4, 3 * h / 4),
            image.pixel(3 * w / 4, 3 * h / 4)};
}

// The expected quadrant colours in quadrantColours order: red top-left, green top-right, blue
// bottom-left, yellow bottom-right. Tests that decode a ti::quadrants picture compare against this
// list, so it must agree with what that helper paints.
const QList<QRgb> kUpright{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// Builds the failure message from the sampled colours. QColor(QRgb) ignores alpha and name() gives
// the #rrggbb form, so two lists with the same RGB but different alpha produce the same text.
QString coloursText(const QList<QRgb>& colours) {
    QStringList names;
    for (QRgb colour : colours) {
        names << QColor(colour).name();
    }
    return names.join(QLatin1Char(' '));
}

}  // namespace

// The readers of today's photo types, called directly, on files written by the Debian tools.
class TestModern : public QObject {
    Q_OBJECT

private:
    // A single directory for the whole test case. Every input and output file is written here, and
    // it is removed when the test object is destroyed.
    QTemporaryDir m_dir;

    // Runs an encoder on a PNG of `picture` and returns what it wrote; fails the test when the
    // tool is missing or refuses.
    QByteArray encoded(const QString& tool, const QImage& picture, const QStringList& options,
                       const QString& suffix) {
        // Shared by every call, so each sample gets its own stem (sample1, sample2, ...). An
        // output from an earlier test is never overwritten, and a stale file can never be read
        // back as a new result.
        static int serial = 0;
        const QString stem = m_dir.filePath(QStringLiteral("sample%1").arg(++serial));
        const QString input = stem + QStringLiteral(".png");
        const QString output = stem + QLatin1Char('.') + suffix;
        // The encoders read a file, not memory, so the picture goes to disk first; the PNG format
        // follows from the .png suffix.
        if (!picture.save(input)) {
            qWarning("cannot write %s", qPrintable(input));
            return {};
        }
        // The stem-based output name has the encoder's own suffix, since tools such as avifenc and
        // cjxl may pick the container from it.
        return run(tool, options, input, output);
    }

    // Runs one encoder from input to output and returns the written bytes. Any failure returns an
    // empty array after a warning: a missing tool, a timeout, a crash, a non-zero exit, or an
    // unreadable output. Callers check for emptiness, so a failure fails the test instead of
    // skipping it.
    QByteArray run(const QString& tool, const QStringList& options, const QString& input,
                   const QString& output) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            qWarning("%s is not installed (setup.sh installs it)", qPrintable(tool));
            return {};
        }
        QStringList arguments = options;
        // Each tool has its own argument shape. heif-enc, cwebp and gif2webp name the output after
        // -o, and the two WebP tools are also given -quiet. img2webp takes several inputs. Any
        // other tool, such as avifenc or cjxl, takes input and output positionally after its
        // options.
        if (tool == QLatin1String("heif-enc")) {
            arguments << input << QStringLiteral("-o") << output;
        } else if (tool == QLatin1String("cwebp")) {
            arguments << QStringLiteral("-quiet") << input << QStringLiteral("-o") << output;
        } else if (tool == QLatin1String("gif2webp")) {
            arguments << QStringLiteral("-quiet") << input << QStringLiteral("-o") << output;
        } else if (tool == QLatin1String("img2webp")) {
            // For img2webp, input holds several frame paths joined by spaces (see
            // webpAnimationGivesEveryFrameWhole). It is split back into one argument per frame,
            // which only works while no path contains a space.
            arguments << input.split(QLatin1Char(' ')) << QStringLiteral("-o") << output;
        } else {
            arguments << input << output;
        }
        QProcess process;
        process.start(tool, arguments);
        // Waits 60 seconds at most. A timeout, an abnormal exit and a non-zero exit code all count
        // as a refusal, and stderr goes into the warning.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
            return {};
        }
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Pairs the encoded bytes with the reader that must decode them, so data rows can name a kind
    // without naming a reader.
    struct Sample {
        Reader reader;
        QByteArray bytes;
    };
    // Maps a kind to an encoder. heic goes to heif-enc at quality 90, avif goes to avifenc with -s
    // 10, and every other kind, including jxl, falls through to cjxl at quality 95.
    Sample sample(const QString& kind, const QImage& picture) {
        if (kind == QLatin1String("heic")) {
            return {Reader::Heif,
                    encoded(QStringLiteral("heif-enc"), picture,
                            {QStringLiteral("-q"), QStringLiteral("90")}, QStringLiteral("heic"))};
        }
        if (kind == QLatin1String("avif")) {
            return {Reader::Heif,
                    encoded(QStringLiteral("avifenc"), picture,
                            {QStringLiteral("-s"), QStringLiteral("10")}, QStringLiteral("avif"))};
        }
        return {Reader::Jxl,
                encoded(QStringLiteral("cjxl"), picture,
                        {QStringLiteral("-q"), QStringLiteral("95")}, QStringLiteral("jxl"))};
    }

private Q_SLOTS:
    // Checks before any test runs, so a temporary directory that could not be created fails every
    // test at once.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void decodesSizeAndColours_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("bits");
        // All three rows expect 24 bits: 8-bit RGB without alpha, because ti::quadrants is called
        // without an alpha format.
        QTest::newRow("HEIC from heif-enc") << "heic" << 24;
        QTest::newRow("AVIF from avifenc") << "avif" << 24;
        QTest::newRow("JPEG XL from cjxl") << "jxl" << 24;
    }
    void decodesSizeAndColours() {
        QFETCH(QString, kind);
        QFETCH(int, bits);
        // Uses a 64 x 48 picture, which is not square, so a swapped width and height would show in
        // the size check.
        const Sample file = sample(kind, ti::quadrants(64, 48));
        QVERIFY(!file.bytes.isEmpty());
        const DecodedImage decoded = decode(file.reader, file.bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(decoded.frames.size(), 1);
        const QImage image = decoded.frames.first();
        QCOMPARE(image.size(), QSize(64, 48));
        QVERIFY(!image.hasAlphaChannel());
        QCOMPARE(decoded.bitsPerPixel, bits);
        const QList<QRgb> colours = quadrantColours(image);
        // A tolerance of 12 per channel allows for lossy coding at these quality settings.
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(distance(colours[i], kUpright[i]) <= 12, qPrintable(coloursText(colours)));
        }
    }

    // 10- and 12-bit samples are scaled to 8 bits, not cut to their low byte nor read as if
    // they filled 16 bits.
    void deepSamplesAreScaledToEightBits_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("bits");
        // The expected bits are three channels times the coded depth: 10 bits gives 30 and 12 bits
        // gives 36. The lossless JPEG XL row expects 48, i.e. 16 bits per channel.
        QTest::newRow("HEIC, 10 bits")
            << "heif-enc" << QStringList{"-b", "10", "-q", "95"} << "heic" << 30;
        QTest::newRow("AVIF, 10 bits")
            << "avifenc" << QStringList{"-d", "10", "-s", "10"} << "avif" << 30;
        QTest::newRow("AVIF, 12 bits")
            << "avifenc" << QStringList{"-d", "12", "-s", "10"} << "avif" << 36;
        QTest::newRow("JPEG XL, 16 bits, lossless")
            << "cjxl" << QStringList{"-d", "0"} << "jxl" << 48;
    }
    void deepSamplesAreScaledToEightBits() {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QFETCH(int, bits);
        // Mid grey, dark grey and a light tint: a cut low byte or a 16-bit reading shows as
        // near black in every one of them.
        const QList<QRgb> expected{qRgb(128, 128, 128), qRgb(40, 40, 40), qRgb(200, 180, 160),
                                   qRgb(250, 250, 250)};
        // A 64-bit-per-pixel format, so the PNG handed to the encoder can carry more than 8 bits
        // per channel.
        QImage picture(64, 48, QImage::Format_RGBX64);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The index follows quadrantColours order. For example, x = 40, y = 10 gives 0 + 1
                // = 1, so that pixel is dark grey in the top-right quadrant, and x = 10, y = 30
                // gives 2, the light tint.
                picture.setPixel(x, y, expected[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
            }
        }
        const QByteArray bytes = encoded(tool, picture, options, suffix);
        QVERIFY(!bytes.isEmpty());
        const DecodedImage decoded =
            decode(suffix == QLatin1String("jxl") ? Reader::Jxl : Reader::Heif, bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(decoded.bitsPerPixel, bits);
        const QList<QRgb> colours = quadrantColours(decoded.frames.first());
        for (int i = 0; i < 4; ++i) {
            // A tolerance of 4 is tighter than elsewhere. Wrong scaling moves these colours much
            // further than that, while rounding 10-, 12- or 16-bit samples down to 8 bits does
            // not.
            QVERIFY2(distance(colours[i], expected[i]) <= 4, qPrintable(coloursText(colours)));
        }
    }

    void alphaIsKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("HEIC") << "heic";
        QTest::newRow("AVIF") << "avif";
        QTest::newRow("JPEG XL") << "jxl";
    }
    void alphaIsKept() {
        QFETCH(QString, kind);
        // An ARGB32 picture, so the PNG has an alpha channel for the encoder to keep.
        QImage picture = ti::quadrants(64, 48, QImage::Format_ARGB32);
        // The top half becomes red at alpha 0. The colour under zero alpha is never checked; only
        // the alpha is.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 64; ++x) {
                picture.setPixel(x, y, qRgba(255, 0, 0, 0));
            }
        }
        const Sample file = sample(kind, picture);
        QVERIFY(!file.bytes.isEmpty());
        const DecodedImage decoded = decode(file.reader, file.bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        const QImage image = decoded.frames.first();
        QVERIFY(image.hasAlphaChannel());
        // (16,12) lies in the transparent top half and must decode with almost no alpha. (16,36)
        // is the blue bottom-left quadrant and must be almost opaque and close to blue.
        QVERIFY(qAlpha(image.pixel(16, 12)) <= 4);
        QVERIFY(qAlpha(image.pixel(16, 36)) >= 251);
        QVERIFY(distance(image.pixel(16, 36), qRgb(0, 0, 255)) <= 12);
        // 32 bits, i.e. 8-bit RGBA, even though the source's alpha was only 0 or 255.
        QCOMPARE(decoded.bitsPerPixel, 32);
    }

    // The picture is shown the way the file says: irot turns a quarter anticlockwise, imir
    // mirrors; JPEG XL carries the orientation of the JPEG it was made from.
    void orientationFromTheFileIsApplied_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("corners");
        const QRgb red = qRgb(255, 0, 0);
        const QRgb green = qRgb(0, 255, 0);
        const QRgb blue = qRgb(0, 0, 255);
        const QRgb yellow = qRgb(255, 255, 0);
        // With red TL, green TR, blue BL, yellow BR, a quarter turn anticlockwise makes the 64 x
        // 48 picture 48 x 64. Green moves to the top-left, yellow to the top-right, red to the
        // bottom-left and blue to the bottom-right.
        QTest::newRow("AVIF irot 1, a quarter anticlockwise")
            << "avifenc" << QStringList{"--irot", "1"} << "avif" << QSize(48, 64)
            << QList<QRgb>{green, yellow, red, blue};
        // A quarter turn clockwise: blue comes up to the top-left, red goes to the top-right,
        // yellow to the bottom-left and green to the bottom-right.
        QTest::newRow("AVIF irot 3, a quarter clockwise")
            << "avifenc" << QStringList{"--irot", "3"} << "avif" << QSize(48, 64)
            << QList<QRgb>{blue, red, yellow, green};
        // A left-to-right mirror swaps each row's halves and keeps the size 64 x 48.
        QTest::newRow("AVIF imir 1, left to right")
            << "avifenc" << QStringList{"--imir", "1"} << "avif" << QSize(64, 48)
            << QList<QRgb>{green, red, yellow, blue};
        // A top-to-bottom mirror swaps the upper and lower halves.
        QTest::newRow("AVIF imir 0, top to bottom")
            << "avifenc" << QStringList{"--imir", "0"} << "avif" << QSize(64, 48)
            << QList<QRgb>{blue, yellow, red, green};
        // EXIF orientation 6 is displayed as a quarter turn clockwise, so the expected corners
        // match the irot 3 row.
        QTest::newRow("JPEG XL from a JPEG with EXIF orientation 6")
            << "cjxl" << QStringList{} << "jxl" << QSize(48, 64)
            << QList<QRgb>{blue, red, yellow, green};
    }
    void orientationFromTheFileIsApplied() {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, corners);
        const QImage picture = ti::quadrants(64, 48);
        QByteArray bytes;
        if (suffix == QLatin1String("jxl")) {
            // cjxl is given a JPEG here, not a PNG, so the EXIF orientation comes along. run() is
            // called directly because encoded() always writes PNG.
            const QString jpeg = m_dir.filePath(QStringLiteral("turned.jpg"));
            QVERIFY(
                ti::writeFile(jpeg, ti::withExifOrientation(ti::encode(picture, "jpeg", 95), 6)));
            bytes = run(tool, options, jpeg, m_dir.filePath(QStringLiteral("turned.jxl")));
        } else {
            bytes = encoded(tool, picture, options, suffix);
        }
        QVERIFY(!bytes.isEmpty());
        const DecodedImage decoded =
            decode(suffix == QLatin1String("jxl") ? Reader::Jxl : Reader::Heif, bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(decoded.frames.first().size(), size);
        const QList<QRgb> colours = quadrantColours(decoded.frames.first());
        for (int i = 0; i < 4; ++i) {
            // A tolerance of 16, wider than the other tests, because the JPEG step adds a second
            // lossy generation for the JPEG XL row.
            QVERIFY2(distance(colours[i], corners[i]) <= 16, qPrintable(coloursText(colours)));
        }
    }

    // Every way a file can be cut short or scribbled over ends in a reason, never a crash or a
    // picture made up of what was missing.
    void damagedFilesFailWithAReason_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("HEIC") << "heic";
        QTest::newRow("AVIF") << "avif";
        QTest::newRow("JPEG XL") << "jxl";
    }
    void damagedFilesFailWithAReason() {
        QFETCH(QString, kind);
        // A noise picture does not compress well, so the file is large enough for every fixed cut
        // point below to fall inside real data.
        const Sample file = sample(kind, ti::noise(96, 64));
        QVERIFY(!file.bytes.isEmpty());
        const QByteArray& bytes = file.bytes;
        // The cuts take the first 0, 4, 12 and 40 bytes, then a third, a half, and all but the
        // last 10. They reach from inside the signature to just short of the end.
        for (qsizetype cut : {qsizetype(0), qsizetype(4), qsizetype(12), qsizetype(40),
                              bytes.size() / 3, bytes.size() / 2, bytes.size() - 10}) {
            const DecodedImage decoded = decode(file.reader, bytes.left(cut));
            QVERIFY2(!decoded.ok(), qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QVERIFY(!decoded.reason.isEmpty());
            // A failed decode must also leave frames empty, so no half-made picture gets through.
            QVERIFY(decoded.frames.isEmpty());
        }
        // Bytes overwritten anywhere: a reason or a picture of the right size, nothing else.
        for (qsizetype at = 0; at < bytes.size(); at += std::max<qsizetype>(1, bytes.size() / 64)) {
            QByteArray scribbled = bytes;
            // Inverts up to 8 bytes at each position. The bound stops at the end of the array, so
            // the last run can be shorter.
            for (qsizetype i = at; i < std::min(at + 8, scribbled.size()); ++i) {
                scribbled[i] = char(~scribbled[i]);
            }
            const DecodedImage decoded = decode(file.reader, scribbled);
            if (decoded.ok()) {
                // A damaged file may still decode, but its width must stay within twice the 96
                // pixels written, not some size read from scribbled bytes.
                QVERIFY(decoded.frames.first().width() <= 96 * 2);
            } else {
                QVERIFY(!decoded.reason.isEmpty());
            }
        }
    }

    // A header that declares a side beyond 32767 pixels, or more pixels than the budget, is
    // refused before anything is decoded.
    void oversizedHeadersAreRefusedBeforeDecoding_data() {
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::addColumn<qint64>("budget");
        // 40000 is beyond 32767 while the height of 10 is small, so only the side check can refuse
        // this row.
        QTest::newRow("side beyond 32767") << quint32(40000) << quint32(10) << kBudget;
        // The real 64 x 48 size goes with a budget of only 4000, so the budget check must refuse
        // it even though the size is ordinary.
        QTest::newRow("pixels beyond the budget") << quint32(64) << quint32(48) << qint64(4000);
    }
    void oversizedHeadersAreRefusedBeforeDecoding() {
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        QFETCH(qint64, budget);
        // The HEIF image's size lives in its ispe property; declare another there.
        // heif-enc may store the picture as a coded image and a derived one; every ispe declares
        // the new size.
        QByteArray heic = sample(QStringLiteral("heic"), ti::quadrants(64, 48)).bytes;
        QVERIFY(heic.contains("ispe"));
        // indexOf returns -1 once no further "ispe" is found, which ends the loop. Each search
        // starts past the last match, so every occurrence is patched once.
        for (qsizetype ispe = heic.indexOf("ispe"); ispe > 0;
             ispe = heic.indexOf("ispe", ispe + 4)) {
            for (int i = 0; i < 4; ++i) {
                // The ispe type is followed by 4 bytes of version and flags, then a 32-bit
                // big-endian width at +8 and height at +12. The shift writes the most significant
                // byte first; 40000 (0x00009C40) becomes 00 00 9C 40.
                heic[ispe + 8 + i] = char(width >> (24 - 8 * i));
                heic[ispe + 12 + i] = char(height >> (24 - 8 * i));
            }
        }
        // Calls DecodeHeif directly with the row's budget, so the codec layer and the helper are
        // not involved.
        const DecodedImage decoded = DecodeHeif(heic, {}, budget);
        QVERIFY(!decoded.ok());
        // Only the start of the reason is compared, since the rest can hold the declared size,
        // which differs between rows.
        QVERIFY2(decoded.reason.startsWith(QLatin1String("The image is too large to open")),
                 qPrintable(decoded.reason));
    }

    void jxlHeaderBeyondTheLimitsIsRefused() {
        // A bare codestream: signature, then a size header of 40000 x 40000 (not small,
        // 18-bit height, ratio 1:1) and default metadata; no picture follows.
        QByteArray bits;
        // Appends count bits of value, least significant first, one byte per bit. They are packed
        // into real bytes below.
        auto put = [&bits](quint32 value, int count) {
            for (int i = 0; i < count; ++i) {
                bits.append(char((value >> i) & 1));
            }
        };
        // First the "not small" flag, then selector 2, which gives an 18-bit height field. The
        // field stores height minus 1, i.e. 39999.
        put(0, 1);
        put(2, 2);
        put(40000 - 1, 18);
        // Ratio code 1 (1:1) makes the width equal to the height, so no width field follows. The
        // final bit marks the metadata as all defaults.
        put(1, 3);
        put(1, 1);
        QByteArray jxl("\xFF\x0A", 2);
        // Packs eight flag bytes into each output byte, least significant bit first. The 25 header
        // bits fill three bytes and part of a fourth, whose high bits stay 0.
        for (qsizetype i = 0; i < bits.size(); i += 8) {
            quint8 byte = 0;
            for (qsizetype b = 0; b < 8 && i + b < bits.size(); ++b) {
                byte |= quint8(bits[i + b] << b);
            }
            jxl.append(char(byte));
        }
        // Zero padding gives the reader bytes past the header. Because the exact reason is
        // compared, the refusal must come from the size check, not from running out of data.
        jxl.append(QByteArray(16, '\0'));
        const DecodedImage decoded = DecodeJxl(jxl, {}, kBudget);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.reason,
                 QStringLiteral("The image is too large to open (40000 x 40000 pixels)"));
    }

    // A thumbnail-sized request is served from the file's own thumbnail when it covers the
    // size asked for, and from the full image otherwise.
    void reducedDecodeUsesACoveringThumbnail() {
        const QImage picture = ti::quadrants(640, 480);
        // -t 160 makes heif-enc store a thumbnail as well. From the 640 x 480 picture, the check
        // below expects it to be 160 x 120.
        const QByteArray heic =
            encoded(QStringLiteral("heif-enc"), picture,
                    {QStringLiteral("-t"), QStringLiteral("160")}, QStringLiteral("heic"));
        QVERIFY(!heic.isEmpty());
        // 100 x 75 fits inside the 160 x 120 thumbnail, so the thumbnail is returned unscaled
        // instead of the full image.
        const DecodedImage small = DecodeHeif(heic, QSize(100, 75), kBudget);
        QVERIFY2(small.ok(), qPrintable(small.reason));
        QCOMPARE(small.frames.size(), 1);
        QCOMPARE(small.frames.first().size(), QSize(160, 120));
        // 200 x 150 is larger than the thumbnail, so the full 640 x 480 image is decoded.
        const DecodedImage larger = DecodeHeif(heic, QSize(200, 150), kBudget);
        QVERIFY2(larger.ok(), qPrintable(larger.reason));
        QCOMPARE(larger.frames.first().size(), QSize(640, 480));
        // Both results must still show the upright quadrants, so a thumbnail decoded wrongly or
        // rotated would fail here too.
        for (const DecodedImage& decoded : {small, larger}) {
            const QList<QRgb> colours = quadrantColours(decoded.frames.first());
            for (int i = 0; i < 4; ++i) {
                QVERIFY2(distance(colours[i], kUpright[i]) <= 12, qPrintable(coloursText(colours)));
            }
        }
    }

    void everyTopLevelImageIsAFrame() {
        const QString first = m_dir.filePath(QStringLiteral("one.png"));
        const QString second = m_dir.filePath(QStringLiteral("two.png"));
        const QString output = m_dir.filePath(QStringLiteral("two.heic"));
        QVERIFY(ti::quadrants(64, 48).save(first));
        QVERIFY(ti::quadrants(32, 32).save(second));
        QProcess process;
        // Two inputs of different sizes go into one file, so each frame's size shows which image
        // it came from. Unlike run(), there is no check that heif-enc is installed.
        process.start(QStringLiteral("heif-enc"), {first, second, QStringLiteral("-o"), output});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray heic = file.readAll();
        const DecodedImage all = DecodeHeif(heic, {}, kBudget);
        QVERIFY2(all.ok(), qPrintable(all.reason));
        QCOMPARE(all.frames.size(), 2);
        QCOMPARE(all.frames[0].size(), QSize(64, 48));
        QCOMPARE(all.frames[1].size(), QSize(32, 32));
        // A reduced request returns a single frame, even from a file with two top-level images.
        const DecodedImage reduced = DecodeHeif(heic, QSize(16, 16), kBudget);
        QCOMPARE(reduced.frames.size(), 1);
    }

    // Through the codec layer: sniffed by content, decoded in the sandboxed helper, named, and
    // the size read ahead from the header alone (for thumbnails) is the size shown.
    void codecLayerReadsThemInTheHelper_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("HEIC named .jpg") << "heif-enc" << QStringList{} << "photo.jpg"
                                         << int(ImageFormat::Heif) << QSize(64, 48);
        QTest::newRow("AVIF turned by irot")
            << "avifenc" << QStringList{"--irot", "1"} << "photo.avif" << int(ImageFormat::Avif)
            << QSize(48, 64);
        QTest::newRow("JPEG XL") << "cjxl" << QStringList{} << "photo.jxl" << int(ImageFormat::Jxl)
                                 << QSize(64, 48);
    }
    void codecLayerReadsThemInTheHelper() {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QSize, size);
        // The helper must be available before anything else, since the test checks that decoding
        // happened there.
        QVERIFY(SandboxedDecoder::Shared().Available());
        const QString input = m_dir.filePath(QStringLiteral("layer.png"));
        QVERIFY(ti::quadrants(64, 48).save(input));
        // For the HEIC row the file is named .jpg, so the reader must be chosen from the content,
        // not from the name.
        const QString file = m_dir.filePath(name);
        // Removes any file left by an earlier run of the same name, so run() cannot return stale
        // bytes.
        QFile::remove(file);
        QVERIFY(!run(tool, options, input, file).isEmpty());
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(int(decoded.format), format);
        QCOMPARE(QByteArray(ImageFormatName(decoded.format)),
                 QByteArray(format == int(ImageFormat::Heif)   ? "HEIF"
                            : format == int(ImageFormat::Avif) ? "AVIF"
                                                               : "JXL"));
        // For the irot row this is 48 x 64, so the codec layer must apply the rotation.
        QCOMPARE(decoded.frames.first().size(), size);
        QCOMPARE(decoded.bitsPerPixel, 24);
        QVERIFY(SandboxedDecoder::Shared().HelperPid() > 0);
        // ReadShownSize reads only the header, yet it must equal the decoded size, including the
        // turn from irot.
        QCOMPARE(ReadShownSize(file), size);
        // Cut short, the file fails with a reason and the next one still decodes.
        QFile whole(file);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString cut = m_dir.filePath(QStringLiteral("cut-") + name);
        // Drops the last 40 bytes of the encoded file.
        QVERIFY(ti::writeFile(cut, whole.readAll().chopped(40)));
        const DecodedImage damaged = DecodeImageFile(cut);
        QVERIFY(!damaged.ok());
        QVERIFY(!damaged.reason.isEmpty());
        // Decoding the whole file again after the failure shows the helper still serves requests
        // after a damaged file.
        QVERIFY(DecodeImageFile(file).ok());
    }

    // The size a header declares is checked before the helper is asked.
    void oversizedHeaderIsRefusedByTheCodecLayer() {
        QByteArray heic = sample(QStringLiteral("heic"), ti::quadrants(64, 48)).bytes;
        QVERIFY(heic.contains("ispe"));
        for (qsizetype ispe = heic.indexOf("ispe"); ispe > 0;
             ispe = heic.indexOf("ispe", ispe + 4)) {
            // Only the width is overwritten, with 0x00009C40 in big-endian order. The height stays
            // 48, which the reason string confirms.
            heic[ispe + 8] = 0;
            heic[ispe + 9] = 0;
            heic[ispe + 10] = char(0x9C);
            heic[ispe + 11] = char(0x40);  // 40000
        }
        const QString file = m_dir.filePath(QStringLiteral("wide.heic"));
        QVERIFY(ti::writeFile(file, heic));
        const DecodedImage decoded = DecodeImageFile(file);
        QCOMPARE(decoded.reason,
                 QStringLiteral("The image is too large to open (40000 x 48 pixels)"));
    }

    // A thumbnail-sized decode asks the helper for the reduced picture, which it takes from the
    // file's own thumbnail, instead of decoding and sending the whole photo.
    void reducedDecodeThroughTheHelperUsesTheThumbnail() {
        const QString input = m_dir.filePath(QStringLiteral("large.png"));
        QVERIFY(ti::quadrants(640, 480).save(input));
        const QString file = m_dir.filePath(QStringLiteral("thumbnailed.heic"));
        QVERIFY(!run(QStringLiteral("heif-enc"), {QStringLiteral("-t"), QStringLiteral("160")},
                     input, file)
                     .isEmpty());
        // The same covering-thumbnail rule as the direct test, but the request goes through
        // DecodeImageFile and the helper.
        const DecodedImage reduced = DecodeImageFile(file, QSize(100, 75));
        QVERIFY2(reduced.ok(), qPrintable(reduced.reason));
        QCOMPARE(reduced.frames.first().size(), QSize(160, 120));
    }

    // A whole decode through the helper is the whole file: the photo, not its thumbnail, and
    // every frame of an animation.
    void fullDecodeThroughTheHelperIsWhole() {
        const QString input = m_dir.filePath(QStringLiteral("whole.png"));
        QVERIFY(ti::quadrants(640, 480).save(input));
        const QString heic = m_dir.filePath(QStringLiteral("whole.heic"));
        QVERIFY(!run(QStringLiteral("heif-enc"), {QStringLiteral("-t"), QStringLiteral("160")},
                     input, heic)
                     .isEmpty());
        const DecodedImage photo = DecodeImageFile(heic);
        QVERIFY2(photo.ok(), qPrintable(photo.reason));
        // A full decode returns the 640 x 480 photo even though the file also holds a 160 x 120
        // thumbnail.
        QCOMPARE(photo.frames.first().size(), QSize(640, 480));

        const QString gif = m_dir.filePath(QStringLiteral("frames.gif"));
        // ti::gif with only a size gives three frames, which the count below expects.
        QVERIFY(ti::writeFile(gif, ti::gif(QSize(20, 10))));
        const QString jxl = m_dir.filePath(QStringLiteral("frames.jxl"));
        QVERIFY(!run(QStringLiteral("cjxl"), {}, gif, jxl).isEmpty());
        const DecodedImage animation = DecodeImageFile(jxl);
        QVERIFY2(animation.ok(), qPrintable(animation.reason));
        QCOMPARE(animation.frames.size(), 3);
    }

    // Long animations come back whole from the helper, not cut at a few dozen frames.
    void longAnimationsKeepEveryFrame_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("WebP") << "gif2webp"
                              << "webp";
        QTest::newRow("JPEG XL") << "cjxl"
                                 << "jxl";
    }
    void longAnimationsKeepEveryFrame() {
        QFETCH(QString, tool);
        QFETCH(QString, suffix);
        const QString gif = m_dir.filePath(QStringLiteral("long.gif"));
        // 150 frames of 8 x 6 pixels. The check on the last frame fails if the frames are cut
        // short or returned out of order.
        QVERIFY(ti::writeFile(gif, ti::gif(QSize(8, 6), 150)));
        const QString file = m_dir.filePath(QStringLiteral("long.") + suffix);
        QFile::remove(file);
        QVERIFY(!run(tool, {}, gif, file).isEmpty());
        const DecodedImage all = DecodeImageFile(file);
        QVERIFY2(all.ok(), qPrintable(all.reason));
        QCOMPARE(all.frames.size(), 150);
        // The last of the 150 frames is expected to be blue at its centre pixel (4,3).
        QVERIFY(distance(all.frames.last().pixel(4, 3), qRgb(0, 0, 255)) <= 2);
    }

    void headersTellSizeAndTurn_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("turned");
        // The HEIC and AVIF rows use 100 x 60, not 64 x 48, so the size must come from the file
        // and not from any assumed default.
        QTest::newRow("HEIC") << "heif-enc" << QStringList{} << "heic" << QSize(100, 60) << false;
        QTest::newRow("AVIF irot 3")
            << "avifenc" << QStringList{"--irot", "3"} << "avif" << QSize(100, 60) << true;
        // The JPEG XL rows use sizes that are multiples of 8, odd sizes, a 16:9 shape, and the
        // container form, so each way a size can be written in the header is read.
        QTest::newRow("JPEG XL, small sizes")
            << "cjxl" << QStringList{} << "jxl" << QSize(96, 64) << false;
        QTest::newRow("JPEG XL, odd sizes")
            << "cjxl" << QStringList{} << "jxl" << QSize(101, 59) << false;
        QTest::newRow("JPEG XL in its container, lossless")
            << "cjxl" << QStringList{"-d", "0", "--container=1"} << "jxl" << QSize(100, 60)
            << false;
        QTest::newRow("JPEG XL, ratio 16:9")
            << "cjxl" << QStringList{} << "jxl" << QSize(320, 180) << false;
    }
    void headersTellSizeAndTurn() {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        QFETCH(bool, turned);
        const QByteArray bytes =
            encoded(tool, ti::quadrants(size.width(), size.height()), options, suffix);
        QVERIFY(!bytes.isEmpty());
        const ImageHeader header =
            suffix == QLatin1String("jxl") ? SniffJxl(bytes) : SniffHeif(bytes);
        QCOMPARE(header.size, size);
        // Only the Rotate90 bit is compared. A quarter turn either way involves that bit, while a
        // plain mirror would not.
        QCOMPARE(bool(header.transformation & QImageIOHandler::TransformationRotate90), turned);
        // Cut to the first few bytes, a header still names the type and claims no size.
        const ImageHeader cut =
            suffix == QLatin1String("jxl") ? SniffJxl(bytes.left(12)) : SniffHeif(bytes.left(24));
        QVERIFY(cut.format != ImageFormat::Unknown);
    }

    void otherIsoMediaIsNotHeif_data() {
        QTest::addColumn<QByteArray>("head");
        // A valid ftyp box whose brands are only ISO base media ones, as in an ordinary video
        // file.
        QTest::newRow("MP4 video") << QByteArray(
            "\0\0\0\x18"
            "ftypisom\0\0\x02\0isomiso2",
            24);
        // An ftyp box of 0x14 = 20 bytes whose major and only compatible brand is "qt  ".
        QTest::newRow("QuickTime") << QByteArray(
            "\0\0\0\x14"
            "ftypqt  \0\0\0\0qt  ",
            20);
        // HEIF brands appear, but in a box typed moov, not ftyp, so the brands must not be read
        // from just any first box.
        QTest::newRow("no ftyp") << QByteArray(
            "\0\0\0\x18"
            "moovheic\0\0\0\0mif1heic",
            24);
    }
    void otherIsoMediaIsNotHeif() {
        QFETCH(QByteArray, head);
        QCOMPARE(SniffHeif(head).format, ImageFormat::Unknown);
    }

    void jxlAnimationGivesEveryFrame() {
        // A GIF of three frames, red, green and blue, made into an animated JPEG XL.
        const QString gif = m_dir.filePath(QStringLiteral("three.gif"));
        QVERIFY(ti::writeFile(gif, ti::gif(QSize(20, 10))));
        const QByteArray jxl =
            run(QStringLiteral("cjxl"), {}, gif, m_dir.filePath(QStringLiteral("three.jxl")));
        QVERIFY(!jxl.isEmpty());
        const DecodedImage all = DecodeJxl(jxl, {}, kBudget);
        QVERIFY2(all.ok(), qPrintable(all.reason));
        QCOMPARE(all.frames.size(), 3);
        // The expected frame colours, in the order ti::gif writes them.
        const QList<QRgb> expected{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(all.frames[i].size(), QSize(20, 10));
            // Each frame's centre pixel is checked, so frames that were swapped, repeated or
            // merged fail.
            QVERIFY(distance(all.frames[i].pixel(10, 5), expected[i]) <= 2);
        }
        // A 5 x 5 request returns only the first frame of the animation.
        QCOMPARE(DecodeJxl(jxl, QSize(5, 5), kBudget).frames.size(), 1);
    }

    // WebP through the codec layer (Qt's plugin): size, colours, alpha and depth of still
    // pictures; a file cut short fails with a reason.
    void webpStillPictures_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("tolerance");
        // Lossy rows allow 12 per channel, while lossless rows must match exactly.
        QTest::newRow("lossy") << QStringList{"-q", "95"} << false << 12;
        QTest::newRow("lossless") << QStringList{"-lossless"} << false << 0;
        QTest::newRow("lossless, a transparent quadrant") << QStringList{"-lossless"} << true << 0;
        QTest::newRow("lossy with alpha, odd size") << QStringList{"-q", "95"} << true << 12;
    }
    void webpStillPictures() {
        QFETCH(QStringList, options);
        QFETCH(bool, alpha);
        QFETCH(int, tolerance);
        // The lossy rows use an odd size, 65 x 47, so rounding of odd dimensions is tested there.
        // The lossless rows use 64 x 48.
        const QSize size = tolerance == 0 ? QSize(64, 48) : QSize(65, 47);
        QImage picture = ti::quadrants(size.width(), size.height(), QImage::Format_ARGB32);
        QList<QRgb> expected = kUpright;
        if (alpha) {
            // Clears the top-right quadrant to full transparency. For 65 x 47 this is rows 0 to 22
            // and columns 32 to 64.
            for (int y = 0; y < size.height() / 2; ++y) {
                for (int x = size.width() / 2; x < size.width(); ++x) {
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
                }
            }
            expected[1] = qRgba(0, 0, 0, 0);
        }
        const QByteArray bytes =
            encoded(QStringLiteral("cwebp"), picture, options, QStringLiteral("webp"));
        QVERIFY(!bytes.isEmpty());
        // Written under a fixed name, because DecodeImageFile takes a path.
        const QString file = m_dir.filePath(QStringLiteral("still.webp"));
        QVERIFY(ti::writeFile(file, bytes));
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QCOMPARE(decoded.format, ImageFormat::Webp);
        QCOMPARE(decoded.frames.size(), 1);
        const QImage& frame = decoded.frames.first();
        QCOMPARE(frame.size(), size);
        QCOMPARE(decoded.bitsPerPixel, alpha ? 32 : 24);
        // Decoded in the sandboxed helper; the size shown for a thumbnail read from the header.
        QVERIFY(SandboxedDecoder::Shared().HelperPid() > 0);
        QCOMPARE(ReadShownSize(file), size);
        const QList<QRgb> found = quadrantColours(frame);
        for (int i = 0; i < 4; ++i) {
            // A transparent pixel's colour is anyone's; only its alpha counts.
            const int off = qAlpha(expected[i]) == 0 ? std::abs(qAlpha(found[i]))
                                                     : distance(found[i], expected[i]);
            QVERIFY2(off <= tolerance, qPrintable(coloursText(found)));
        }
        const QString cut = m_dir.filePath(QStringLiteral("cut.webp"));
        // Drops the last 40 bytes, as in the HEIF and JPEG XL codec-layer test.
        QVERIFY(ti::writeFile(cut, bytes.chopped(40)));
        const DecodedImage damaged = DecodeImageFile(cut);
        QVERIFY(!damaged.ok());
        QVERIFY(!damaged.reason.isEmpty());
    }

    // An animated WebP whose later frames change a part of the picture only (stored as
    // smaller rectangles): every frame is shown whole, as it looks at its turn.
    void webpAnimationGivesEveryFrameWhole() {
        QImage picture = ti::quadrants(40, 30);
        // Frame 0 is the plain quadrants picture.
        QList<QList<QRgb>> expected{kUpright};
        QStringList frames;
        for (int i = 0; i < 3; ++i) {
            // Frame 1 whitens the top half and keeps the bottom quadrants, so only the top half
            // changes from frame 0.
            if (i == 1) {
                picture.fill(Qt::white);
                QImage base = ti::quadrants(40, 30);
                for (int y = 15; y < 30; ++y) {
                    for (int x = 0; x < 40; ++x) {
                        picture.setPixel(x, y, base.pixel(x, y));
                    }
                }
                expected.append(
                    {qRgb(255, 255, 255), qRgb(255, 255, 255), kUpright[2], kUpright[3]});
            } else if (i == 2) {
                // Frame 2 blacks out only the bottom-right quadrant of frame 1. Showing it whole
                // needs the white top and blue bottom-left carried over from earlier frames.
                for (int y = 15; y < 30; ++y) {
                    for (int x = 20; x < 40; ++x) {
                        picture.setPixel(x, y, qRgb(0, 0, 0));
                    }
                }
                expected.append(
                    {qRgb(255, 255, 255), qRgb(255, 255, 255), kUpright[2], qRgb(0, 0, 0)});
            }
            // Each frame is saved as its own PNG for img2webp.
            const QString name = m_dir.filePath(QStringLiteral("frame%1.png").arg(i));
            QVERIFY(picture.save(name));
            frames << name;
        }
        const QString file = m_dir.filePath(QStringLiteral("moving.webp"));
        // The frame paths are joined by spaces; run() splits them apart again for img2webp.
        QVERIFY(!run(QStringLiteral("img2webp"), {QStringLiteral("-lossless")},
                     frames.join(QLatin1Char(' ')), file)
                     .isEmpty());
        const DecodedImage all = DecodeImageFile(file);
        QVERIFY2(all.ok(), qPrintable(all.reason));
        QCOMPARE(all.format, ImageFormat::Webp);
        QCOMPARE(all.frames.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(all.frames[i].size(), QSize(40, 30));
            // Compares the colour text, so the RGB values must match exactly, as expected from
            // lossless coding.
            QCOMPARE(coloursText(quadrantColours(all.frames[i])), coloursText(expected[i]));
        }
        // A reduced decode (a thumbnail) takes the first frame only.
        QCOMPARE(DecodeImageFile(file, QSize(10, 10)).frames.size(), 1);
    }
};

// QTEST_GUILESS_MAIN builds a core application without a GUI, which is enough for QImage and
// QProcess as used here.
QTEST_GUILESS_MAIN(TestModern)
#include "tst_modern.moc"
