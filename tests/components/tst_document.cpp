/*
 * Tests ImageDocument. Each test fills a document from a file written into a shared temporary
 * folder, or from an in-memory picture. It then checks the active frame, the accessors that
 * describe the source, and how many times the changed signal fires. The GIF and TIFF sources come
 * from the testimages helpers, and the rotation test takes its rows from its _data function.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/ImageDocument.h"

using namespace lorvane;
namespace ti = testimages;

class DocumentTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Encodes the image in the given format, writes it under the temporary folder and returns the
    // full path. It calls qFatal because QVERIFY returns from the enclosing function, which a
    // function returning a QString cannot do.
    QString write(const QString& name, const QImage& image, const char* format = "png") {
        QString file = m_dir.filePath(name);
        if (!ti::writeFile(file, ti::encode(image, format))) {
            qFatal("cannot write %s", qPrintable(file));
        }
        return file;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Document
    void loadFileHoldsEveryFrameAndDescribesTheSource();
    void failedLoadLeavesTheDocumentEmpty();
    void selectAndClearChangeTheActiveImage();
    void rotateTurnsTheActiveImageAQuarter_data();
    void rotateTurnsTheActiveImageAQuarter();
    void rotatePlusThenMinusRestoresThePixels();
    void loadFromPictureKeepsTheGivenName();
};

void DocumentTest::loadFileHoldsEveryFrameAndDescribesTheSource() {
    const QString file = m_dir.filePath("anim.gif");
    QVERIFY(ti::writeFile(file, ti::gif({6, 4}, 3)));
    ImageDocument document;
    // The spy is made before LoadFile, so the count of 1 below shows that one successful load
    // emits changed exactly once.
    QSignalSpy changed(&document, &ImageDocument::changed);

    const LoadResult result = document.LoadFile(file);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(document.Count(), 3);
    QCOMPARE(document.activeIndex(), 0);
    QCOMPARE(document.Width(), 6);
    QCOMPARE(document.Height(), 4);
    QCOMPARE(document.FileName(), file);
    QCOMPARE(document.ShortName(), QStringLiteral("anim.gif"));
    QCOMPARE(document.Format(), ImageFormat::Gif);
    QCOMPARE(document.BitsPerPixel(), 8);
    // With the active index at 0, GetPicture must be the same image as the first of the three
    // frames.
    QCOMPARE(document.GetPicture(), document.Item(0));
}

void DocumentTest::failedLoadLeavesTheDocumentEmpty() {
    ImageDocument document;
    QVERIFY(document.LoadFile(write("good.png", ti::quadrants(8, 8))).ok);
    // The spy starts after the good load, so it counts only what the failed load emits; since the
    // document gets emptied, at least one emission is expected.
    QSignalSpy changed(&document, &ImageDocument::changed);

    const QString broken = m_dir.filePath("broken.png");
    QVERIFY(ti::writeFile(broken, "no picture here"));
    // The failed load must do two things: return a reason, and drop the PNG loaded earlier, as the
    // empty accessors below check.
    const LoadResult result = document.LoadFile(broken);
    QVERIFY(!result.ok);
    QVERIFY(!bool(result));
    QVERIFY(!result.reason.isEmpty());
    QVERIFY(document.isEmpty());
    QCOMPARE(document.Count(), 0);
    QCOMPARE(document.FileName(), QString());
    QCOMPARE(document.ShortName(), QString());
    QCOMPARE(document.Width(), 0);
    QCOMPARE(document.Height(), 0);
    QCOMPARE(document.BitsPerPixel(), 0);
    QVERIFY(document.GetPicture().isNull());
    QVERIFY(changed.count() >= 1);
}

void DocumentTest::selectAndClearChangeTheActiveImage() {
    const QString file = m_dir.filePath("pages.tif");
    QVERIFY(ti::writeFile(file, ti::tiff({{16, 12}, {8, 6}})));
    ImageDocument document;
    QVERIFY(document.LoadFile(file).ok);
    // The spy starts after the load, so the counts below are 1 after Select(1) and 2 after Clear;
    // the out-of-range Select(5) adds none.
    QSignalSpy changed(&document, &ImageDocument::changed);

    document.Select(1);
    QCOMPARE(document.activeIndex(), 1);
    // The second page is 8 x 6, so a width of 8 shows the active image moved to it.
    QCOMPARE(document.Width(), 8);
    QCOMPARE(changed.count(), 1);
    document.Select(5);  // out of range: nothing
    QCOMPARE(document.activeIndex(), 1);
    QCOMPARE(changed.count(), 1);

    document.Clear();
    QVERIFY(document.isEmpty());
    QCOMPARE(document.FileName(), QString());
    QCOMPARE(changed.count(), 2);
}

// Each row gives an angle and the colours expected near the top corners after the turn; 450
// degrees is expected to act like 90.
void DocumentTest::rotateTurnsTheActiveImageAQuarter_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    // Quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
    QTest::newRow("+90 is clockwise") << 90.0 << QColor(Qt::blue) << QColor(Qt::red);
    QTest::newRow("-90 is anticlockwise") << -90.0 << QColor(Qt::green) << QColor(Qt::yellow);
    QTest::newRow("180") << 180.0 << QColor(Qt::yellow) << QColor(Qt::blue);
    QTest::newRow("450 is one quarter") << 450.0 << QColor(Qt::blue) << QColor(Qt::red);
}

void DocumentTest::rotateTurnsTheActiveImageAQuarter() {
    QFETCH(double, degrees);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    ImageDocument document;
    document.LoadFromPicture(ti::quadrants(40, 20));
    QSignalSpy changed(&document, &ImageDocument::changed);

    document.Rotate(degrees);
    QCOMPARE(changed.count(), 1);
    const QImage turned = document.activeImage();
    // A quarter turn swaps width and height. Both 90 and -90 give fmod 90, and 450 gives 450 mod
    // 180 = 90, while 180 gives 0, so only the 180 row keeps 40 x 20.
    const bool quarter = std::fmod(std::abs(degrees), 180.0) == 90.0;
    QCOMPARE(turned.size(), quarter ? QSize(20, 40) : QSize(40, 20));
    // Samples are taken one pixel in from the image edges, well inside the corner quadrants.
    QCOMPARE(QColor(turned.pixel(1, 1)), topLeft);
    QCOMPARE(QColor(turned.pixel(turned.width() - 2, 1)), topRight);
}

void DocumentTest::rotatePlusThenMinusRestoresThePixels() {
    ImageDocument document;
    // An odd-sized noise picture has no symmetric content, so a turn and its reverse must put
    // every row and column back.
    const QImage original = ti::noise(37, 23);
    document.LoadFromPicture(original);
    document.Rotate(90.0);
    document.Rotate(-90.0);
    QCOMPARE(document.activeImage().convertToFormat(QImage::Format_RGB32), original);
}

void DocumentTest::loadFromPictureKeepsTheGivenName() {
    ImageDocument document;
    document.LoadFromPicture(ti::quadrants(4, 4), QStringLiteral("/x/icons/app.ico"));
    QCOMPARE(document.Count(), 1);
    QCOMPARE(document.FileName(), QStringLiteral("/x/icons/app.ico"));
    QCOMPARE(document.ShortName(), QStringLiteral("app.ico"));
    // Loading without a name clears the earlier name rather than keeping it.
    document.LoadFromPicture(ti::quadrants(4, 4));
    QCOMPARE(document.FileName(), QString());
}

QTEST_MAIN(DocumentTest)
#include "tst_document.moc"
