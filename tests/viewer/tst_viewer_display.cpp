/*
 * Drives the viewer window through fake services to check what it shows: large photos fitted
 * whole, wheel scrolling and Ctrl+wheel zooming, the widths of the status panels, and the title
 * after a failed rename. Each test stores its settings in the fake registry and writes images into
 * a fresh temporary directory. It then builds the window lazily through viewer() and opens the
 * images with ViewImage. init creates the directory and the fakes before every test, and cleanup
 * destroys the window before them. Free helpers build PNG chunks by hand, find menu actions by
 * caption and send synthetic wheel events.
 */
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

#include "common/FakeServices.h"
#include "components/ImgX.h"
#include "components/Skin.h"
#include "settings/CRegister.h"
#include "viewer/StatusBarText.h"
#include "viewer/ViewerGeometry.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

namespace {

// Registry key under the local-machine root where storeSetting writes each value; it ends in a
// backslash.
const QString kSettingsKey = QStringLiteral("SOFTWARE\\Harrowdale\\Lorvane Settings\\");

// Returns the first action captioned caption inside a top-level Edit menu, skipping Edit entries
// with no submenu; returns nullptr when nothing matches.
QAction* editAction(QMenuBar* bar, const QString& caption) {
    for (QAction* menu : bar->actions()) {
        if (menu->text() != QStringLiteral("Edit") || !menu->menu())
            continue;
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == caption)
                return action;
        }
    }
    return nullptr;
}

// One PNG chunk: length, type, data and the CRC-32 of type and data.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type) + data;
    // Bitwise CRC over the type and data but not the length, starting from all ones and inverted
    // at the end. (0u - (crc & 1u)) is all ones when the low bit is set and zero otherwise, so the
    // constant is XORed in only when a 1 bit shifts out.
    quint32 crc = 0xffffffffu;
    for (const char byte : std::as_const(body)) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray chunk;
    // QDataStream writes big-endian by default, as PNG needs for the length and CRC; the body is
    // written raw so that no size prefix is added.
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    out.writeRawData(body.constData(), int(body.size()));
    out << crc;
    return chunk;
}

// Sends a synchronous wheel event at the widget's centre with an empty pixel delta, so only
// angleDelta counts; 120 in y is one notch.
void turnWheel(QWidget* widget, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// What the viewer window shows of an image: the fit of a large one, the wheel, the status bar's
// panels and the title. The logic under these is tested in tst_viewer_logic.
class ViewerDisplayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void largePhotoIsShownWhole_data();
    void largePhotoIsShownWhole();
    void wheelScrollsALargeImage();
    void ctrlWheelZoomsByTheZoomSteps();
    void statusPanelsShowTheirWholeTextInTheSmallestWindow();
    void widestStatusTextsAreTheWidestShown();
    void failedRenameKeepsTheImageInTheTitle_data();
    void failedRenameKeepsTheImageInTheTitle();

private:
    QString writeImage(const QString& name, QSize size);
    void storeSetting(const QString& name, const QString& value);
    frmViwer& viewer(Skin* skin = nullptr);

    // Recreated for every test by init and released by cleanup; m_viewer stays empty until
    // viewer() is first called.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<frmViwer> m_viewer;
};

void ViewerDisplayTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_fakes = std::make_unique<FakeServices>();
}

void ViewerDisplayTest::cleanup() {
    // The window goes first, while the fakes and the directory it was built with still exist.
    m_viewer.reset();
    m_fakes.reset();
    m_dir.reset();
}

QString ViewerDisplayTest::writeImage(const QString& name, QSize size) {
    // The file format follows the name's extension; a failed save only warns, and the path is
    // still returned.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = m_dir->filePath(name);
    if (!image.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void ViewerDisplayTest::storeSetting(const QString& name, const QString& value) {
    // Stores into the fake registry that the viewer is later built with, not a real one.
    QVERIFY(CRegister(m_fakes->registry)
                .REGSaveSetting(RegRoot::LocalMachine, kSettingsKey, name, value));
}

// Builds the window on the first call only; the skin passed then is kept, and later calls ignore
// the argument.
frmViwer& ViewerDisplayTest::viewer(Skin* skin) {
    if (!m_viewer)
        m_viewer = std::make_unique<frmViwer>(m_fakes->services(), skin, m_fakes->host);
    return *m_viewer;
}

void ViewerDisplayTest::largePhotoIsShownWhole_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QSize>("image");
    // The image area is lower than the screen by the bar and the strips above and below it; a
    // fit by the width alone cut every photo less wide than the area at top and bottom (the test
    // screen is square, so a square or portrait photo; on a 16:9 screen a 4:3 one).
    QTest::newRow("full screen, square photo") << true << QSize(1600, 1600);
    QTest::newRow("full screen, portrait photo") << true << QSize(1200, 1600);
    QTest::newRow("window, portrait photo") << false << QSize(1200, 1600);
    QTest::newRow("full screen, 4:3 photo") << true << QSize(1600, 1200);
    // A panorama is limited by its width instead, so the fit is tested along both axes.
    QTest::newRow("full screen, panorama") << true << QSize(3200, 1000);
}

void ViewerDisplayTest::largePhotoIsShownWhole() {
    QFETCH(bool, fullScreen);
    QFETCH(QSize, image);
    // -1 turns full screen on and 0 turns it off; this is stored before viewer() first builds the
    // window.
    storeSetting(QStringLiteral("FullScreen"),
                 fullScreen ? QStringLiteral("-1") : QStringLiteral("0"));
    const QString path = writeImage(QStringLiteral("photo.png"), image);
    int index = 0;
    // Starting at 100 % makes the zoom < 1 check below prove that opening the image shrank it.
    viewer().imgX().setZoom(1.0);
    viewer().ViewImage({path}, index);
    QVERIFY2(viewer().imgX().zoom() < 1.0,
             qPrintable(QStringLiteral("zoom %1, window %2x%3, image %4x%5")
                            .arg(viewer().imgX().zoom())
                            .arg(viewer().frameGeometry().width())
                            .arg(viewer().frameGeometry().height())
                            .arg(viewer().imgX().document().Width())
                            .arg(viewer().imgX().document().Height())));
    // Once the window has its final size, the image lies inside the area and touches it.
    QTRY_VERIFY_WITH_TIMEOUT(viewer().imgX().rect().contains(viewer().imgX().imageRect()), 2000);
    // Fitted whole means one axis is filled: a 1600x1600 photo in the area of a square screen,
    // which is lower than it is wide, must fill the height and leave a margin in the width.
    const QRect shown = viewer().imgX().imageRect();
    const QSize area = viewer().imgX().size();
    // (Within the few pixels of frame the test platform adds around a full-screen window.)
    QVERIFY2(area.width() - shown.width() <= 4 || area.height() - shown.height() <= 4,
             qPrintable(QStringLiteral("image %1x%2 in an area of %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(area.width())
                            .arg(area.height())));
    // Seen whole, there is nothing to pan.
    QCOMPARE(viewer().imgX().mouseTool(), int(ImgX::MouseFit));
}

void ViewerDisplayTest::wheelScrollsALargeImage() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    // 300x200 fits the window as opened, so the fit tool is active and the wheel has nothing to
    // scroll.
    const QString path = writeImage(QStringLiteral("big.png"), QSize(300, 200));
    int index = 0;
    viewer().ViewImage({path}, index);
    ImgX& imgX = viewer().imgX();
    QCOMPARE(imgX.mouseTool(), int(ImgX::MouseFit));
    turnWheel(&imgX, QPoint(0, -120));
    QCOMPARE(imgX.scrollY(), 0);  // an image that fits does not move

    // Eight steps of 1.25 make about 5.96 times, or 1788x1192 pixels, large enough that the hand
    // tool takes over.
    for (int i = 0; i < 8; ++i)
        viewer().ZoomIn();
    QCOMPARE(imgX.mouseTool(), int(ImgX::MouseHand));
    const int x = imgX.scrollX();
    const int y = imgX.scrollY();
    // -120 is one notch down: the view moves down by one notch's pixels and not sideways, and +120
    // brings it back.
    turnWheel(&imgX, QPoint(0, -120));
    QCOMPARE(imgX.scrollY(), y + WheelMapper::kPixelsPerNotch);
    QCOMPARE(imgX.scrollX(), x);
    turnWheel(&imgX, QPoint(0, 120));
    QCOMPARE(imgX.scrollY(), y);
    // Shift turns the vertical notch into a horizontal scroll of the same size.
    turnWheel(&imgX, QPoint(0, -120), Qt::ShiftModifier);
    QCOMPARE(imgX.scrollX(), x + WheelMapper::kPixelsPerNotch);
    QCOMPARE(imgX.scrollY(), y);
    QCOMPARE(imgX.zoom(), std::pow(1.25, 8));  // scrolling never zooms
}

void ViewerDisplayTest::ctrlWheelZoomsByTheZoomSteps() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QString path = writeImage(QStringLiteral("small.png"), QSize(60, 40));
    int index = 0;
    viewer().ViewImage({path}, index);
    ImgX& imgX = viewer().imgX();
    // From 100 %, +120 with Ctrl is one step in (x1.25) and -240 is two steps out (x0.75 each),
    // giving 0.703125.
    imgX.setZoom(1.0);
    turnWheel(&imgX, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(imgX.zoom(), 1.25);
    turnWheel(&imgX, QPoint(0, -240), Qt::ControlModifier);
    QCOMPARE(imgX.zoom(), 1.25 * 0.75 * 0.75);
    // statusPanels() counts from 0, so at(4) is the panel numbered 5, whose widest texts are the
    // zooms.
    QCOMPARE(viewer().statusPanels().at(4), FormatZoomPercent(1.25 * 0.75 * 0.75));
    // The same limits as + and keypad minus: past 1600 % in, below 0.5 % out, nothing.
    imgX.setZoom(16.5);
    turnWheel(&imgX, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(imgX.zoom(), 16.5);
    // The limit is checked on the zoom before the step: 16.0 is still allowed and goes to 20.0,
    // past 1600 %.
    imgX.setZoom(16.0);
    turnWheel(&imgX, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(imgX.zoom(), 20.0);
    // 0.0049 is under 0.5 %, so zooming out leaves it unchanged.
    imgX.setZoom(0.0049);
    turnWheel(&imgX, QPoint(0, -120), Qt::ControlModifier);
    QCOMPARE(imgX.zoom(), 0.0049);
}

void ViewerDisplayTest::statusPanelsShowTheirWholeTextInTheSmallestWindow() {
    // The skin's padding is what made "1023 Bytes" too wide for its panel.
    Skin skin;
    // The skin is handed to viewer() below on its first call, so it is loaded before the window
    // exists.
    QVERIFY(skin.OpenSkinFile(QStringLiteral(LORVANE_RESOURCES_DIR "/LorvaneMain.skn")));
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    // A 10 x 10 PNG of exactly 1023 bytes, filled up with an uncompressed text chunk: the
    // smallest window, and the longest text in bytes.
    const QString path = m_dir->filePath(QStringLiteral("tiny.png"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "png"));
    }
    // 8 signature bytes plus the 25 of IHDR: 4 for length, 4 for type, 13 of data and 4 for the
    // CRC.
    const qsizetype header = 8 + 25;  // signature and IHDR: the text goes right after them
    // Chunk data is "pad", a NUL and the x's; with 12 bytes of length, type and CRC the chunk is
    // 1023 - png.size() bytes. For example, a 100-byte PNG gets 907 x's, 911 data bytes, a
    // 923-byte chunk and a 1023-byte file.
    const QByteArray padding =
        "pad" + QByteArray(1, '\0') + QByteArray(int(1023 - png.size() - 12 - 4), 'x');
    png.insert(header, PngChunk("tEXt", padding));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    QCOMPARE(QFileInfo(path).size(), 1023);
    int index = 0;
    viewer(&skin).ViewImage({path}, index);
    // at(2) is the panel numbered 3, whose widest texts are the sizes that the loop below
    // measures.
    QCOMPARE(viewer().statusPanels().at(2), QStringLiteral("1023 Bytes"));
    // Layout gives the panels their widths once the window is shown, so the test waits for
    // visibility and flushes pending events before measuring.
    QTRY_VERIFY_WITH_TIMEOUT(viewer().isVisible(), 2000);
    QCoreApplication::processEvents();

    // Each panel is as wide as its text needs: first the texts shown, then the widest it shows.
    const QList<QLabel*> panels = viewer().statusBar()->findChildren<QLabel*>();
    QCOMPARE(panels.size(), 5);
    // Finds the width that text needs by setting it briefly and reading the size hint, then
    // restores the shown text; returns an empty string when the panel is wide enough, else a
    // message for QVERIFY2.
    const auto check = [](QLabel* panel, int number, const QString& text) {
        const QString shownText = panel->text();
        panel->setText(text);
        const int needed = panel->sizeHint().width();
        panel->setText(shownText);
        return panel->width() >= needed ? QString()
                                        : QStringLiteral("panel %1 is %2 wide, \"%3\" needs %4")
                                              .arg(number)
                                              .arg(panel->width())
                                              .arg(text)
                                              .arg(needed);
    };
    for (bool widest : {false, true}) {
        for (QLabel* panel : panels) {
            // The number follows the first five characters of the object name and uses the same
            // numbering as WidestStatusTexts, 1 to 5.
            const int number = panel->objectName().mid(5).toInt();
            if (number == 2)
                continue;  // the name takes what is left
            const QStringList texts =
                widest ? WidestStatusTexts(number, int(viewer().ImagePaths().size()))
                       : QStringList{panel->text()};
            for (const QString& text : texts) {
                const QString complaint = check(panel, number, text);
                QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
            }
        }
    }
}

void ViewerDisplayTest::widestStatusTextsAreTheWidestShown() {
    // Every text a panel shows is measured against the panel's widest texts, in the fonts the
    // panels may get.
    const QList<QFont> fonts = {QApplication::font(),
                                QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    // Widest advance among a panel's widest texts; count is passed on to WidestStatusTexts and
    // defaults to 32768.
    const auto widest = [](const QFontMetrics& metrics, int panel, int count = 32768) {
        int width = 0;
        for (const QString& text : WidestStatusTexts(panel, count))
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        // Counts on each side of every change in digit count, up to 32768.
        for (int count : {1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767, 32768}) {
            const int positions = widest(metrics, 1, count);
            // Positions spread over the range; with count 1, count - 1 is 0, and max lifts it to
            // 1.
            for (int position : {1, count / 3 + 1, count / 2 + 1, count - 1, count})
                QVERIFY(metrics.horizontalAdvance(FormatPosition(std::max(1, position), count)) <=
                        positions);
        }
        const int sizes = widest(metrics, 3);
        // Grows by a factor of 1.37 plus one, starting from 0, so every magnitude up to 1e11 bytes
        // is sampled: 0, 1, 2.37, 4.25, and so on.
        for (double bytes = 0; bytes < 1e11; bytes = bytes * 1.37 + 1) {
            const QString text = FormatFileSize(bytes);
            QVERIFY2(metrics.horizontalAdvance(text) <= sizes, qPrintable(text));
        }
        // Extra sizes at and one under powers of 1024, which the geometric walk can step over.
        for (double bytes : {1023.0, 1048575.0, 1048576.0, 1073741823.0})
            QVERIFY(metrics.horizontalAdvance(FormatFileSize(bytes)) <= sizes);
        const int formats = widest(metrics, 4);
        // Upper and lower case of several extensions with each bit depth, for a 40000x30000 image.
        for (const char* extension : {"jpg", "JPEG", "tif", "TIFF", "wbmp", "WBMP", "psd", "pcx"})
            for (int bits : {1, 8, 24, 32, 48, 64})
                QVERIFY(metrics.horizontalAdvance(FormatPixelFormat(
                            40000, 30000, bits, QLatin1String(extension))) <= formats);
        // Every zoom the steps reach from 100 %, in and out.
        const int zooms = widest(metrics, 5);
        // Each loop stops when a step returns its input, which is the limit in that direction, so
        // only reachable zooms are checked.
        for (double zoom = 1.0; ZoomInStep(zoom) != zoom; zoom = ZoomInStep(zoom))
            QVERIFY(metrics.horizontalAdvance(FormatZoomPercent(ZoomInStep(zoom))) <= zooms);
        for (double zoom = 1.0; ZoomOutStep(zoom) != zoom; zoom = ZoomOutStep(zoom))
            QVERIFY(metrics.horizontalAdvance(FormatZoomPercent(ZoomOutStep(zoom))) <= zooms);
    }
}

void ViewerDisplayTest::failedRenameKeepsTheImageInTheTitle_data() {
    QTest::addColumn<bool>("leftFullScreen");
    QTest::addColumn<QString>("typed");
    QTest::newRow("name of another file") << false << "other.png";
    QTest::newRow("a slash in the name") << false << "sub/new.png";
    // An empty typed input stands for cancelling the prompt.
    QTest::newRow("cancelled") << false << "";
    // Leaving full screen empties the title; a rename that fails names the image again.
    QTest::newRow("after leaving full screen, name of another file") << true << "other.png";
    QTest::newRow("after leaving full screen, a slash") << true << "sub/new.png";
}

void ViewerDisplayTest::failedRenameKeepsTheImageInTheTitle() {
    QFETCH(bool, leftFullScreen);
    QFETCH(QString, typed);
    storeSetting(QStringLiteral("FullScreen"),
                 leftFullScreen ? QStringLiteral("-1") : QStringLiteral("0"));
    // Points the fake desktop shell at a data folder inside the temporary directory.
    m_fakes->useDesktopShell(m_dir->filePath(QStringLiteral("data")));
    const QString shown = writeImage(QStringLiteral("shown.png"), QSize(40, 30));
    const QString other = writeImage(QStringLiteral("other.png"), QSize(30, 40));
    int index = 0;
    // Two images, so renaming shown.png to other.png names an existing file.
    viewer().ViewImage({shown, other}, index);
    if (leftFullScreen) {
        // With FullScreen stored as -1 the window opens full screen, and this leaves it.
        viewer().ToggleFullScreen();
        QVERIFY(!viewer().IsFullScreen());
    }

    // The fake prompt answers the rename dialog with typed.
    m_fakes->prompts.scriptInput(typed);
    editAction(viewer().menuBar(), QStringLiteral("Rename"))->trigger();
    // Every row must leave the file, the image list and the title as they were, the title naming
    // shown.png.
    QVERIFY(QFileInfo::exists(shown));
    QCOMPARE(viewer().ImagePaths(), QStringList({shown, other}));
    QCOMPARE(viewer().windowTitle(), QStringLiteral("shown.png- Lorvane 1.1"));
}

// Builds the QApplication that the widgets need and runs each private slot as a test.
QTEST_MAIN(ViewerDisplayTest)
#include "tst_viewer_display.moc"
