/*
 * Drives the browser main window, frmMain, through Qt Test. Each test gets a fresh temporary photo
 * folder tree, a FakeServices set, and a shown window built from those services. Tests then check
 * the folder tree, the image explorer, the preview and the viewer after clicks, key presses,
 * emitted signals and direct calls. A QSignalSpy on ImageExplore::CurrSelectedImage counts the
 * explorer's reports, which tells a folder rescan apart from a mere reselection. The private
 * helpers turn names relative to the temporary folder into absolute paths and wrap the retried
 * tree clicks and preview checks that most tests share.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileSystemWatcher>
#include <QImage>
#include <QListView>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

#include "browser/FolderTree.h"
#include "browser/frmMain.h"
#include "common/FakeServices.h"
#include "components/ImageCodecs.h"
#include "components/ImageLoader.h"
#include "components/ImgX.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExtensionLists.h"
#include "explorer/ImageExplore.h"
#include "fileops/FileOperationRunner.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

// A photo folder tree: A (a1, a2 and a subfolder), B (b1, b2), "case" and "Case" (the same name
// in other letter cases), Desktop (one image) and odd files: a picture-loader file, a file that
// is no image at all.
class BrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase once before all tests, and it calls init and cleanup around every
    // test function and every data row of one.
    void initTestCase();
    void init();
    void cleanup();

    void windowNeverShrinksBelowTheMinimum();
    void barIsAsWideAsThePreview_data();
    void barIsAsWideAsThePreview();
    void splitterBarsAre90Twips();

    void startExploresNothing();
    void selectionBeforeAnyClickScansNothing();
    void clickInTheTreeExploresAndFollowsTheSelection();
    void activatingANodeExploresIt();
    void desktopRootExploresTheDesktopFolder();
    void treePathIsWrittenAndReadBack_data();
    void treePathIsWrittenAndReadBack();
    void treeFollowsSubFolderChanges_data();
    void treeFollowsSubFolderChanges();
    void closedFolderIsNoLongerWatched();

    void previewReactsToTheReportedPath_data();
    void previewReactsToTheReportedPath();
    void previewIsSmoothedOnWhite();
    void zoomButtonsOnAnEmptyPreviewDoNothing();
    void zoomButtonsStopPastTheirLimits();
    void zoomSetsTheHandOnlyWhileTheImageExceedsThePreview();
    void zoomSurvivesAnotherImage();
    void buttonsStepTheExplorer();

    void checkPathOfTheShownFolderRescansNothing();
    void checkPathOfAnotherFolderMovesAndSelects_data();
    void checkPathOfAnotherFolderMovesAndSelects();
    void previewDecodesItsNeighboursOnceItHasPainted();
    void aSelectionReportedWhileTheViewerWaitsIsPreviewedAfterwards();
    void refreshImagesReachesTheExplorer();
    void refreshImagesLetsThePreviewFollowItsFile_data();
    void refreshImagesLetsThePreviewFollowItsFile();
    void explorerMoveOfSeveralItemsKeepsNamesAndEmptiesTheirPlaces();
    void explorerDeclinedDeleteKeepsEveryItem();

    void viewImageWithoutASourcePathKeepsTheBrowser_data();
    void viewImageWithoutASourcePathKeepsTheBrowser();
    void browseToViewerAndBack();
    void viewerOnAnotherFolderReturnsToThatFolder();
    void aWindowStaysVisibleWhenTheFileIsGone();
    void openItemWithAFolderExploresIt();
    void explorerCopyImageCopiesOnlyADecodableFile_data();
    void explorerCopyImageCopiesOnlyADecodableFile();
    void wallpaperButtonSetsThePreviewsImage();

private:
    // Every file and folder a test names is relative to the temporary folder. filePath joins the
    // two with '/', so appending another '/' gives the form in which the tree reports a folder.
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    // The default colour is the one previewIsSmoothedOnWhite expects at the centre of the
    // previewed image.
    void writeImage(const QString& relative, QSize size, QColor colour = Qt::darkCyan) const;
    void clickNode(const QModelIndex& index);
    void exploreByClick(const QString& folder);
    void showPreviewOf(const QString& file);

    // Made afresh in init and reset in cleanup, so renames, deletions and moves by one test never
    // reach the next. QTemporaryDir removes its whole tree when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServices> m_fakes;
    // Built from m_fakes' services and skin, so cleanup resets it before them and it never
    // outlives what it was given.
    std::unique_ptr<frmMain> m_window;
};

void BrowserTest::initTestCase() {
    // Test mode points the QStandardPaths locations at test folders, so a run does not read or
    // write the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void BrowserTest::writeImage(const QString& relative, QSize size, QColor colour) const {
    // A uniform, opaque fill lets the tests compare exact pixel colours in the preview.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // With a null format QImage::save takes the format from the suffix. The .dib file is named BMP
    // explicitly, so icon.dib is written as a bitmap.
    QVERIFY(image.save(path(relative), relative.endsWith(QLatin1String(".dib")) ? "BMP" : nullptr));
}

void BrowserTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // mkpath makes missing parents too, so these five paths give six folders: A, A/sub, B, case,
    // Case and Desktop.
    for (const char* folder : {"A/sub", "B", "case", "Case", "Desktop"})
        QVERIFY(QDir(m_dir->path()).mkpath(QLatin1String(folder)));
    writeImage(QStringLiteral("A/a1.png"), QSize(40, 30));
    // a2 is the one large image. Some tests use it as the image already shown before another is
    // reported, and one uses it as the file whose decode is held back.
    writeImage(QStringLiteral("A/a2.png"), QSize(800, 600), Qt::darkRed);
    writeImage(QStringLiteral("B/b1.png"), QSize(20, 20));
    writeImage(QStringLiteral("B/b2.png"), QSize(20, 20));
    writeImage(QStringLiteral("case/c.png"), QSize(8, 8));
    writeImage(QStringLiteral("Case/c1.png"), QSize(8, 8));
    writeImage(QStringLiteral("Case/c2.png"), QSize(8, 8));
    writeImage(QStringLiteral("Desktop/d.png"), QSize(8, 8));
    writeImage(QStringLiteral("A/icon.dib"), QSize(16, 16));
    // broken.jpg has a picture suffix over bytes that decode as no image. It serves as the
    // undecodable case in the preview and clipboard tests.
    QFile broken(path(QStringLiteral("A/broken.jpg")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is no picture");
    broken.close();

    m_fakes = std::make_unique<FakeServices>();
    // The fake desktop folder is Desktop/ inside the temporary tree, so the tree's desktop root
    // lists only d.png.
    m_fakes->specialFolders.setPath(SpecialFolders::kDesktop, path(QStringLiteral("Desktop/")));
    m_window = std::make_unique<frmMain>(m_fakes->services(), m_fakes->skin);
    m_window->ImageExplore1().SetExt(QString(ExplorerExtensions));
    m_window->show();
    // Waiting for exposure means the widgets are laid out, so geometry checks and mouse clicks at
    // computed points hit real positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void BrowserTest::cleanup() {
    // Destroys the window before the fakes whose services it uses, and the temporary folder last.
    m_window.reset();
    m_fakes.reset();
    m_dir.reset();
}

void BrowserTest::clickNode(const QModelIndex& index) {
    FolderTree& tree = m_window->TV1();
    // Scrolling opens the parents, which reads their folders afresh: other programs (other
    // suites, in the shared temporary folder) may have moved the node's row meanwhile.
    const QPersistentModelIndex node(index);
    tree.scrollTo(node);
    // visualRect is invalid for a node that is not laid out on screen. The QVERIFY then stops the
    // helper before any click is sent.
    const QRect rect = tree.visualRect(node);
    QVERIFY(rect.isValid());
    // Item views take mouse events on their viewport, so the click goes there, at the centre of
    // the node's row.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
}

void BrowserTest::exploreByClick(const QString& folder) {
    // The tree reports a folder path with a trailing '/', so the wanted value gets one to compare
    // against tree.path().
    const QString wanted = path(folder) + QLatin1Char('/');
    // The tree follows the folders it shows: when another program makes or removes a folder
    // in the shared temporary folder at that moment, the rows move and the click lands on a
    // neighbour, as it would for a user. Click again, as the user would.
    for (int attempt = 0; attempt < 5 && m_window->TV1().path() != wanted; ++attempt) {
        if (attempt > 0)
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        clickNode(m_window->TV1().indexOf(path(folder)));
    }
    // Fails when five clicks have not brought the tree to the folder.
    QCOMPARE(m_window->TV1().path(), wanted);
}

void BrowserTest::showPreviewOf(const QString& file) {
    // The check holds only for files whose image keeps its source path. For a picture-loader file,
    // previewReactsToTheReportedPath expects an empty FileName.
    m_window->ShowPreview(path(file));
    QCOMPARE(m_window->preview().document().FileName(), path(file));
}

// ---- Layout ----------------------------------------------------------------------------------

void BrowserTest::windowNeverShrinksBelowTheMinimum() {
    // The minimum of 3700 by 2400 twips is turned into pixels with the window's twips per pixel
    // and rounded. At 15 twips per pixel that is 246.67 → 247 by 160 pixels.
    const int minWidth = int(std::lround(3700 / m_window->twipsPerPixelX()));
    const int minHeight = int(std::lround(2400 / m_window->twipsPerPixelY()));
    // Asks for far less than the minimum. QTRY keeps checking, since the window may apply its
    // limit only after the resize events run.
    m_window->resize(40, 30);
    QTRY_VERIFY(m_window->width() >= minWidth && m_window->height() >= minHeight);
    QVERIFY(m_window->Splitter2()->width() > 0);
    // The splitter must still end above the bottom edge of the central widget, so nothing is cut
    // off at the minimum size.
    QVERIFY(m_window->Splitter2()->geometry().bottom() < m_window->centralWidget()->height());
}

void BrowserTest::barIsAsWideAsThePreview_data() {
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<int>("treeWidth");
    // An invalid QSize keeps the window at its design size, and -1 leaves the splitter where the
    // layout put it.
    QTest::newRow("design size") << QSize() << -1;
    QTest::newRow("wide window") << QSize(1200, 700) << -1;
    QTest::newRow("tree dragged wider") << QSize() << 400;
    QTest::newRow("tree dragged narrow") << QSize(900, 600) << 60;
}

void BrowserTest::barIsAsWideAsThePreview() {
    QFETCH(QSize, windowSize);
    QFETCH(int, treeWidth);
    if (windowSize.isValid())
        m_window->resize(windowSize);
    if (treeWidth >= 0) {
        // The two pane sizes are summed so the drag changes only where the bar sits. For example,
        // panes of 200 and 600 with treeWidth 400 become 400 and 400.
        const int total =
            m_window->Splitter2()->sizes().at(0) + m_window->Splitter2()->sizes().at(1);
        m_window->Splitter2()->setSizes({treeWidth, total - treeWidth});
    }
    QWidget* bar = m_window->Toolbar();
    ImgX& preview = m_window->preview();
    // QTRY waits for the layout to catch up after the resize or the splitter move.
    QTRY_COMPARE(bar->width(), preview.width());
    // Both left edges are mapped into window coordinates, so the toolbar must start exactly above
    // the preview as well as match its width.
    QCOMPARE(bar->mapTo(m_window.get(), QPoint()).x(), preview.mapTo(m_window.get(), QPoint()).x());
    // The preview and the explorer fill the container below the bar.
    QWidget* container = m_window->container();
    QVERIFY(m_window->Splitter1()->geometry().top() > bar->geometry().bottom());
    QVERIFY(m_window->Splitter1()->geometry().bottom() < container->height());
    // Splitter1 must span more than nine tenths of the container. In a container 500 pixels wide
    // that means more than 450.
    QVERIFY(m_window->Splitter1()->width() > container->width() * 9 / 10);
}

void BrowserTest::splitterBarsAre90Twips() {
    // Splitter2's bar is measured with the horizontal twips per pixel and Splitter1's with the
    // vertical one. At 15 twips per pixel, 90 twips is 6 pixels.
    QCOMPARE(m_window->Splitter2()->handleWidth(),
             int(std::lround(90 / m_window->twipsPerPixelX())));
    QCOMPARE(m_window->Splitter1()->handleWidth(),
             int(std::lround(90 / m_window->twipsPerPixelY())));
    const QList<int> panes = m_window->Splitter1()->sizes();
    // Both panes of Splitter1 keep some room at start-up.
    QVERIFY(panes.at(0) > 0 && panes.at(1) > 0);
}

// ---- Folder tree -----------------------------------------------------------------------------

void BrowserTest::startExploresNothing() {
    QVERIFY(m_window->ImageExplore1().ImagePaths().isEmpty());
    QCOMPARE(m_window->preview().document().Count(), 0);
    // Focus alone must not start a scan. processEvents lets any queued reaction to the focus run
    // before the second check.
    m_window->TV1().setFocus();
    QApplication::processEvents();
    QVERIFY(m_window->ImageExplore1().ImagePaths().isEmpty());
}

void BrowserTest::selectionBeforeAnyClickScansNothing() {
    FolderTree& tree = m_window->TV1();
    QSignalSpy reports(&m_window->ImageExplore1(), &ImageExplore::CurrSelectedImage);
    // setPath only moves the tree's selection. treePathIsWrittenAndReadBack checks that it makes
    // no report.
    tree.setPath(path(QStringLiteral("A")));
    tree.setFocus();
    // Down moves the selection off A. Without an earlier click FollowSelection stays off, so the
    // move explores nothing and reports nothing.
    QTest::keyClick(&tree, Qt::Key_Down);
    QVERIFY(tree.path() != path(QStringLiteral("A/")));
    QVERIFY(!m_window->FollowSelection());
    QCOMPARE(reports.count(), 0);
    QVERIFY(m_window->ImageExplore1().ImagePaths().isEmpty());
}

void BrowserTest::clickInTheTreeExploresAndFollowsTheSelection() {
    FolderTree& tree = m_window->TV1();
    QSignalSpy reports(&m_window->ImageExplore1(), &ImageExplore::CurrSelectedImage);
    // The selection starts on A, so the click on B is a change of node.
    tree.setPath(path(QStringLiteral("A")));
    exploreByClick(QStringLiteral("B"));
    QVERIFY(m_window->FollowSelection());
    QCOMPARE(m_window->ImageExplore1().ImagePaths(),
             QStringList({path(QStringLiteral("B/b1.png")), path(QStringLiteral("B/b2.png"))}));
    // One scan for one click: a report of "" and one of the first item.
    QCOMPARE(reports.count(), 2);
    // The scan ends with the first image of B shown in the preview.
    QCOMPARE(m_window->preview().document().FileName(), path(QStringLiteral("B/b1.png")));

    // From now on a move by keys explores: B is followed by "Case" and "case" by name order.
    reports.clear();
    tree.setFocus();
    // Up from B lands on the row above, A. Since the click turned FollowSelection on, this move by
    // key explores A.
    QTest::keyClick(&tree, Qt::Key_Up);
    QCOMPARE(tree.path(), path(QStringLiteral("A/")));
    QVERIFY(!reports.isEmpty());
    // ImagePaths holds only image files, so its first entry is a1.png even though the explorer
    // lists A's subfolder first.
    QCOMPARE(m_window->ImageExplore1().ImagePaths().first(), path(QStringLiteral("A/a1.png")));
}

void BrowserTest::activatingANodeExploresIt() {
    FolderTree& tree = m_window->TV1();
    tree.setPath(path(QStringLiteral("B")));
    tree.setFocus();
    // Return activates B and explores its two images. Unlike a mouse click, it leaves
    // FollowSelection off.
    QTest::keyClick(&tree, Qt::Key_Return);
    QCOMPARE(m_window->ImageExplore1().ImagePaths().size(), 2);
    QVERIFY(!m_window->FollowSelection());
}

void BrowserTest::desktopRootExploresTheDesktopFolder() {
    clickNode(m_window->TV1().desktopIndex());
    // The desktop root reads back as an empty path, though it lists the images of the fake desktop
    // folder.
    QCOMPARE(m_window->TV1().path(), QString());
    QCOMPARE(m_window->ImageExplore1().ImagePaths(),
             QStringList{path(QStringLiteral("Desktop/d.png"))});
    // The root has no path of its own, so the click does not start following the selection.
    QVERIFY(!m_window->FollowSelection());
}

void BrowserTest::treePathIsWrittenAndReadBack_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readBack");
    // Each row writes a path relative to the temporary folder and expects the tree to read it back
    // in its own form, ending in '/'.
    QTest::newRow("folder") << "A/sub"
                            << "A/sub/";
    QTest::newRow("trailing separator") << "B/"
                                        << "B/";
    QTest::newRow("letter case is kept apart") << "Case"
                                               << "Case/";
    // A folder that does not exist leaves the tree on its nearest existing parent, A.
    QTest::newRow("missing folder: its parent") << "A/gone"
                                                << "A/";
}

void BrowserTest::treePathIsWrittenAndReadBack() {
    QFETCH(QString, written);
    QFETCH(QString, readBack);
    QSignalSpy reports(&m_window->ImageExplore1(), &ImageExplore::CurrSelectedImage);
    m_window->TV1().setPath(path(written));
    QCOMPARE(m_window->TV1().path(), path(readBack));
    // Writing a path never scans, so the explorer reports nothing.
    QCOMPARE(reports.count(), 0);
}

namespace {

// Lists the names shown under a node, in the model's row order, from column 0 of each child.
QStringList childNames(const QModelIndex& node) {
    QStringList names;
    for (int row = 0; row < node.model()->rowCount(node); ++row)
        names.append(node.model()->index(row, 0, node).data().toString());
    return names;
}

}  // namespace

void BrowserTest::treeFollowsSubFolderChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("byReopening");
    QTest::addColumn<QStringList>("children");
    // Each of the three changes is tried both ways, which gives six rows.
    for (const bool reopen : {true, false}) {
        const char* how = reopen ? "closed and opened again" : "while open";
        // The new folder sorts before "sub", so A then shows both in that order.
        QTest::addRow("made, %s", how) << "make" << reopen << QStringList{"new", "sub"};
        QTest::addRow("renamed, %s", how) << "rename" << reopen << QStringList{"renamed"};
        QTest::addRow("removed, %s", how) << "remove" << reopen << QStringList{};
    }
}

// A's folders change behind the tree's back: it shows them once A is opened again, or at once
// while A is open. The open, selected A/sub stays so when A is read again.
void BrowserTest::treeFollowsSubFolderChanges() {
    QFETCH(QString, change);
    QFETCH(bool, byReopening);
    QFETCH(QStringList, children);
    FolderTree& tree = m_window->TV1();
    // Selecting A/sub makes the tree read A's children, which the check below the expand relies
    // on.
    tree.setPath(path(QStringLiteral("A/sub")));
    const QModelIndex folder = tree.indexOf(path(QStringLiteral("A")));
    // A/sub is expanded so the test can see it stays so when A is read again.
    tree.expand(tree.indexOf(path(QStringLiteral("A/sub"))));
    QCOMPARE(childNames(folder), QStringList{"sub"});

    QDir a(path(QStringLiteral("A")));
    if (change == QLatin1String("make"))
        QVERIFY(a.mkdir(QStringLiteral("new")));
    else if (change == QLatin1String("rename"))
        QVERIFY(a.rename(QStringLiteral("sub"), QStringLiteral("renamed")));
    else
        QVERIFY(a.rmdir(QStringLiteral("sub")));

    if (byReopening) {
        tree.collapse(folder);
        tree.expand(folder);
        QCOMPARE(childNames(folder), children);
    } else {
        // While A stays open the change arrives through the tree's folder watcher and the event
        // loop, so QTRY polls until the children match.
        QTRY_COMPARE(childNames(folder), children);
    }
    // Only the "make" rows keep sub. There the selection must still be A/sub/, and A/sub must
    // still be expanded.
    if (children.contains(QLatin1String("sub"))) {
        QCOMPARE(tree.path(), path(QStringLiteral("A/sub/")));
        QVERIFY(tree.isExpanded(tree.indexOf(path(QStringLiteral("A/sub")))));
    }
}

void BrowserTest::closedFolderIsNoLongerWatched() {
    FolderTree& tree = m_window->TV1();
    tree.setPath(path(QStringLiteral("A")));
    const QModelIndex folder = tree.indexOf(path(QStringLiteral("A")));
    tree.expand(folder);
    // The watcher is found among the tree's child objects; it is not passed in.
    const auto* watcher = tree.findChild<QFileSystemWatcher*>();
    QVERIFY(watcher);
    QVERIFY(watcher->directories().contains(path(QStringLiteral("A"))));
    tree.collapse(folder);
    // Collapsing A takes it off the watcher's list straight away, with no wait.
    QVERIFY(!watcher->directories().contains(path(QStringLiteral("A"))));
}

// ---- Preview ---------------------------------------------------------------------------------

void BrowserTest::previewReactsToTheReportedPath_data() {
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("showsImage");
    QTest::addColumn<bool>("hasSourcePath");
    // Neither an empty path nor a folder gives an image. The picture-loader file shows an image
    // but keeps no source path.
    QTest::newRow("empty path") << "" << false << false;
    QTest::newRow("folder") << "A/sub" << false << false;
    QTest::newRow("image file") << "B/b1.png" << true << true;
    QTest::newRow("picture-loader file") << "A/icon.dib" << true << false;
    QTest::newRow("undecodable file") << "A/broken.jpg" << false << false;
    QTest::newRow("missing file") << "A/gone.png" << false << false;
}

void BrowserTest::previewReactsToTheReportedPath() {
    QFETCH(QString, reported);
    QFETCH(bool, showsImage);
    QFETCH(bool, hasSourcePath);
    // Each row starts from a2 already shown, so every reported path replaces an image.
    showPreviewOf(QStringLiteral("A/a2.png"));
    ImgX& preview = m_window->preview();
    // The hand tool is set by hand first. A row that shows an image must reset it to MouseNone.
    preview.setMouseTool(ImgX::MouseHand);
    // An empty row is passed as a null QString rather than a path to the temporary folder itself.
    m_window->ShowPreview(reported.isEmpty() ? QString() : path(reported));
    QCOMPARE(preview.document().Count() > 0, showsImage);
    QCOMPARE(preview.document().FileName(), hasSourcePath ? path(reported) : QString());
    if (showsImage)
        QCOMPARE(preview.mouseTool(), int(ImgX::MouseNone));
    // No row may show a message, not even the undecodable or missing file.
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void BrowserTest::previewIsSmoothedOnWhite() {
    ImgX& preview = m_window->preview();
    QVERIFY(preview.antiAliasDisplay());
    showPreviewOf(QStringLiteral("B/b1.png"));
    // The grab renders the preview as drawn. The corner pixel must be the white background and the
    // centre pixel the 20 x 20 image's colour.
    const QImage shot = preview.grab().toImage();
    QCOMPARE(QColor(shot.pixel(1, 1)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::darkCyan));
}

void BrowserTest::zoomButtonsOnAnEmptyPreviewDoNothing() {
    ImgX& preview = m_window->preview();
    // No image is loaded, and the zoom is set directly. Both buttons must leave 1.5 unchanged.
    preview.setZoom(1.5);
    for (QToolButton* button : {m_window->cmdZoomIn(), m_window->cmdZoomOut()}) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(preview.zoom(), 1.5);
    }
}

void BrowserTest::zoomButtonsStopPastTheirLimits() {
    ImgX& preview = m_window->preview();
    showPreviewOf(QStringLiteral("A/a1.png"));
    // The expectations assume the image starts at zoom 1.0. 1.25^12 ≈ 14.55 is still below 16,
    // while 1.25^13 ≈ 18.19 is the first step above it, so clicks 14 to 30 change nothing.
    for (int click = 0; click < 30; ++click)
        QTest::mouseClick(m_window->cmdZoomIn(), Qt::LeftButton);
    // The first step past 1600 % is the last one.
    QVERIFY(qFuzzyCompare(preview.zoom(), std::pow(1.25, 13)));
    // The zoom is reset to 1.0 for the same reason. 0.75^18 ≈ 0.0056 is still above 0.005, while
    // 0.75^19 ≈ 0.0042 is the first step below it.
    preview.setZoom(1.0);
    for (int click = 0; click < 40; ++click)
        QTest::mouseClick(m_window->cmdZoomOut(), Qt::LeftButton);
    // The first step below 0.5 % is the last one.
    QVERIFY(qFuzzyCompare(preview.zoom(), std::pow(0.75, 19)));
}

void BrowserTest::zoomSetsTheHandOnlyWhileTheImageExceedsThePreview() {
    ImgX& preview = m_window->preview();
    showPreviewOf(QStringLiteral("A/a1.png"));  // 40 x 30
    for (int click = 0; click < 14; ++click) {
        QTest::mouseClick(m_window->cmdZoomIn(), Qt::LeftButton);
        // The image exceeds the preview when either scaled side is larger. For example, a preview
        // 400 pixels wide is exceeded once 40 × zoom > 400: 1.25^10 ≈ 9.31 is not enough, but
        // 1.25^11 ≈ 11.64 is.
        const bool exceeds =
            preview.width() < 40 * preview.zoom() || preview.height() < 30 * preview.zoom();
        QCOMPARE(preview.mouseTool(), exceeds ? int(ImgX::MouseHand) : int(ImgX::MouseNone));
    }
    // The fourteenth click changes nothing, since the zoom stopped at 1.25^13 ≈ 18.19. That makes
    // the image about 728 by 546, which the test expects to exceed the preview.
    QCOMPARE(preview.mouseTool(), int(ImgX::MouseHand));
    // Fourteen Zoom Out steps from 1.25^13 reach about 18.19 × 0.75^14 ≈ 0.32. That shrinks the 40
    // x 30 image to about 13 by 10.
    for (int click = 0; click < 14; ++click)
        QTest::mouseClick(m_window->cmdZoomOut(), Qt::LeftButton);
    QCOMPARE(preview.mouseTool(), int(ImgX::MouseNone));
}

void BrowserTest::zoomSurvivesAnotherImage() {
    showPreviewOf(QStringLiteral("A/a1.png"));
    // One Zoom Out step from 1.0 gives 0.75, and showing another image must not reset it.
    QTest::mouseClick(m_window->cmdZoomOut(), Qt::LeftButton);
    showPreviewOf(QStringLiteral("B/b1.png"));
    QCOMPARE(m_window->preview().zoom(), 0.75);
}

void BrowserTest::buttonsStepTheExplorer() {
    exploreByClick(QStringLiteral("B"));
    // Next and Prev step the explorer's selection. The preview follows through the event loop,
    // hence QTRY.
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QTRY_COMPARE(m_window->preview().document().FileName(), path(QStringLiteral("B/b2.png")));
    QTest::mouseClick(m_window->cmdPrev(), Qt::LeftButton);
    QTRY_COMPARE(m_window->preview().document().FileName(), path(QStringLiteral("B/b1.png")));
    QCOMPARE(m_window->cmdWallPaper()->toolTip(), QStringLiteral("Set as wallpaper"));
    QCOMPARE(m_window->cmdView()->toolTip(), QStringLiteral("View Image"));
}

// ---- CheckPath and RefreshImages -------------------------------------------------------------

void BrowserTest::checkPathOfTheShownFolderRescansNothing() {
    exploreByClick(QStringLiteral("A"));
    ImageExplore& explorer = m_window->ImageExplore1();
    explorer.SetSelectedFocus(path(QStringLiteral("A/a2.png")));
    QSignalSpy reports(&explorer, &ImageExplore::CurrSelectedImage);
    // The file lies in the folder already explored, so CheckPath neither rescans nor reports. The
    // explorer's selection stays on a2 rather than moving to a1.
    m_window->CheckPath(path(QStringLiteral("A/a1.png")));
    QCOMPARE(reports.count(), 0);
    QCOMPARE(explorer.SelectedPath(), path(QStringLiteral("A/a2.png")));
}

void BrowserTest::checkPathOfAnotherFolderMovesAndSelects_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("image");
    QTest::newRow("other folder") << "A"
                                  << "B/b2.png";
    // Case and case are different folders, so a path that differs only in letter case counts as
    // another folder.
    QTest::newRow("other letter case") << "case"
                                       << "Case/c2.png";
    QTest::newRow("nothing shown yet") << ""
                                       << "B/b2.png";
}

void BrowserTest::checkPathOfAnotherFolderMovesAndSelects() {
    QFETCH(QString, shown);
    QFETCH(QString, image);
    if (!shown.isEmpty())
        exploreByClick(shown);
    ImageExplore& explorer = m_window->ImageExplore1();
    QSignalSpy reports(&explorer, &ImageExplore::CurrSelectedImage);
    const QString file = path(image);
    // Keeps the path up to and including its last '/'. For example, ".../B/b2.png" gives ".../B/",
    // the form tree.path() reports.
    const QString folder = file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
    m_window->CheckPath(file);
    QCOMPARE(m_window->TV1().path(), folder);
    QVERIFY(explorer.ImagePaths().contains(file));
    QCOMPARE(explorer.SelectedPath(), file);
    // The scan reports as always; the selection of the image itself is not reported.
    QVERIFY(!reports.isEmpty());
    // The first report is the empty one each scan starts with.
    QCOMPARE(reports.first().first().toString(), QString());
    for (const QList<QVariant>& report : reports)
        QVERIFY(report.first().toString() != file);
    // The preview shows the image selected, so that its buttons act on that image.
    QCOMPARE(m_window->preview().document().FileName(), file);
}

void BrowserTest::previewDecodesItsNeighboursOnceItHasPainted() {
    // The window uses this loader through the fakes' services, so its wanted and held lists show
    // what the preview asked for.
    ImageLoader& loader = m_fakes->loader;
    exploreByClick(QStringLiteral("B"));
    ImageExplore& explorer = m_window->ImageExplore1();
    // The scan ends on the first item, previewed; its one neighbour is decoded ahead.
    QCOMPARE(m_window->preview().document().FileName(), path(QStringLiteral("B/b1.png")));
    // With b1 shown, b2 is B's only other image and the only path wanted for the preview.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Preview),
             QStringList{path(QStringLiteral("B/b2.png"))});
    // repaint paints at once. Only after that is b2 expected among the held images, within ten
    // seconds.
    m_window->preview().repaint();
    QTRY_VERIFY_WITH_TIMEOUT(loader.heldPaths().contains(path(QStringLiteral("B/b2.png"))), 10000);
    explorer.SetSelectedFocus(path(QStringLiteral("B/b2.png")));
    showPreviewOf(QStringLiteral("B/b2.png"));
    // With b2 shown, the wanted neighbour becomes b1.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Preview),
             QStringList{path(QStringLiteral("B/b1.png"))});
    // A folder selected: nothing is previewed, nothing held for the preview.
    m_window->ShowPreview(path(QStringLiteral("A/sub")));
    QVERIFY(m_window->preview().document().isEmpty());
    QVERIFY(loader.wantedPaths(LoadPurpose::Preview).isEmpty());
    QVERIFY(loader.heldPaths().isEmpty());
}

void BrowserTest::aSelectionReportedWhileTheViewerWaitsIsPreviewedAfterwards() {
    const QString slow = path(QStringLiteral("A/a2.png"));
    // The decoder runs on the loader's worker thread, so the flag it sets is atomic.
    std::atomic<bool> started{false};
    QSemaphore gate;
    ImageLoader::Options options;
    // A single thread means the blocked decode of a2 holds the only worker.
    options.threads = 1;
    options.decoder = [&](const QString& file, QSize maxSize) {
        if (file == slow) {
            started = true;
            // tryAcquire gives up after ten seconds even if the gate is never released, so a
            // failing run still ends.
            gate.tryAcquire(1, 10000);
        }
        return DecodeImageFile(file, maxSize);
    };
    // This test builds its own loader, fakes and window, apart from those of init, so the custom
    // decoder is the one in use.
    ImageLoader loader(options);
    FakeServices fakes(&loader);
    frmMain window(fakes.services(), fakes.skin);
    // The viewer's next image is being decoded ahead when the user steps to it.
    loader.want(LoadPurpose::Neighbour, {slow});
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 10000);
    QString previewedMeanwhile = QStringLiteral("<not run>");
    // A zero timer runs only when events are next processed. previewedMeanwhile leaving "<not
    // run>" shows that load lets events run while it waits.
    QTimer::singleShot(0, &window, [&] {
        // The folder watcher, say, makes the explorer report another selection.
        window.ShowPreview(path(QStringLiteral("B/b1.png")));
        // Records what the preview shows at once, while the on-screen load is still waiting.
        previewedMeanwhile = window.preview().document().FileName();
        gate.release();
    });
    // The on-screen load of a2 waits for the decode already under way, which finishes once the
    // lambda opens the gate.
    QVERIFY(loader.load(slow, LoadPurpose::OnScreen).ok());
    // An empty name shows the timer ran but the preview took nothing while the load waited.
    QCOMPARE(previewedMeanwhile, QString());
    // After the load returns, the held-back selection b1 reaches the preview within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(window.preview().document().FileName(),
                              path(QStringLiteral("B/b1.png")), 5000);
}

void BrowserTest::refreshImagesReachesTheExplorer() {
    exploreByClick(QStringLiteral("B"));
    const QString from = path(QStringLiteral("B/b2.png"));
    const QString to = path(QStringLiteral("B/b3.png"));
    // The file is renamed on disk first. RefreshImages only tells the window about a change
    // already made.
    QVERIFY(QFile::rename(from, to));
    m_window->RefreshImages(from, to);
    QVERIFY(m_window->ImageExplore1().ImagePaths().contains(to));
    QVERIFY(!m_window->ImageExplore1().ImagePaths().contains(from));
}

void BrowserTest::refreshImagesLetsThePreviewFollowItsFile_data() {
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("renamedTo");
    QTest::addColumn<QString>("previewAfter");
    QTest::newRow("previewed file deleted") << "B/b1.png"
                                            << ""
                                            << "";
    QTest::newRow("previewed file renamed") << "B/b1.png"
                                            << "B/b9.png"
                                            << "B/b9.png";
    QTest::newRow("another file deleted") << "B/b2.png"
                                          << ""
                                          << "B/b1.png";
    QTest::newRow("another file renamed") << "B/b2.png"
                                          << "B/b9.png"
                                          << "B/b1.png";
}

void BrowserTest::refreshImagesLetsThePreviewFollowItsFile() {
    QFETCH(QString, changed);
    QFETCH(QString, renamedTo);
    QFETCH(QString, previewAfter);
    exploreByClick(QStringLiteral("B"));
    QCOMPARE(m_window->preview().document().FileName(), path(QStringLiteral("B/b1.png")));
    const QString from = path(changed);
    const QString to = renamedTo.isEmpty() ? QString() : path(renamedTo);
    // A row with no new name removes the file; any other row renames it.
    QVERIFY(to.isEmpty() ? QFile::remove(from) : QFile::rename(from, to));
    m_window->RefreshImages(from, to);
    const ImageDocument& shown = m_window->preview().document();
    if (previewAfter.isEmpty()) {
        QCOMPARE(shown.Count(), 0);
        QCOMPARE(shown.FileName(), QString());
        // View Image on the emptied preview does nothing, so nothing says the file is missing.
        m_window->OpenPreviewInViewer();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_fakes->prompts.messages().isEmpty());
    } else {
        // The preview shows the renamed file under its new name, or keeps b1 when another file
        // changed.
        QCOMPARE(shown.FileName(), path(previewAfter));
        QVERIFY(shown.Count() > 0);
    }
}

namespace {

// Selects the items of `paths` in the explorer, the last one holding the focus.
void selectItems(ImageExplore& explorer, const QStringList& paths) {
    // Any earlier selection is dropped first. setCurrentIndex with Select adds each match and
    // moves the current index to it, so the last match in the list holds the focus. Paths with no
    // row are skipped.
    QItemSelectionModel* selection = explorer.lv()->selectionModel();
    selection->clearSelection();
    for (const QString& wanted : paths) {
        for (int row = 0; row < explorer.items()->rowCount(); ++row) {
            if (explorer.items()->pathAt(row) == wanted)
                selection->setCurrentIndex(explorer.items()->index(row, 0),
                                           QItemSelectionModel::Select);
        }
    }
}

// Reads every row of the explorer's item model, folders included, unlike ImagePaths, which holds
// images only.
QStringList itemPaths(ImageExplore& explorer) {
    QStringList paths;
    for (int row = 0; row < explorer.items()->rowCount(); ++row)
        paths.append(explorer.items()->pathAt(row));
    return paths;
}

}  // namespace

void BrowserTest::explorerMoveOfSeveralItemsKeepsNamesAndEmptiesTheirPlaces() {
    m_fakes->useDesktopShell(path(QStringLiteral("data")));
    // The fake folder picker answers with B/ when the move asks for a target folder.
    m_fakes->picker.folder = path(QStringLiteral("B/"));
    exploreByClick(QStringLiteral("A"));
    ImageExplore& explorer = m_window->ImageExplore1();
    const QString a1 = path(QStringLiteral("A/a1.png"));
    const QString a2 = path(QStringLiteral("A/a2.png"));
    // Reads a1's bytes before the move, so the moved file can be compared with them.
    QFile a1File(a1);
    QVERIFY(a1File.open(QIODevice::ReadOnly));
    const QByteArray a1Bytes = a1File.readAll();
    a1File.close();
    selectItems(explorer, {a1, a2});

    // Emits the request the way the explorer would, for the two items selected.
    Q_EMIT explorer.FileOperationRequested(kMoveTo);

    // The moved items leave both the item model and ImagePaths.
    QVERIFY(!itemPaths(explorer).contains(a1));
    QVERIFY(!itemPaths(explorer).contains(a2));
    QVERIFY(!explorer.ImagePaths().contains(a1));
    QVERIFY(!explorer.ImagePaths().contains(a2));
    QFile moved(path(QStringLiteral("B/a1.png")));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // a1.png keeps its name and its exact bytes in B.
    QCOMPARE(moved.readAll(), a1Bytes);
    QVERIFY(QFileInfo::exists(path(QStringLiteral("B/a2.png"))));
}

void BrowserTest::explorerDeclinedDeleteKeepsEveryItem() {
    m_fakes->useDesktopShell(path(QStringLiteral("data")));
    exploreByClick(QStringLiteral("B"));
    ImageExplore& explorer = m_window->ImageExplore1();
    const QStringList before = itemPaths(explorer);
    selectItems(explorer, {path(QStringLiteral("B/b1.png")), path(QStringLiteral("B/b2.png"))});
    // The next message box is answered No.
    m_fakes->prompts.scriptMessageAnswer(MessageResult::No);

    Q_EMIT explorer.FileOperationRequested(kDeletePermanently);

    // One confirmation is asked for both items, with their count in the text.
    QCOMPARE(m_fakes->prompts.messages().size(), 1);
    QCOMPARE(m_fakes->prompts.messages().first().text,
             QStringLiteral("Are you sure you want to permanently delete these 2 items?"));
    // After the refusal the item list is unchanged and the files are still there.
    QCOMPARE(itemPaths(explorer), before);
    QVERIFY(QFileInfo::exists(path(QStringLiteral("B/b1.png"))));
}

// ---- Viewing ---------------------------------------------------------------------------------

void BrowserTest::viewImageWithoutASourcePathKeepsTheBrowser_data() {
    QTest::addColumn<QString>("previewed");
    // Neither row has a source path: one preview is empty, and the other shows a picture-loader
    // file.
    QTest::newRow("empty preview") << "";
    QTest::newRow("picture-loader file") << "A/icon.dib";
}

void BrowserTest::viewImageWithoutASourcePathKeepsTheBrowser() {
    QFETCH(QString, previewed);
    m_window->ShowPreview(previewed.isEmpty() ? QString() : path(previewed));
    // Both the View button and a double click on the preview do nothing here. The browser stays
    // visible and no viewer is made.
    QTest::mouseClick(m_window->cmdView(), Qt::LeftButton);
    QTest::mouseDClick(&m_window->preview(), Qt::LeftButton);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->hasViewer());
}

void BrowserTest::browseToViewerAndBack() {
    exploreByClick(QStringLiteral("A"));
    ImageExplore& explorer = m_window->ImageExplore1();
    // The subfolder comes first; Next steps to the first image.
    QTest::mouseClick(m_window->cmdNext(), Qt::LeftButton);
    QTRY_COMPARE(m_window->preview().document().FileName(), path(QStringLiteral("A/a1.png")));
    m_window->preview().setZoom(2.0);

    // View hides the browser and opens a viewer on the previewed image alone, a list of one path.
    QTest::mouseClick(m_window->cmdView(), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_window->hasViewer());
    frmViwer& viewer = m_window->viewer();
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.ImagePaths(), QStringList{path(QStringLiteral("A/a1.png"))});
    QCOMPARE(viewer.imgX().document().FileName(), path(QStringLiteral("A/a1.png")));
    QVERIFY(!viewer.bCommand());

    // The spy is made after the viewer opens, so it counts only what returning to the browser
    // causes.
    QSignalSpy reports(&explorer, &ImageExplore::CurrSelectedImage);
    // Return in the viewer goes back to the browser. A is not rescanned, and a1 stays selected.
    QTest::keyClick(&viewer, Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QVERIFY(!viewer.isVisible());
    QCOMPARE(m_window->TV1().path(), path(QStringLiteral("A/")));
    QCOMPARE(reports.count(), 0);
    QCOMPARE(explorer.SelectedPath(), path(QStringLiteral("A/a1.png")));

    // A double click on the preview opens it too.
    QTest::mouseDClick(&m_window->preview(), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_window->viewer().isVisible());
}

void BrowserTest::viewerOnAnotherFolderReturnsToThatFolder() {
    exploreByClick(QStringLiteral("A"));
    const QStringList list{path(QStringLiteral("B/b1.png")), path(QStringLiteral("B/b2.png"))};
    // Opens the viewer on b2, index 1 of the list, while the browser shows A. The empty folder
    // argument asks for no exploring.
    m_window->OpenItem(list, 1, QString());
    QVERIFY(!m_window->isVisible());
    frmViwer& viewer = m_window->viewer();
    QCOMPARE(viewer.ImagePaths(), list);
    QCOMPARE(viewer.CurrentIndex(), 1);

    // Returning moves the browser to B and selects b2, the image the viewer was on.
    QTest::keyClick(&viewer, Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->TV1().path(), path(QStringLiteral("B/")));
    QCOMPARE(m_window->ImageExplore1().SelectedPath(), path(QStringLiteral("B/b2.png")));
}

void BrowserTest::aWindowStaysVisibleWhenTheFileIsGone() {
    showPreviewOf(QStringLiteral("B/b1.png"));
    // The previewed file is deleted before View is pressed.
    QVERIFY(QFile::remove(path(QStringLiteral("B/b1.png"))));
    QTest::mouseClick(m_window->cmdView(), Qt::LeftButton);
    // Either the browser stays or the viewer is shown, so at least one window is visible.
    QVERIFY(m_window->isVisible() || (m_window->hasViewer() && m_window->viewer().isVisible()));
}

void BrowserTest::openItemWithAFolderExploresIt() {
    // An empty list with a folder explores that folder instead of opening a viewer.
    m_window->OpenItem({}, 0, path(QStringLiteral("B")));
    QCOMPARE(m_window->TV1().path(), path(QStringLiteral("B/")));
    QCOMPARE(m_window->ImageExplore1().ImagePaths().size(), 2);
    showPreviewOf(QStringLiteral("B/b1.png"));
    // A list holding only an empty path, with no folder, empties the preview and keeps the browser
    // shown.
    m_window->OpenItem({QString()}, 0, QString());
    QCOMPARE(m_window->preview().document().Count(), 0);
    QVERIFY(m_window->isVisible());
}

void BrowserTest::explorerCopyImageCopiesOnlyADecodableFile_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSize>("copied");  // empty: the clipboard keeps what it had
    QTest::newRow("image file") << "A/a1.png" << QSize(40, 30);
    QTest::newRow("picture-loader file") << "A/icon.dib" << QSize(16, 16);
    QTest::newRow("folder") << "A/sub" << QSize();
    QTest::newRow("undecodable file") << "A/broken.jpg" << QSize();
    QTest::newRow("no item") << "" << QSize();
}

void BrowserTest::explorerCopyImageCopiesOnlyADecodableFile() {
    QFETCH(QString, item);
    QFETCH(QSize, copied);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage before(3, 3, QImage::Format_RGB32);
    before.fill(Qt::yellow);
    // A 3 x 3 yellow image marks the clipboard, so an unchanged clipboard is recognised by its
    // size.
    clipboard->setImage(before);
    const QString itemPath = item.isEmpty() ? QString() : path(item);
    // Emits the request the way the explorer would, with an empty path for the row that has no
    // item.
    Q_EMIT m_window->ImageExplore1().CopyImageRequested(itemPath);
    // Each decodable row copies an image of the file's own size; every other row leaves 3 x 3.
    QCOMPARE(clipboard->image().size(), copied.isValid() ? copied : before.size());
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void BrowserTest::wallpaperButtonSetsThePreviewsImage() {
    RecordingWallpaper& wallpaper = m_fakes->wallpaper;
    QVERIFY(m_window->cmdWallPaper()->isEnabled());
    // With an empty preview nothing is applied.
    m_window->cmdWallPaper()->click();  // empty preview
    QVERIFY(wallpaper.applied().isEmpty());

    m_window->ShowPreview(path(QStringLiteral("A/a1.png")));
    m_window->cmdWallPaper()->click();
    // The applied file is named after the previewed image, inside the fake's WindowsFolder.
    QCOMPARE(wallpaper.applied(),
             QStringList{wallpaper.WindowsFolder() + QStringLiteral("a1.png")});
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

// QTEST_MAIN supplies main and creates the application object. The moc include follows because
// BrowserTest, a Q_OBJECT class, is declared in this .cpp file.
QTEST_MAIN(BrowserTest)
#include "tst_browser.moc"
