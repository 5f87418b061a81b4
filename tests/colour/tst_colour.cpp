/*
 * Checks ColourConverter and ProfileFromCicp against Little CMS run directly. Helpers supply the
 * inputs: ICC files read from ICC_DIR, the built-in sRGB profile, a table-only display profile
 * sampled from Adobe RGB, and seeded noise images. reference() converts the same pixels with
 * Little CMS using perceptual intent, and largestDifference() finds the worst channel gap, which
 * must stay within 2. Cases that need no work are checked by comparing the pixel buffer pointers.
 * Other cases cover fallback to sRGB for unusable profiles, palettes, banded conversion of large
 * images, the per-row converter and nclx-derived profiles.
 */
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <lcms2.h>

#include "colour/ColourConverter.h"

using namespace lorvane;

namespace {

// Reads the named profile from ICC_DIR. If the file cannot be opened, it warns and returns an
// empty array, which the converter takes as "no profile".
QByteArray iccFile(const char* name) {
    QFile file(QStringLiteral(ICC_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("%s is missing (setup.sh installs icc-profiles-free)", name);
        return {};
    }
    return file.readAll();
}

// Uses Little CMS's two-call pattern: a null buffer asks for the size, then the second call fills
// a buffer of that size. It also closes the profile, so callers hand over the handle and must not
// use it afterwards.
QByteArray saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

QByteArray builtInSrgb() {
    return saved(cmsCreate_sRGBProfile());
}

// A display profile that holds its conversions as tables (RGB to Lab and back, 17 and 33 points
// a side), made by sampling Adobe RGB: no matrix and curves for a fast path to find.
QByteArray tableProfile() {
    const QByteArray adobeBytes = iccFile("compatibleWithAdobeRGB1998.icc");
    cmsHPROFILE adobe =
        cmsOpenProfileFromMem(adobeBytes.constData(), cmsUInt32Number(adobeBytes.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // Version 2: its table type takes a bare table, without the curves version 4 asks for.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    // Fills a grid with points³ nodes (17 gives 4913, 33 gives 35937) by running each node's
    // 16-bit value through the transform. It deletes the transform once sampling is done.
    auto sampled = [](cmsHTRANSFORM transform, int points) {
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage* table = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(points), 3, 3, nullptr);
        cmsStageSampleCLut16bit(
            table,
            [](const cmsUInt16Number in[], cmsUInt16Number out[], void* t) -> cmsInt32Number {
                // The transform arrives through the cargo pointer passed as the fourth argument
                // below.
                cmsDoTransform(static_cast<cmsHTRANSFORM>(t), in, out, 1);
                return TRUE;
            },
            transform, 0);
        cmsPipelineInsertStage(pipeline, cmsAT_END, table);
        cmsDeleteTransform(transform);
        return pipeline;
    };
    cmsPipeline* toLab = sampled(
        cmsCreateTransform(adobe, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0),
        17);
    cmsPipeline* fromLab = sampled(
        cmsCreateTransform(lab, TYPE_Lab_16, adobe, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0),
        33);
    // The tags store their own copies of the pipelines, so the pipelines are freed below.
    cmsWriteTag(profile, cmsSigAToB0Tag, toLab);
    cmsWriteTag(profile, cmsSigBToA0Tag, fromLab);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(toLab);
    cmsPipelineFree(fromLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(adobe);
    return saved(profile);
}

// The fixed seed makes the image the same on every run. The converter and the reference therefore
// see identical input, and failures can be reproduced.
QImage noise(int width, int height, bool alpha, quint32 seed = 7) {
    QRandomGenerator random(seed);
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Without alpha, the top byte is forced to 0xFF so RGB32 pixels are opaque. ARGB32 is
            // not premultiplied, so random alpha with any colour is valid.
            line[x] = random.generate() | (alpha ? 0u : 0xFF000000u);
        }
    }
    return image;
}

// Little CMS's own answer for every pixel, perceptual intent, alpha copied.
QImage reference(const QImage& image, const QByteArray& source, const QByteArray& target) {
    // An empty profile means sRGB on either side, matching what the converter assumes for untagged
    // images.
    cmsHPROFILE from = source.isEmpty() ? cmsCreate_sRGBProfile()
                                        : cmsOpenProfileFromMem(source.constData(),
                                                                cmsUInt32Number(source.size()));
    cmsHPROFILE to = target.isEmpty() ? cmsCreate_sRGBProfile()
                                      : cmsOpenProfileFromMem(target.constData(),
                                                              cmsUInt32Number(target.size()));
    // Grey sources are read as 8-bit grey. Colour sources are read as BGRA_8, which is the byte
    // order of QImage's 32-bit formats on little-endian machines.
    const bool grey = cmsGetColorSpace(from) == cmsSigGrayData;
    QImage in = grey ? image.convertToFormat(QImage::Format_Grayscale8)
                     : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32);
    QImage out(image.size(),
               image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Output starts as opaque black, so an alpha byte the transform leaves unwritten reads as
    // opaque.
    out.fill(0xFF000000u);
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, grey ? TYPE_GRAY_8 : TYPE_BGRA_8, to, TYPE_BGRA_8,
                           INTENT_PERCEPTUAL, grey ? 0 : cmsFLAGS_COPY_ALPHA);
    for (int y = 0; y < image.height(); ++y) {
        cmsDoTransform(transform, in.constScanLine(y), out.scanLine(y),
                       cmsUInt32Number(image.width()));
        // A grey source has no alpha to carry over, so each output pixel is made opaque.
        if (grey) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] |= 0xFF000000u;
            }
        }
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

// Returns the largest absolute difference over every channel, alpha included, and every pixel. It
// walks a's size, so b must be at least as large. For example, (10,20,30,255) against
// (12,20,29,255) gives 2.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// Values are red x,y, then green, blue and white point; all three sets share the D65 white.
const Chromaticities kBt709{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
const Chromaticities kDisplayP3{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290};
const Chromaticities kBt2020{0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290};

}  // namespace

// Registration lets Chromaticities serve as a QTest data column that QFETCH can read.
Q_DECLARE_METATYPE(lorvane::Chromaticities)

class TestColour : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The common case costs nothing: the very same pixels come back, not a converted copy.
    void srgbImagesAreLeftAsTheyAre_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::newRow("no profile") << QByteArray();
        QTest::newRow("sRGB.icc from icc-profiles-free") << iccFile("sRGB.icc");
        QTest::newRow("Little CMS's sRGB") << builtInSrgb();
        QTest::newRow("grey with the sRGB curve, as an sRGB grey image")
            << [] {
                   // Little CMS type 4 curve: Y = (aX + b)^g for X ≥ d, otherwise cX. This is the
                   // sRGB curve, so X = 0.5 gives (0.474 + 0.052)^2.4 ≈ 0.214.
                   const double params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
                   cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
                   // The profile keeps a copy of the curve.
                   const QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
                   cmsFreeToneCurve(curve);
                   return bytes;
               }();
    }
    void srgbImagesAreLeftAsTheyAre() {
        QFETCH(QByteArray, profile);
        const ColourConverter converter;
        // A default-constructed converter targets sRGB.
        QVERIFY(converter.TargetIsSrgb());
        QVERIFY(converter.Unchanged(profile));
        const QImage image = noise(40, 30, true);
        const QImage converted = converter.Convert(image, profile);
        // Equal pointers show that the input was returned as it is, not a converted copy.
        QCOMPARE(converted.constBits(), image.constBits());
    }

    void convertedPixelsMatchLittleCms_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("Adobe RGB, matrix and curves")
            << iccFile("compatibleWithAdobeRGB1998.icc") << false;
        QTest::newRow("Adobe RGB with alpha") << iccFile("compatibleWithAdobeRGB1998.icc") << true;
        QTest::newRow("L* curves") << iccFile("LStar-RGB.icc") << false;
        QTest::newRow("Cineon log curves") << iccFile("CineonLog_M.icc") << false;
        QTest::newRow("a table instead of matrix and curves") << tableProfile() << true;
        // The second argument is the H.273 transfer code: 13 is the sRGB curve, 16 is PQ.
        QTest::newRow("Display P3 from nclx") << ProfileFromCicp(kDisplayP3, 13) << false;
        QTest::newRow("BT.2020 with PQ from nclx") << ProfileFromCicp(kBt2020, 16) << false;
        QTest::newRow("grey, gamma 2.2") << iccFile("Gray.icc") << false;
    }
    void convertedPixelsMatchLittleCms() {
        QFETCH(QByteArray, profile);
        QFETCH(bool, alpha);
        // An empty profile here would mean the ICC file is missing, and the checks below would
        // then test the wrong thing.
        QVERIFY(!profile.isEmpty());
        const ColourConverter converter;
        QVERIFY(!converter.Unchanged(profile));
        QImage image = noise(64, 48, alpha);
        cmsHPROFILE parsed =
            cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
        // The profile is parsed only to learn whether it is grey; grey profiles are paired with a
        // Grayscale8 image.
        const bool grey = cmsGetColorSpace(parsed) == cmsSigGrayData;
        cmsCloseProfile(parsed);
        if (grey) {
            image = image.convertToFormat(QImage::Format_Grayscale8);
        }
        const QImage converted = converter.Convert(image, profile);
        QCOMPARE(converted.size(), image.size());
        QCOMPARE(converted.hasAlphaChannel(), alpha);
        // A different buffer shows that a conversion took place.
        QVERIFY(converted.constBits() != image.constBits());
        // The tolerance is 2 out of 255 per channel. On failure the message shows the actual worst
        // difference.
        QVERIFY2(largestDifference(converted, reference(image, profile, {})) <= 2,
                 qPrintable(
                     QString::number(largestDifference(converted, reference(image, profile, {})))));
    }

    // On a display with a profile of its own, untagged pictures are converted too, from sRGB.
    void displayTargetTakesUntaggedAndProfiledImages_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("source");
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        QTest::newRow("untagged to Adobe RGB") << adobe << QByteArray();
        QTest::newRow("L* to Adobe RGB") << adobe << iccFile("LStar-RGB.icc");
        QTest::newRow("untagged to a table display profile") << tableProfile() << QByteArray();
    }
    void displayTargetTakesUntaggedAndProfiledImages() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, source);
        const ColourConverter converter(target);
        QVERIFY(!converter.TargetIsSrgb());
        // With a non-sRGB target, even an untagged image must be converted.
        QVERIFY(!converter.Unchanged(source));
        const QImage image = noise(50, 20, false);
        // The reference converts from the source profile (sRGB if empty) to the display profile.
        QVERIFY(largestDifference(converter.Convert(image, source),
                                  reference(image, source, target)) <= 2);
        // A profile equal to the target's changes nothing.
        QVERIFY(converter.Unchanged(target));
    }

    void srgbDisplayProfileConvertsNothing() {
        const ColourConverter converter(iccFile("sRGB.icc"));
        QVERIFY(converter.TargetIsSrgb());
        const QImage image = noise(8, 8, false);
        // An sRGB file as the display profile counts as an sRGB target, so untagged images return
        // their own buffer.
        QCOMPARE(converter.Convert(image, {}).constBits(), image.constBits());
    }

    // What cannot be used is ignored, and the picture is shown as sRGB, not refused.
    void unusableProfilesLeaveThePictureAlone_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("greyPicture");
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        // Rows cover garbage bytes, a truncated file, a Lab profile, a grey profile on a colour
        // image, and a buffer of zeros on a grey picture.
        QTest::newRow("not a profile") << QByteArray(600, 'x') << false;
        QTest::newRow("profile cut short") << adobe.left(adobe.size() / 2) << false;
        QTest::newRow("Lab, not RGB") << iccFile("ITULab.icc") << false;
        QTest::newRow("grey profile on a colour picture") << iccFile("Gray.icc") << false;
        QTest::newRow("RGB profile on nothing but zeros") << QByteArray(132, '\0') << true;
    }
    void unusableProfilesLeaveThePictureAlone() {
        QFETCH(QByteArray, profile);
        QFETCH(bool, greyPicture);
        const ColourConverter converter;
        QImage image = noise(16, 16, false);
        if (greyPicture) {
            image = image.convertToFormat(QImage::Format_Grayscale8);
        }
        const QImage converted = converter.Convert(image, profile);
        // The same buffer coming back shows the picture was treated as plain sRGB on an sRGB
        // target.
        QCOMPARE(converted.constBits(), image.constBits());
    }

    // On a display of its own, a picture whose profile cannot be used is still converted, as
    // the sRGB picture it is taken for.
    void unusableProfilesMeanSrgbOnADisplayProfile_data() {
        // Reuses the same unusable profiles, this time against an Adobe RGB display.
        unusableProfilesLeaveThePictureAlone_data();
    }
    void unusableProfilesMeanSrgbOnADisplayProfile() {
        QFETCH(QByteArray, profile);
        QFETCH(bool, greyPicture);
        const ColourConverter converter(iccFile("compatibleWithAdobeRGB1998.icc"));
        QImage image = noise(16, 16, false);
        if (greyPicture) {
            image = image.convertToFormat(QImage::Format_Grayscale8);
        }
        // A bad profile must give exactly the result of an untagged image, that is, one converted
        // from sRGB.
        QCOMPARE(converter.Convert(image, profile), converter.Convert(image, {}));
        // This also confirms the fallback really converts, rather than returning the pixels
        // unchanged.
        QVERIFY(converter.Convert(image, profile) != image.convertToFormat(QImage::Format_RGB32));
    }

    void unusableDisplayProfileMeansSrgb_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("not a profile") << QByteArray(300, 'y');
        QTest::newRow("grey") << iccFile("Gray.icc");
        QTest::newRow("Lab") << iccFile("ITULab.icc");
    }
    void unusableDisplayProfileMeansSrgb() {
        QFETCH(QByteArray, target);
        const ColourConverter converter(target);
        // An unusable display profile makes the converter target sRGB, so untagged images need no
        // work.
        QVERIFY(converter.TargetIsSrgb());
        QVERIFY(converter.Unchanged({}));
    }

    // Only the colour table is converted; the picture stays indexed and every pixel keeps index 1.
    void palettePicturesKeepTheirPalette() {
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        QImage image(4, 2, QImage::Format_Indexed8);
        image.setColorTable({qRgb(200, 30, 40), qRgb(10, 220, 90)});
        image.fill(1);
        const ColourConverter converter;
        const QImage converted = converter.Convert(image, adobe);
        QCOMPARE(converted.format(), QImage::Format_Indexed8);
        QCOMPARE(converted.colorCount(), 2);
        // Each palette entry becomes one pixel, so Little CMS can supply the expected entries.
        // These are compared exactly, with no tolerance.
        QImage expected(2, 1, QImage::Format_RGB32);
        expected.setPixel(0, 0, qRgb(200, 30, 40));
        expected.setPixel(1, 0, qRgb(10, 220, 90));
        const QImage reached = reference(expected, adobe, {});
        QCOMPARE(converted.colorTable().at(0), reached.pixel(0, 0));
        QCOMPARE(converted.colorTable().at(1), reached.pixel(1, 0));
    }

    // Large pictures are converted in bands on several threads; every row is converted once.
    void largePicturesConvertEveryRowOnce() {
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        // The odd size keeps the height from splitting evenly into bands. The seed differs from
        // the default one.
        const QImage image = noise(1031, 1033, false, 11);
        const ColourConverter converter;
        const QImage whole = converter.Convert(image, adobe);
        // The rows checked are the first and last and neighbouring rows near the quarter points
        // (1033 / 4 ≈ 258). Converted on its own, each row must match the whole-image result byte
        // for byte, 4 bytes per pixel; a row that was skipped or converted twice would not.
        for (int y : {0, 257, 258, 516, 517, 775, 1032}) {
            const QImage row = converter.Convert(image.copy(0, y, image.width(), 1), adobe);
            QCOMPARE(
                QByteArray(reinterpret_cast<const char*>(whole.constScanLine(y)),
                           whole.width() * 4),
                QByteArray(reinterpret_cast<const char*>(row.constScanLine(0)), row.width() * 4));
        }
    }

    // Decoders converting as they go get the same pixels as a conversion afterwards.
    void rowConverterMatchesWholeConversion() {
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        const ColourConverter converter;
        // No row function is returned when nothing needs converting (untagged or sRGB) or when the
        // profile is grey, because rows are handled as QRgb.
        QVERIFY(!converter.RowConverter({}));
        QVERIFY(!converter.RowConverter(iccFile("sRGB.icc")));
        QVERIFY(!converter.RowConverter(iccFile("Gray.icc")));
        const ColourConverter::RowConversion convert = converter.RowConverter(adobe);
        QVERIFY(convert);
        const QImage image = noise(33, 9, true);
        QImage rows = image.copy();
        for (int y = 0; y < rows.height(); ++y) {
            // Converts each scanline in place, given its pixel count.
            convert(reinterpret_cast<QRgb*>(rows.scanLine(y)), rows.width());
        }
        // Row-by-row results must equal the whole-image conversion exactly, alpha included.
        QCOMPARE(rows, converter.Convert(image, adobe));
    }

    // nclx descriptions become profiles that reproduce known colours.
    void cicpProfilesReproduceKnownColours_data() {
        QTest::addColumn<Chromaticities>("primaries");
        QTest::addColumn<int>("transfer");
        QTest::addColumn<QRgb>("srgb");
        QTest::addColumn<QRgb>("expected");
        // sRGB red lies inside Display P3, at (0.9175, 0.2003, 0.1387).
        QTest::newRow("sRGB red in Display P3")
            << kDisplayP3 << 13 << qRgb(255, 0, 0) << qRgb(234, 51, 35);
        // Mid grey under the BT.709 curve: ((0.502 + 0.099) / 1.099) ^ (1 / 0.45) = 0.262
        // linear, which sRGB writes as 140.
        QTest::newRow("BT.709 curve") << kBt709 << 1 << qRgb(140, 140, 140) << qRgb(128, 128, 128);
        // Linear 128/255 = 0.502 encodes in sRGB as 1.055 × 0.502^(1/2.4) − 0.055 = 0.737, that is
        // 188.
        QTest::newRow("linear") << kBt709 << 8 << qRgb(188, 188, 188) << qRgb(128, 128, 128);
    }
    void cicpProfilesReproduceKnownColours() {
        QFETCH(Chromaticities, primaries);
        QFETCH(int, transfer);
        QFETCH(QRgb, srgb);
        QFETCH(QRgb, expected);
        const QByteArray profile = ProfileFromCicp(primaries, transfer);
        QVERIFY(!profile.isEmpty());
        // The nclx profile is used as the display target, so the sRGB pixel is converted into it.
        const ColourConverter converter(profile);
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, srgb);
        const QRgb reached = converter.Convert(image, {}).pixel(0, 0);
        // Each colour channel must land within 2 of the expected value; the message gives the
        // colour actually reached.
        QVERIFY2(std::abs(qRed(reached) - qRed(expected)) <= 2 &&
                     std::abs(qGreen(reached) - qGreen(expected)) <= 2 &&
                     std::abs(qBlue(reached) - qBlue(expected)) <= 2,
                 qPrintable(QColor(reached).name()));
    }

    void srgbCicpNeedsNoProfile_data() {
        QTest::addColumn<int>("transfer");
        QTest::newRow("sRGB curve") << 13;
        QTest::newRow("curve unspecified") << 2;
    }
    void srgbCicpNeedsNoProfile() {
        QFETCH(int, transfer);
        // BT.709 primaries with the sRGB curve, or with the curve left unspecified, describe sRGB,
        // so no profile is built and the result is empty.
        QVERIFY(ProfileFromCicp(kBt709, transfer).isEmpty());
    }
};

// No GUI application object is created; QImage work needs none.
QTEST_GUILESS_MAIN(TestColour)
#include "tst_colour.moc"
