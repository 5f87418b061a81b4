/*
 * Drives the real frmViwer window with FakeServices, which supplies a fake registry, prompts,
 * host, picker and an ImageLoader, and with real image files written to a temporary directory.
 * Each test gets new fakes from init, and viewer() builds the window only on first use, so
 * settings stored before that call are read when it is constructed; cleanup destroys the window,
 * the fakes and the directory in that order. Tests act through the window's methods, key clicks on
 * imgX, menu actions and drop signals, then check the list, index, title, status panels, imgX's
 * document, stored settings, recorded prompts and host calls. Two tests build their own loader
 * with a gated decoder so that a decode stays open while other calls arrive.
 */
#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>

#include "common/FakeServices.h"
#include "components/ImageCodecs.h"
#include "components/ImageLoader.h"
#include "components/ImgX.h"
#include "settings/CRegister.h"
#include "viewer/ViewerLogic.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

namespace {

// The registry key under LocalMachine where setting and storeSetting read and write the viewer's
// values.
const QString kSettingsKey = QStringLiteral("SOFTWARE\\Harrowdale\\Lorvane Settings\\");

// Looks only in the menu whose caption is exactly "Edit", and matches item captions exactly,
// trailing spaces included; returns null when nothing matches.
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

}  // namespace

class ViewerWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStartUsesDefaults();
    void storedSettingsAreApplied();
    void showingAnImageTitlesAndWrapsTheIndex_data();
    void showingAnImageTitlesAndWrapsTheIndex();
    void emptyEntryClearsTheImageOnly();
    void undecodableImageIsReportedAndKeepsTheList_data();
    void undecodableImageIsReportedAndKeepsTheList();
    void keysStepThroughTheList_data();
    void keysStepThroughTheList();
    void steppingResetsTheZoom();
    void zoomKeys_data();
    void zoomKeys();
    void arrowsPanOnlyAZoomedImage();
    void rotationTurnsTheImageAndKeepsTheZoom();
    void smoothingSwitchIsStored();
    void slideShowLoopsAndCurrentIndexFollows();
    void slideShowSkipsImagesThatCannotBeShown();
    void slideShowDelayPrompt_data();
    void slideShowDelayPrompt();
    void zeroDelayNeverAdvances();
    void statusBarDescribesTheImage();
    void fullScreenRoundTripRestoresTheWindowExactly();
    void fullScreenHidesMenusAndTheirShortcuts();
    void steppingInFullScreenKeepsTheSavedRectangle();
    void enterReturnsToTheBrowser();
    void closeStoresFullScreenAndEndsACommandLineViewer();
    void closeOfABrowserViewerShowsTheBrowser();
    void droppedFilesReplaceTheList();
    void editMenuFileOperationsFollowTheList();
    void deleteKeyInFullScreenDeletes();
    void neighboursAreDecodedOnceTheImageIsPainted();
    void aViewerThatDoesNotPaintStillDecodesNeighbours();
    void theSlideShowDecodesTheNextSlideAhead();
    void aTickOrAKeyWhileAStepWaitsForItsImageIsTurnedAway();
    void closingLetsGoOfTheImagesDecoded();
    void aPhotoIsPaintedFirstFromAStandIn_data();
    void aPhotoIsPaintedFirstFromAStandIn();

private:
    void writeImage(const QString& name, QSize size, QColor colour = Qt::red);
    QStringList makeImages(int count);
    QString setting(const QString& name);
    void storeSetting(const QString& name, const QString& value);
    frmViwer& viewer();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<frmViwer> m_viewer;
};

// QtTest calls this before each test function and before each data row, so every row starts with
// an empty directory and new fakes.
void ViewerWindowTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_fakes = std::make_unique<FakeServices>();
}

// The window is built on the fakes' services and host, so it is destroyed first; the fakes go
// before the directory their files live in.
void ViewerWindowTest::cleanup() {
    m_viewer.reset();
    m_fakes.reset();
    m_dir.reset();
}

// Built on first use, so a test can store settings first and have the constructor read them.
frmViwer& ViewerWindowTest::viewer() {
    if (!m_viewer)
        m_viewer = std::make_unique<frmViwer>(m_fakes->services(), nullptr, m_fakes->host);
    return *m_viewer;
}

// Writes a solid-colour RGB32 image; the format is chosen by the file extension in the name.
void ViewerWindowTest::writeImage(const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(m_dir->filePath(name)));
}

QStringList ViewerWindowTest::makeImages(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("img%1.png").arg(i);
        // Widths differ by index (img0 is 40x30, img1 is 41x30), so each file decodes to a
        // different size.
        writeImage(name, QSize(40 + i, 30));
        paths.append(m_dir->filePath(name));
    }
    return paths;
}

// Returns "<absent>" when the value was never written, which tells a missing value apart from a
// stored one.
QString ViewerWindowTest::setting(const QString& name) {
    return CRegister(m_fakes->registry)
        .REGGetSetting(RegRoot::LocalMachine, kSettingsKey, name, QStringLiteral("<absent>"));
}

void ViewerWindowTest::storeSetting(const QString& name, const QString& value) {
    QVERIFY(CRegister(m_fakes->registry)
                .REGSaveSetting(RegRoot::LocalMachine, kSettingsKey, name, value));
}

void ViewerWindowTest::firstStartUsesDefaults() {
    // With nothing stored the window starts in full screen with smoothing on and a 2000 ms slide
    // delay.
    QVERIFY(viewer().IsFullScreen());
    QVERIFY(viewer().imgX().antiAliasDisplay());
    QVERIFY(viewer().antiAliasAction()->isChecked());
    QCOMPARE(viewer().slideShowInterval(), 2000);
    QVERIFY(viewer().ImagePaths().isEmpty());
}

void ViewerWindowTest::storedSettingsAreApplied() {
    // Stored values use "0" for off; all three are written before the window is first built.
    storeSetting(QStringLiteral("AntiAlias"), QStringLiteral("0"));
    storeSetting(QStringLiteral("Slide Show Delay"), QStringLiteral("750"));
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    QVERIFY(!viewer().IsFullScreen());
    QVERIFY(!viewer().imgX().antiAliasDisplay());
    QVERIFY(!viewer().antiAliasAction()->isChecked());
    QCOMPARE(viewer().slideShowInterval(), 750);
}

void ViewerWindowTest::showingAnImageTitlesAndWrapsTheIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 1 << 1;
    QTest::newRow("one past the end shows the first") << 3 << 0;
    QTest::newRow("one before the start shows the last") << -1 << 2;
}

void ViewerWindowTest::showingAnImageTitlesAndWrapsTheIndex() {
    QFETCH(int, index);
    QFETCH(int, shown);
    // Stored as normal window so the title and visibility checks do not depend on full-screen
    // mode.
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int position = index;
    // ViewImage takes the index by reference and writes back the wrapped value: -1 with three
    // images becomes 2, and 3 becomes 0.
    viewer().ViewImage(paths, position);
    QCOMPARE(position, shown);
    QCOMPARE(viewer().CurrentIndex(), shown);
    QCOMPARE(viewer().ImagePaths(), paths);
    QVERIFY(viewer().isVisible());
    // The title is the file name followed directly by "- ", the program name and its major.minor
    // version.
    QCOMPARE(viewer().windowTitle(), QStringLiteral("img%1.png- Lorvane %2.%3")
                                         .arg(shown)
                                         .arg(LORVANE_VERSION_MAJOR)
                                         .arg(LORVANE_VERSION_MINOR));
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(shown));
    // Images that decode show no message box.
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void ViewerWindowTest::emptyEntryClearsTheImageOnly() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    QStringList paths = makeImages(2);
    int index = 1;
    viewer().ViewImage(paths, index);
    const QString title = viewer().windowTitle();
    // Appending an empty entry and viewing it empties the document but keeps the index, title and
    // list from before.
    paths.append(QString());
    index = 2;
    viewer().ViewImage(paths, index);
    QVERIFY(viewer().imgX().document().isEmpty());
    QCOMPARE(viewer().CurrentIndex(), 1);
    QCOMPARE(viewer().windowTitle(), title);
    QCOMPARE(viewer().ImagePaths(), paths);
}

void ViewerWindowTest::undecodableImageIsReportedAndKeepsTheList_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("corrupt jpg") << "broken.jpg" << QByteArray("not a picture at all");
    QTest::newRow("empty png") << "empty.png" << QByteArray();
    QTest::newRow("corrupt icon (picture loader)") << "bad.ico" << QByteArray("\0\0\1\0", 4);
    // This marker means no file is written, so the path names a file that does not exist.
    QTest::newRow("vanished file") << "gone.png" << QByteArray("<delete>");
}

void ViewerWindowTest::undecodableImageIsReportedAndKeepsTheList() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    QStringList paths = makeImages(2);
    const QString bad = m_dir->filePath(name);
    if (bytes != "<delete>") {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The bad file sits between two good ones and is the one viewed.
    paths.insert(1, bad);
    int index = 1;
    viewer().ViewImage(paths, index);
    QCOMPARE(viewer().ImagePaths(), paths);
    QCOMPARE(viewer().CurrentIndex(), 1);
    QVERIFY(viewer().imgX().document().isEmpty());
    QVERIFY(viewer().isVisible());
    // Exactly one message is shown, captioned with the program name, and its text names the file.
    QCOMPARE(m_fakes->prompts.messages().size(), 1);
    QCOMPARE(m_fakes->prompts.messages().first().caption, QStringLiteral("Lorvane"));
    QVERIFY2(m_fakes->prompts.messages().first().text.contains(name),
             qPrintable(m_fakes->prompts.messages().first().text));
    // The viewer keeps working: the next image shows.
    viewer().ShowNextImage();
    QCOMPARE(viewer().CurrentIndex(), 2);
    QVERIFY(!viewer().imgX().document().isEmpty());
}

void ViewerWindowTest::keysStepThroughTheList_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // Space and Page Down step forward; Backspace and Page Up step back.
    QTest::newRow("Space") << int(Qt::Key_Space) << 1 << 2;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 1 << 2;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 1 << 0;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 1 << 0;
    // Keys do not wrap at either end of the list.
    QTest::newRow("Space on the last does nothing") << int(Qt::Key_Space) << 2 << 2;
    QTest::newRow("Backspace on the first does nothing") << int(Qt::Key_Backspace) << 0 << 0;
}

void ViewerWindowTest::keysStepThroughTheList() {
    QFETCH(int, key);
    QFETCH(int, start);
    QFETCH(int, expected);
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = start;
    viewer().ViewImage(paths, index);
    // Keys are sent to imgX, the control that gets keyboard input in the window.
    QTest::keyClick(&viewer().imgX(), Qt::Key(key));
    QCOMPARE(viewer().CurrentIndex(), expected);
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(expected));
}

void ViewerWindowTest::steppingResetsTheZoom() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(2);
    int index = 0;
    viewer().ViewImage(paths, index);
    viewer().ZoomIn();
    viewer().ShowNextImage();
    // One zoom-in followed by a step returns the zoom to 1.0.
    QCOMPARE(viewer().imgX().zoom(), 1.0);
}

void ViewerWindowTest::zoomKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("zoom");
    // From 1.0 one zoom-in gives 1.25 and one zoom-out gives 0.75, a step of 0.25 each way.
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 1.25;
    QTest::newRow("= + on the main keys") << int(Qt::Key_Equal) << 0 << 1.25;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 0.75;
    QTest::newRow("main - does nothing") << int(Qt::Key_Minus) << 0 << 1.0;
}

void ViewerWindowTest::zoomKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(double, zoom);
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(1);
    int index = 0;
    viewer().ViewImage(paths, index);
    // Sets the zoom to 1.0 first so that each expected value is one step from 100 %.
    viewer().imgX().setZoom(1.0);
    QTest::keyClick(&viewer().imgX(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(viewer().imgX().zoom(), zoom);
}

void ViewerWindowTest::arrowsPanOnlyAZoomedImage() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    writeImage(QStringLiteral("big.png"), QSize(300, 200));
    int index = 0;
    viewer().ViewImage({m_dir->filePath(QStringLiteral("big.png"))}, index);
    // The image is not zoomed, the mouse tool reads 3, and an arrow key leaves the scroll at 0.
    QCOMPARE(viewer().imgX().mouseTool(), 3);
    QTest::keyClick(&viewer().imgX(), Qt::Key_Right);
    QCOMPARE(viewer().imgX().scrollX(), 0);

    // Eight zoom-ins enlarge the image past the view, so it can scroll, and the mouse tool changes
    // to 2.
    for (int i = 0; i < 8; ++i)
        viewer().ZoomIn();
    QCOMPARE(viewer().imgX().mouseTool(), 2);
    const int x = viewer().imgX().scrollX();
    const int y = viewer().imgX().scrollY();
    QTest::keyClick(&viewer().imgX(), Qt::Key_Right);
    QTest::keyClick(&viewer().imgX(), Qt::Key_Down);
    // Each arrow moves the scroll by 5, the same step as the Pan commands, and the opposite arrows
    // return it to where it was.
    QCOMPARE(viewer().imgX().scrollX(), x + 5);
    QCOMPARE(viewer().imgX().scrollY(), y + 5);
    QTest::keyClick(&viewer().imgX(), Qt::Key_Left);
    QTest::keyClick(&viewer().imgX(), Qt::Key_Up);
    QCOMPARE(viewer().imgX().scrollX(), x);
    QCOMPARE(viewer().imgX().scrollY(), y);
}

void ViewerWindowTest::rotationTurnsTheImageAndKeepsTheZoom() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    writeImage(QStringLiteral("wide.png"), QSize(80, 60));
    int index = 0;
    viewer().ViewImage({m_dir->filePath(QStringLiteral("wide.png"))}, index);
    viewer().ZoomIn();
    viewer().RotatePlus90();
    // A quarter turn swaps width and height (80x60 becomes 60x80) and keeps the 1.25 zoom set just
    // before.
    QCOMPARE(viewer().imgX().document().Width(), 60);
    QCOMPARE(viewer().imgX().document().Height(), 80);
    QCOMPARE(viewer().imgX().zoom(), 1.25);
    viewer().RotateMinus90();
    QCOMPARE(viewer().imgX().document().Width(), 80);
}

void ViewerWindowTest::smoothingSwitchIsStored() {
    QVERIFY(viewer().imgX().antiAliasDisplay());
    viewer().ToggleAntiAlias();
    // The setting is stored as "0" for off and "-1" for on; the switch, the display and the menu
    // check all follow each change.
    QCOMPARE(setting(QStringLiteral("AntiAlias")), QStringLiteral("0"));
    QVERIFY(!viewer().imgX().antiAliasDisplay());
    QVERIFY(!viewer().antiAliasAction()->isChecked());
    viewer().antiAliasAction()->trigger();  // the menu route
    QCOMPARE(setting(QStringLiteral("AntiAlias")), QStringLiteral("-1"));
    QVERIFY(viewer().imgX().antiAliasDisplay());
    QVERIFY(viewer().antiAliasAction()->isChecked());
}

void ViewerWindowTest::slideShowLoopsAndCurrentIndexFollows() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = 2;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    QVERIFY(viewer().isSlideShowOn());
    // Starting on the last of three images, the slide position is 3, one past the end; the first
    // tick wraps to image 0.
    QCOMPARE(viewer().SlidePosition(), 3);
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(2));  // nothing shown yet

    viewer().SlideShowTick();
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(0));
    QCOMPARE(viewer().CurrentIndex(), 0);
    // The first status panel is the one-based position over the count.
    QCOMPARE(viewer().statusPanels().at(0), QStringLiteral("1/3"));
    viewer().SlideShowTick();
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(1));
    QCOMPARE(viewer().CurrentIndex(), 1);

    viewer().ToggleSlideShow();
    QVERIFY(!viewer().isSlideShowOn());
}

void ViewerWindowTest::slideShowSkipsImagesThatCannotBeShown() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    QStringList paths = makeImages(2);
    QFile bad(m_dir->filePath(QStringLiteral("bad.png")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    paths.insert(1, bad.fileName());
    int index = 0;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    viewer().SlideShowTick();
    // One tick passes over the undecodable file to the next image, and no message box is shown,
    // unlike a direct ViewImage of such a file.
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(2));
    QCOMPARE(viewer().CurrentIndex(), 2);
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void ViewerWindowTest::slideShowDelayPrompt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("showStillOn");
    QTest::newRow("valid delay switches the show off") << "1500.5" << 1500 << false;
    // With no stored delay the interval stays at the default 2000 whenever the input is refused.
    QTest::newRow("cancel leaves the show running") << "" << 2000 << true;
    QTest::newRow("non-numeric is ignored") << "soon" << 2000 << true;
    QTest::newRow("out of range is ignored") << "40000" << 2000 << true;
}

void ViewerWindowTest::slideShowDelayPrompt() {
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QFETCH(bool, showStillOn);
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(2);
    int index = 0;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    // The scripted text answers the next input prompt.
    m_fakes->prompts.scriptInput(typed);
    viewer().AskSlideShowDelay();

    QCOMPARE(m_fakes->prompts.inputs().size(), 1);
    QCOMPARE(m_fakes->prompts.inputs().first().prompt,
             QStringLiteral("Delay in Milliseconds(1000=1 Second):"));
    QCOMPARE(m_fakes->prompts.inputs().first().title, QStringLiteral("Slide Show Delay"));
    // The prompt's default text is the current interval.
    QCOMPARE(m_fakes->prompts.inputs().first().defaultText, QStringLiteral("2000"));
    QCOMPARE(viewer().slideShowInterval(), interval);
    QCOMPARE(viewer().isSlideShowOn(), showStillOn);
    // The delay is stored only when it was taken, which is also when the show is switched off.
    QCOMPARE(setting(QStringLiteral("Slide Show Delay")),
             showStillOn ? QStringLiteral("<absent>") : QString::number(interval));
}

void ViewerWindowTest::zeroDelayNeverAdvances() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    // A stored delay of 0 is read when the window is built.
    storeSetting(QStringLiteral("Slide Show Delay"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = 0;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    QVERIFY(viewer().isSlideShowOn());
    // After 50 ms the show is on but still on the first image, since a zero delay never advances.
    QTest::qWait(50);
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(0));
}

void ViewerWindowTest::statusBarDescribesTheImage() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = 1;
    viewer().ViewImage(paths, index);
    const QStringList panels = viewer().statusPanels();
    const ImageDocument& doc = viewer().imgX().document();
    // Panels, in order: position over count, file name, size ending " Bytes", width x height x
    // bits per pixel with the extension, and the zoom as a percentage.
    QCOMPARE(panels.at(0), QStringLiteral("2/3"));
    QCOMPARE(panels.at(1), QStringLiteral("img1.png"));
    QVERIFY(panels.at(2).endsWith(QStringLiteral(" Bytes")));
    QCOMPARE(panels.at(3), QStringLiteral("41x30x%1b png").arg(doc.BitsPerPixel()));
    QCOMPARE(panels.at(4), QStringLiteral("100 %"));
    viewer().ZoomOut();
    // One zoom-out from 100 % shows 75 %.
    QCOMPARE(viewer().statusPanels().at(4), QStringLiteral("75 %"));
}

void ViewerWindowTest::fullScreenRoundTripRestoresTheWindowExactly() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(2);
    int index = 0;
    viewer().ViewImage(paths, index);
    // A known rectangle is set before entering full screen so that the restore can be compared
    // exactly.
    viewer().setGeometry(QRect(80, 60, 600, 466));
    const QRect before = viewer().geometry();

    QTest::keyClick(&viewer().imgX(), Qt::Key_F);
    QVERIFY(viewer().IsFullScreen());
    // Entering full screen records the window's earlier rectangle.
    QCOMPARE(viewer().savedGeometry(), before);
    QTest::keyClick(&viewer().imgX(), Qt::Key_F);
    QVERIFY(!viewer().IsFullScreen());
    // Compared with a retry because the geometry can settle only after later events.
    QTRY_COMPARE_WITH_TIMEOUT(viewer().geometry(), before, 2000);
    // Leaving full screen empties the title and shows the menu bar again.
    QVERIFY(viewer().windowTitle().isEmpty());
    QVERIFY(viewer().menuBar()->isVisible());
}

void ViewerWindowTest::fullScreenHidesMenusAndTheirShortcuts() {
    const QStringList paths = makeImages(1);
    int index = 0;
    // No setting is stored, so the window opens in full screen.
    viewer().ViewImage(paths, index);  // default settings: full screen
    QVERIFY(viewer().IsFullScreen());
    QVERIFY(!viewer().menuBar()->isVisible());
    for (QAction* action : viewer().menuBar()->actions()) {
        if (!action->menu())
            continue;
        // While in full screen every menu item's shortcut is empty, so none can fire from a hidden
        // menu.
        for (QAction* item : action->menu()->actions())
            QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));
    }
    viewer().ToggleFullScreen();
    QVERIFY(viewer().menuBar()->isVisible());
}

void ViewerWindowTest::steppingInFullScreenKeepsTheSavedRectangle() {
    const QStringList paths = makeImages(3);
    int index = 0;
    viewer().ViewImage(paths, index);
    // Full screen was entered when the window was built, so a saved rectangle already exists.
    const QRect saved = viewer().savedGeometry();
    QVERIFY(saved.isValid());
    viewer().ShowNextImage();
    viewer().ShowNextImage();
    // Steps in full screen leave the saved rectangle unchanged, and leaving full screen restores
    // it.
    QCOMPARE(viewer().savedGeometry(), saved);
    viewer().ToggleFullScreen();
    QTRY_COMPARE_WITH_TIMEOUT(viewer().geometry(), saved, 2000);
}

void ViewerWindowTest::enterReturnsToTheBrowser() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = 2;
    viewer().ViewImage(paths, index);
    // Enter hides the window and asks the host once to show the browser with the current image
    // checked.
    QTest::keyClick(&viewer().imgX(), Qt::Key_Return);
    QVERIFY(!viewer().isVisible());
    QCOMPARE(m_fakes->host.browserShown, 1);
    QCOMPARE(m_fakes->host.checkedPaths, QStringList{paths.at(2)});
    // The list stays for the next show, and the application is not ended.
    QCOMPARE(viewer().ImagePaths(), paths);  // kept for the next show
    QCOMPARE(m_fakes->host.ended, 0);
}

void ViewerWindowTest::closeStoresFullScreenAndEndsACommandLineViewer() {
    const QStringList paths = makeImages(2);
    int index = 0;
    // Marks the viewer as opened from the command line, so closing ends the application and the
    // browser is not shown.
    viewer().setBCommand(true);
    viewer().ViewImage(paths, index);
    QTest::keyClick(&viewer().imgX(), Qt::Key_Escape);
    // With no stored setting the window was in full screen, so Esc's close writes "-1".
    QCOMPARE(setting(QStringLiteral("FullScreen")), QStringLiteral("-1"));
    QCOMPARE(m_fakes->host.ended, 1);
    QCOMPARE(m_fakes->host.browserShown, 0);
    // Closing also empties the list.
    QVERIFY(viewer().ImagePaths().isEmpty());
}

void ViewerWindowTest::closeOfABrowserViewerShowsTheBrowser() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(2);
    int index = 0;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    viewer().close();
    // This viewer was opened in the normal window, so close stores "0", unloads once and shows the
    // browser once, without ending the application.
    QCOMPARE(setting(QStringLiteral("FullScreen")), QStringLiteral("0"));
    QCOMPARE(m_fakes->host.ended, 0);
    QCOMPARE(m_fakes->host.unloaded, 1);
    QCOMPARE(m_fakes->host.browserShown, 1);
    // Closing also stops the running slide show.
    QVERIFY(!viewer().isSlideShowOn());
}

void ViewerWindowTest::droppedFilesReplaceTheList() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    int index = 0;
    viewer().ViewImage({paths.at(0)}, index);
    QFile text(m_dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.png")));
    // The drop signal is emitted directly; a directory with an image extension and a text file are
    // left out, and the images keep their drop order.
    Q_EMIT viewer().imgX().OLEDragDrop(true, {m_dir->filePath(QStringLiteral("folder.png")),
                                              paths.at(2), text.fileName(), paths.at(1)});
    QCOMPARE(viewer().ImagePaths(), (QStringList{paths.at(2), paths.at(1)}));
    // The first image kept is shown, at index 0.
    QCOMPARE(viewer().CurrentIndex(), 0);
    QCOMPARE(viewer().imgX().document().FileName(), paths.at(2));

    // Nothing supported: the viewer stays as it was.
    Q_EMIT viewer().imgX().OLEDragDrop(true, {text.fileName()});
    // A drop with nothing the viewer can show leaves the list unchanged.
    QCOMPARE(viewer().ImagePaths(), (QStringList{paths.at(2), paths.at(1)}));
}

void ViewerWindowTest::neighboursAreDecodedOnceTheImageIsPainted() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    ImageLoader& loader = m_fakes->loader;
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    int index = 1;
    viewer().ViewImage(paths, index);
    // Wished for at once, but nothing competes with the first paint of the image shown.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Neighbour), (QStringList{paths[2], paths[0]}));
    QCOMPARE(loader.queuedPaths(), (QStringList{paths[2], paths[0]}));
    // The window must be exposed before a repaint can count as its first paint.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer()));
    viewer().imgX().repaint();
    // After the paint both neighbours decode, so the loader then holds all three images.
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);
    QStringList held = loader.heldPaths();
    // Sorted because the order in which the loader holds them is not checked.
    held.sort();
    QCOMPARE(held, paths);
}

void ViewerWindowTest::aViewerThatDoesNotPaintStillDecodesNeighbours() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    QSignalSpy decoded(&m_fakes->loader, &ImageLoader::decoded);
    int index = 1;
    viewer().ViewImage(paths, index);
    // Hidden, the window never paints, yet the two neighbours still decode within three seconds.
    viewer().hide();
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 3000);
}

void ViewerWindowTest::theSlideShowDecodesTheNextSlideAhead() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    // The icon goes through the picture loader, ahead of time too.
    QStringList paths = makeImages(2);
    const QString icon = m_dir->filePath(QStringLiteral("last.ico"));
    QVERIFY(QImage(16, 16, QImage::Format_ARGB32).save(icon, "ICO"));
    paths.append(icon);
    ImageLoader& loader = m_fakes->loader;
    int index = 1;
    viewer().ViewImage(paths, index);
    viewer().ToggleSlideShow();
    // Turning the show on asks for the next slide, the icon at the end, as the neighbour to
    // decode.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Neighbour), QStringList{icon});
    viewer().SlideShowTick();
    // The tick shows the 16x16 icon.
    QCOMPARE(viewer().imgX().document().Width(), 16);
    // After the last slide comes the first.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Neighbour), QStringList{paths[0]});
}

void ViewerWindowTest::aTickOrAKeyWhileAStepWaitsForItsImageIsTurnedAway() {
    const QStringList paths = makeImages(4);
    // The decode of the second image holds until the test lets it go.
    std::atomic<bool> started{false};
    QSemaphore gate;
    ImageLoader::Options options;
    options.threads = 1;
    // A single decoding thread in which the decode of the second image blocks on the gate;
    // tryAcquire gives up after ten seconds, so the test cannot hang forever.
    options.decoder = [&](const QString& path, QSize maxSize) {
        if (path == paths.at(1)) {
            started = true;
            gate.tryAcquire(1, 10000);
        }
        return DecodeImageFile(path, maxSize);
    };
    ImageLoader loader(options);
    // The fakes are built around this loader, so the window uses the gated decoder.
    FakeServices fakes(&loader);
    QVERIFY(CRegister(fakes.registry)
                .REGSaveSetting(RegRoot::LocalMachine, kSettingsKey, QStringLiteral("FullScreen"),
                                QStringLiteral("0")));
    frmViwer shown(fakes.services(), nullptr, fakes.host);
    int index = 0;
    shown.ViewImage(paths, index);
    shown.ToggleSlideShow();
    loader.settle();  // as the paint does: the next image starts decoding ahead
    // Waits until the decoder thread has entered the gated decode of the second image.
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 10000);

    // The user steps on while that decode runs; the step waits for it, and meanwhile the
    // slide show ticks and the user presses Next and Previous again.
    bool ranWhileWaiting = false;
    // A zero-delay timer fires inside the event loop that ShowNextImage runs while it waits for
    // the decode; it records that the loader is waiting, tries a tick and two steps, then opens
    // the gate.
    QTimer::singleShot(0, &shown, [&] {
        ranWhileWaiting = loader.isWaiting();
        shown.SlideShowTick();
        shown.ShowNextImage();
        shown.ShowPreviousImage();
        gate.release();
    });
    shown.ShowNextImage();
    // Proves the timer ran during the wait and not after it.
    QVERIFY(ranWhileWaiting);
    // The turned-away calls left no trace: the index, document, title and slide position belong to
    // the first step.
    QCOMPARE(shown.CurrentIndex(), 1);
    QCOMPARE(shown.imgX().document().FileName(), paths.at(1));
    QCOMPARE(shown.windowTitle(), ViewerTitle(paths.at(1)));
    QCOMPARE(shown.SlidePosition(), 1);
    QVERIFY(fakes.prompts.messages().isEmpty());
    // Once the image is there, the next key goes ahead.
    shown.ShowNextImage();
    // Once the image has arrived, a step is accepted again.
    QCOMPARE(shown.CurrentIndex(), 2);
}

void ViewerWindowTest::closingLetsGoOfTheImagesDecoded() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    const QStringList paths = makeImages(3);
    ImageLoader& loader = m_fakes->loader;
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    int index = 1;
    viewer().ViewImage(paths, index);
    // Starts the queued neighbour decodes without waiting for a paint.
    loader.settle();
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);
    QCOMPARE(loader.heldPaths().size(), 3);
    // Back to the browser: the image shown stays, the ones decoded ahead go.
    viewer().ReturnToBrowser();
    // Returning to the browser releases the neighbours and keeps only the image on screen.
    QCOMPARE(loader.heldPaths(), QStringList{paths[1]});
    viewer().close();
    QVERIFY(loader.heldPaths().isEmpty());
    // Closing releases that one too, leaving no bytes held.
    QCOMPARE(loader.heldBytes(), 0);
}

void ViewerWindowTest::aPhotoIsPaintedFirstFromAStandIn_data() {
    QTest::addColumn<bool>("stepFirst");
    QTest::newRow("the sharp picture replaces it") << false;
    QTest::newRow("a step before it comes drops it") << true;
}

void ViewerWindowTest::aPhotoIsPaintedFirstFromAStandIn() {
    QFETCH(bool, stepFirst);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString photo = m_dir->filePath(QStringLiteral("photo.jpg"));
    QVERIFY(picture.save(photo, "jpg"));
    writeImage(QStringLiteral("next.png"), QSize(40, 30));
    const QStringList paths = {photo, m_dir->filePath(QStringLiteral("next.png"))};
    // The photo's full decode holds until the test lets it go; its quarter runs.
    QSemaphore gate;
    ImageLoader::Options options;
    // Two threads, so the photo's reduced decode can run while its full decode is held at the
    // gate, which is opened only by the test or after ten seconds.
    options.threads = 2;
    options.decoder = [&](const QString& path, QSize maxSize) {
        // An empty maxSize marks the full decode; a decode with a size passes straight through.
        if (path == photo && maxSize.isEmpty())
            gate.tryAcquire(1, 10000);
        return DecodeImageFile(path, maxSize);
    };
    options.planStandIn = [&](const QString& path, QSize) {
        return path == photo ? StandInPlan{QSize(800, 600), QSize(200, 150)} : StandInPlan{};
    };
    ImageLoader loader(options);
    // As the program starts on a photo named on its command line.
    loader.want(LoadPurpose::OnScreen, {photo});
    loader.setDisplaySize(QSize(160, 120));
    QSignalSpy full(&loader, &ImageLoader::fullImageDecoded);
    FakeServices fakes(&loader);
    QVERIFY(CRegister(fakes.registry)
                .REGSaveSetting(RegRoot::LocalMachine, kSettingsKey, QStringLiteral("FullScreen"),
                                QStringLiteral("0")));
    frmViwer shown(fakes.services(), nullptr, fakes.host);
    int index = 0;
    shown.ViewImage(paths, index);
    const ImageDocument& doc = shown.imgX().document();
    QVERIFY(doc.holdsStandIn());
    QCOMPARE(doc.displayImage().size(), QSize(200, 150));
    // The title, the status bar and the window's size describe the photo from the first paint.
    QCOMPARE(shown.windowTitle(), ViewerTitle(photo));
    QVERIFY2(shown.statusPanels().at(3).startsWith(QStringLiteral("800x600x")),
             qPrintable(shown.statusPanels().at(3)));
    // The zoom text is kept so the swap to the full image can be checked not to change it.
    const QString zoom = shown.statusPanels().at(4);

    // Steps to the other image while the photo's full decode is still held.
    if (stepFirst)
        shown.ShowNextImage();
    gate.release();
    QVERIFY(full.wait(10000));
    // The spy returns as soon as the signal is emitted; processing events lets the window's
    // handling of the decoded image run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!doc.holdsStandIn());
    QVERIFY(fakes.prompts.messages().isEmpty());
    if (stepFirst) {
        // The late full photo is dropped: the document stays on next.png at 40x30.
        QCOMPARE(doc.FileName(), paths.at(1));
        QCOMPARE(doc.displayImage().size(), QSize(40, 30));
        QCOMPARE(shown.windowTitle(), ViewerTitle(paths.at(1)));
    } else {
        QCOMPARE(doc.FileName(), photo);
        QCOMPARE(doc.displayImage().size(), QSize(800, 600));
        QVERIFY(shown.statusPanels().at(3).startsWith(QStringLiteral("800x600x")));
        QCOMPARE(shown.statusPanels().at(4), zoom);
    }
}

// Needs a full application object because the tests build widgets.
QTEST_MAIN(ViewerWindowTest)
#include "tst_viewer_window.moc"

void ViewerWindowTest::editMenuFileOperationsFollowTheList() {
    storeSetting(QStringLiteral("FullScreen"), QStringLiteral("0"));
    // File operations go through a desktop-shell fake rooted at the data folder; the picker
    // chooses the "moved" folder for Move To.
    m_fakes->useDesktopShell(m_dir->filePath(QStringLiteral("data")));
    ScriptedPicker& picker = m_fakes->picker;
    picker.folder = m_dir->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().mkpath(picker.folder));
    const QStringList paths = makeImages(3);
    int index = 1;
    viewer().ViewImage(paths, index);

    // With an image shown all four file items are enabled; the Delete caption is matched with its
    // trailing spaces.
    for (const QString& caption : {QStringLiteral("Copy To"), QStringLiteral("Move To"),
                                   QStringLiteral("Delete     "), QStringLiteral("Rename")})
        QVERIFY2(editAction(viewer().menuBar(), caption)->isEnabled(), qPrintable(caption));

    editAction(viewer().menuBar(), QStringLiteral("Copy To"))->trigger();
    // A copy leaves the list as it was and tells the host nothing.
    QCOMPARE(viewer().ImagePaths(), paths);
    QVERIFY(m_fakes->host.refreshed.isEmpty());

    // The scripted input is the new name typed for the rename.
    m_fakes->prompts.scriptInput(QStringLiteral("renamed.png"));
    editAction(viewer().menuBar(), QStringLiteral("Rename"))->trigger();
    const QString renamed = m_dir->filePath(QStringLiteral("renamed.png"));
    QCOMPARE(viewer().ImagePaths(), QStringList({paths[0], renamed, paths[2]}));
    QVERIFY(viewer().windowTitle().startsWith(QStringLiteral("renamed.png- Lorvane ")));
    // The rename replaces the entry in place, names it in the title and tells the host the old and
    // new paths.
    QCOMPARE(m_fakes->host.refreshed.last(), qMakePair(paths[1], renamed));

    editAction(viewer().menuBar(), QStringLiteral("Move To"))->trigger();
    QCOMPARE(viewer().ImagePaths(), QStringList({paths[0], paths[2]}));
    // Moving the renamed file drops it from the list; index 1 now holds the third image, and the
    // host gets the old path with an empty new one.
    QCOMPARE(viewer().CurrentIndex(), 1);
    QVERIFY(QFileInfo::exists(picker.folder + QStringLiteral("/renamed.png")));
    QCOMPARE(m_fakes->host.refreshed.last(), qMakePair(renamed, QString()));

    // The last two go to the trash; the last one leaves an empty viewer.
    m_fakes->prompts.scriptMessageAnswer(MessageResult::Yes);
    editAction(viewer().menuBar(), QStringLiteral("Delete     "))->trigger();
    QCOMPARE(viewer().ImagePaths(), QStringList({paths[0]}));
    QCOMPARE(viewer().CurrentIndex(), 0);
    m_fakes->prompts.scriptMessageAnswer(MessageResult::Yes);
    editAction(viewer().menuBar(), QStringLiteral("Delete     "))->trigger();
    QVERIFY(viewer().ImagePaths().isEmpty());
    // With the last image deleted the title is just the program name, the document is empty and
    // stepping does nothing.
    QCOMPARE(viewer().windowTitle(), QStringLiteral("Lorvane"));
    QVERIFY(viewer().imgX().document().isEmpty());
    viewer().ShowNextImage();
    viewer().ShowPreviousImage();
    QVERIFY(viewer().ImagePaths().isEmpty());
    // The host was told four times: one rename, one move and two deletes.
    QCOMPARE(m_fakes->host.refreshed.size(), 4);
}

void ViewerWindowTest::deleteKeyInFullScreenDeletes() {
    m_fakes->useDesktopShell(m_dir->filePath(QStringLiteral("data")));
    const QStringList paths = makeImages(2);
    // A command-line viewer with no stored setting opens in full screen, where Delete acts as a
    // key.
    viewer().setBCommand(true);
    int index = 0;
    viewer().ViewImage(paths, index);
    QVERIFY(viewer().IsFullScreen());

    m_fakes->prompts.scriptMessageAnswer(MessageResult::Yes);
    viewer().handleKey(Qt::Key_Delete, Qt::ShiftModifier);  // Shift changes nothing here
    QCOMPARE(viewer().ImagePaths(), QStringList({paths[1]}));
    // The fake shell moves deleted files under data/Trash/files.
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("data/Trash/files/img0.png"))));
    QVERIFY(m_fakes->host.refreshed.isEmpty());  // opened from the command line
}
