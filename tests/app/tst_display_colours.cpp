/*
 * Checks that UseDisplayColours reads the display's published ICC profile once and installs it as
 * ColourConverter's process-wide output. After that, DecodeImageFile converts an untagged PNG into
 * that profile and tags the result with it. A profile that is absent, malformed, grey or sRGB
 * itself leaves the output as sRGB, so decoded pixels equal the saved ones. UseDisplayColours must
 * run before decoding, and cleanup resets the shared output so no row sees an earlier row's
 * profile.
 */
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/DisplayColours.h"
#include "colour/ColourConverter.h"
#include "components/ImageCodecs.h"
#include "platform/fakes/FakeDisplayProfile.h"

using namespace lorvane;

namespace {

// Yields an empty array when the file cannot be opened, so a missing profile shows up as isEmpty
// rather than as an error.
QByteArray iccFile(const char* name) {
    QFile file(QStringLiteral("/usr/share/color/icc/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fixed 24x16 gradient whose channels stay in range: red x*10 ends at 230 for x=23, and green
// 255-y*15 ends at 30 for y=15.
QImage picture() {
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x * 10, 255 - y * 15, 128));
        }
    }
    return image;
}

}  // namespace

// The display's profile, as the desktop publishes it (here a fake root-window atom), decides the
// colours every picture is decoded in.
class TestDisplayColours : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { ColourConverter::SetOutput({}); }

    void publishedProfileIsWhatPicturesAreDecodedIn() {
        const QByteArray adobe = iccFile("compatibleWithAdobeRGB1998.icc");
        QVERIFY2(!adobe.isEmpty(), "setup.sh installs icc-profiles-free");
        FakeDisplayProfile display(adobe);
        UseDisplayColours(display);
        QCOMPARE(display.asked(), 1);
        QCOMPARE(ColourConverter::Output()->TargetProfile(), adobe);

        const QString file = m_dir.filePath(QStringLiteral("untagged.png"));
        QVERIFY(picture().save(file));
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        QImage expected = ColourConverter(adobe).Convert(picture(), {});
        // Tagged with the colours it is now in, for writers that embed profiles.
        expected.setColorSpace(QColorSpace::fromIccProfile(adobe));
        QCOMPARE(decoded.frames.first(), expected);
        // Guards against a profile whose conversion leaves these pixels unchanged, which would let
        // the comparison above pass without any conversion taking place.
        QVERIFY(decoded.frames.first() != picture());
    }

    void withoutAUsableProfilePicturesStaySrgb_data() {
        QTest::addColumn<QByteArray>("published");
        QTest::newRow("none published") << QByteArray();
        QTest::newRow("not a profile") << QByteArray(500, 'z');
        QTest::newRow("a grey profile") << iccFile("Gray.icc");
        QTest::newRow("sRGB itself") << iccFile("sRGB.icc");
    }
    void withoutAUsableProfilePicturesStaySrgb() {
        QFETCH(QByteArray, published);
        FakeDisplayProfile display(published);
        UseDisplayColours(display);
        QVERIFY(ColourConverter::Output()->TargetIsSrgb());
        const QString file = m_dir.filePath(QStringLiteral("plain.png"));
        QVERIFY(picture().save(file));
        const DecodedImage decoded = DecodeImageFile(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
        // The format is normalised first because only the pixels are compared, not the format the
        // decoder chose.
        QCOMPARE(decoded.frames.first().convertToFormat(QImage::Format_RGB32), picture());
    }
};

QTEST_GUILESS_MAIN(TestDisplayColours)
#include "tst_display_colours.moc"
