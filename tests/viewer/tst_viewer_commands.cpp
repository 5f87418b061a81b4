/*
 * Drives the viewer window's commands against FakeServices, where prompts, shell, folder picker,
 * print dialogs, wallpaper and launcher are recording fakes. Each test scripts their answers, runs
 * a command and checks what was asked and what changed. init stores a windowed-mode setting before
 * any viewer exists. viewer() builds the window lazily, so a test can set up fakes such as the
 * program folder first, and cleanup destroys the viewer before the fakes and folder it uses. The
 * route test takes a RouteState snapshot before and after one input and names the difference with
 * RouteEffects. The print tests rasterise the written PDF with pdftoppm and skip when the tool is
 * absent.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "TestImages.h"
#include "about/frmAbout.h"
#include "common/FakeServices.h"
#include "components/ImgX.h"
#include "settings/CRegister.h"
#include "tools/MyPrinter.h"
#include "viewer/ViewerGeometry.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

namespace {

// Settings key under which init writes the window mode, into the fakes' registry.
const QString kSettingsKey = QStringLiteral("SOFTWARE\\Harrowdale\\Lorvane Settings\\");

// The classic lines as they always were; today's photo types after them, in "All Images" and
// as lines of their own before "All Files".
const QString kExpectedOpenFilter = QStringLiteral(
    "All Images|*.jpg;*.jpeg;*.gif;*.bmp;*.dib;*.png;*.psd;*.tif;*.pcx;*.tga;*.wbmp;*.wmf;*.ico;"
    "*.cur;*.emf;*.tla;*.heic;*.heif;*.avif;*.webp;*.jxl|Joint Photographic Experts Group  "
    "<JPG,JPEG>|*.jpg;*.jpeg|Graphics Interchange Format  <GIF>|*.gif|Windows Bitmap  "
    "<BMP,DIB>|*.bmp;*.dib|Portable Network Graphics  <PNG>|*.png|Photoshop  <PSD>|*.psd|Tagged "
    "Image File  <TIF>|*.tif|ZSoft PaintBrush  <PCX>|*.pcx|Truevision Targa  <TGA>|*.tga|Wireless "
    "Bitmap  <WBMP>|*.wbmp|Windows Meta File  <WMF>|*.wmf|ICO Files  <ICO>|*.ICO|Windows Enhanced "
    "Meta File <EMF>|*.emf|High Efficiency Image File  <HEIC,HEIF>|*.heic;*.heif|AV1 Image File  "
    "<AVIF>|*.avif|WebP  <WEBP>|*.webp|JPEG XL  <JXL>|*.jxl|All Files|*.*");

// The save list is shorter than the open list, and its one-based positions are the ones the save
// tests use: 1 JPG, 2 PNG, 4 TIF, 8 BMP.
const QString kExpectedSaveFilter = QStringLiteral(
    "Joint Photographic Experts Group  <JPG>|*.jpg|Portable Network Graphics  <PNG>|*.png|"
    "Photoshop  <PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft PaintBrush  <PCX>|*.pcx|"
    "Truevision Targa  <TGA>|*.tga|Wireless Bitmap  <WBMP>|*.wbmp|Windows Bitmap  <BMP>|*.bmp|"
    "Windows Metafile  <WMF>|*.wmf|Windows Enhanced Metafile  <EMF>|*.emf");

// Expected window caption: the file name directly followed by "- ", then the program name and the
// major.minor version taken from build macros.
QString title(const QString& name) {
    return QStringLiteral("%1- Lorvane %2.%3")
        .arg(name)
        .arg(LORVANE_VERSION_MAJOR)
        .arg(LORVANE_VERSION_MINOR);
}

// The box of every non-white pixel on each page of a PDF rasterised at 50 dots per inch, one
// rectangle per page; empty when pdftoppm failed.
QList<QRect> PrintedBoxes(const QString& pdftoppm, const QString& pdf, const QString& prefix) {
    // pdftoppm writes one PNG per page, named prefix-N.png. A nonzero exit code returns an empty
    // list, which the caller's size check reports.
    if (QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("50"),
                                     QStringLiteral("-png"), pdf, prefix}) != 0)
        return {};
    QList<QRect> boxes;
    const QFileInfo base(prefix);
    QStringList pages = base.dir().entryList({base.fileName() + QStringLiteral("-*.png")});
    // Sorting the names puts the pages in order for these page counts, so boxes line up with the
    // expected list by position.
    pages.sort();
    for (const QString& name : pages) {
        const QImage page(base.dir().filePath(name));
        QRect box;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // Any pixel darker than gray 200 counts as ink. The rect union grows the bounding
                // box, and a blank page leaves an empty QRect.
                if (qGray(page.pixel(x, y)) < 200)
                    box |= QRect(x, y, 1, 1);
            }
        }
        boxes.append(box);
    }
    return boxes;
}

// Every edge and size may differ by up to 2 dots. For example, an expected x of 156.7 accepts 155
// to 158.
bool Near(const QRect& box, const QRectF& expected) {
    return qAbs(box.x() - expected.x()) <= 2 && qAbs(box.y() - expected.y()) <= 2 &&
           qAbs(box.width() - expected.width()) <= 2 && qAbs(box.height() - expected.height()) <= 2;
}

// Formats each box as "x,y wxh" joined by "; ", for failure messages.
QString Describe(const QList<QRect>& boxes) {
    QStringList texts;
    for (const QRect& box : boxes)
        texts.append(QStringLiteral("%1,%2 %3x%4")
                         .arg(box.x())
                         .arg(box.y())
                         .arg(box.width())
                         .arg(box.height()));
    return texts.join(QStringLiteral("; "));
}

}  // namespace

class ViewerCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyRouteReachesItsCommandOnce_data();
    void everyRouteReachesItsCommandOnce();
    void cancelledOpenChangesNothing();
    void openAppendsAndShowsTheFirstChosenFile_data();
    void openAppendsAndShowsTheFirstChosenFile();
    void openIntoAnEmptyViewerStartsTheList();
    void openedPictureLoaderTypeGoesThroughThePictureLoader();
    void saveAsPreselectsTheImagesFormat_data();
    void saveAsPreselectsTheImagesFormat();
    void saveAsWritesTheChosenFormatAndChangesNothingElse_data();
    void saveAsWritesTheChosenFormatAndChangesNothingElse();
    void failedSaveIsReportedAndCancelWritesNothing();
    void copyImagePutsTheImageAsShownOnTheClipboard();
    void toolsMenuSetsTheShownImageAsWallpaper();
    void contextMenuSetsTheShownImageAsWallpaper();
    void helpMenuOpensTheHelpAndStartsTheUpdate_data();
    void helpMenuOpensTheHelpAndStartsTheUpdate();
    void printMenuPlacesTheImageOnThePage_data();
    void printMenuPlacesTheImageOnThePage();
    void cancelledPrintPrintsNothing();
    void multiPageImagePrintsTheChosenRange_data();
    void multiPageImagePrintsTheChosenRange();
    void printChoiceTellsAFileFromAPrinter();

private:
    // Images are dark cyan with one red pixel at (0,0). RedCorner uses that pixel to tell how the
    // shown image is turned. A failed save only warns, and the path is still returned.
    QString writeImage(const QString& name, QSize size, const char* format = nullptr);
    frmViwer& viewer();
    void showList(const QStringList& paths, int index);
    QAction* menuItem(const QString& menu, const QString& caption);

    // Each test gets fresh members from init. cleanup resets them in reverse order of dependence.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServices> m_fakes;
    std::unique_ptr<frmViwer> m_viewer;
};

// A new temporary folder and new fakes for every test, so recorded requests never carry over.
void ViewerCommandsTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_fakes = std::make_unique<FakeServices>();
    // A normal window keeps the menus and their shortcuts.
    QVERIFY(CRegister(m_fakes->registry)
                .REGSaveSetting(RegRoot::LocalMachine, kSettingsKey, QStringLiteral("FullScreen"),
                                QStringLiteral("0")));
}

void ViewerCommandsTest::cleanup() {
    // The viewer goes first because it was built from the fakes' services and host.
    m_viewer.reset();
    m_fakes.reset();
    m_dir.reset();
}

QString ViewerCommandsTest::writeImage(const QString& name, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    const QString path = m_dir->filePath(name);
    if (!image.save(path, format))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

frmViwer& ViewerCommandsTest::viewer() {
    if (!m_viewer)
        m_viewer = std::make_unique<frmViwer>(m_fakes->services(), nullptr, m_fakes->host);
    return *m_viewer;
}

void ViewerCommandsTest::showList(const QStringList& paths, int index) {
    viewer().ViewImage(paths, index);
}

// Only the first level below a menu-bar entry is searched, by exact text. A submenu such as Print
// is returned as its own action, and nullptr means no match.
QAction* ViewerCommandsTest::menuItem(const QString& menu, const QString& caption) {
    for (QAction* top : viewer().menuBar()->actions()) {
        if (top->text() != menu || !top->menu())
            continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == caption)
                return item;
        }
    }
    return nullptr;
}

void ViewerCommandsTest::everyRouteReachesItsCommandOnce_data() {
    // route: "menu:Menu/Caption" (or "menu:File/Print/Placement"), "shortcut:sequence" and
    // "key:sequence" typed on the window, "imagekey:sequence" typed on the image area,
    // "button:key" clicked on the button bar, "context:Caption" chosen from the image's pop-up
    // ("context:" dismisses it), "doubleclick" on the image.
    // effects: what changed, each exactly once, as named by RouteEffects.
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("effects");
    // Adds one table row. The route and effects are given as Latin-1 text.
    const auto row = [](const char* name, bool fullScreen, const char* route, const char* effects) {
        QTest::newRow(name) << fullScreen << QString::fromLatin1(route)
                            << QString::fromLatin1(effects);
    };

    // The menu bar.
    row("File Open", false, "menu:File/Open     ", "open");
    row("File Browse", false, "menu:File/Browse     ", "browser");
    row("File Save As", false, "menu:File/Save As     ", "save");
    row("File Page Setup", false, "menu:File/Page Setup", "pageSetup");
    row("File Print Top Left", false, "menu:File/Print/Top Left", "print");
    row("File Print Centered", false, "menu:File/Print/Centered", "print");
    row("File Print Fit To Page", false, "menu:File/Print/Fit To Page", "print");
    row("File Exit", false, "menu:File/Exit         ", "browser");
    row("Edit Copy To", false, "menu:Edit/Copy To", "copyTo");
    row("Edit Move To", false, "menu:Edit/Move To", "moveTo");
    row("Edit Copy Image", false, "menu:Edit/Copy Image", "clipboard");
    row("Edit Delete", false, "menu:Edit/Delete     ", "delete");
    row("Edit Rename", false, "menu:Edit/Rename", "renamePrompt");
    row("View Full Screen", false, "menu:View/Full Screen", "fullScreen");
    row("View Zoom In", false, "menu:View/Zoom In     ", "zoomIn");
    row("View Zoom Out", false, "menu:View/Zoom Out     ", "zoomOut");
    row("Image Next", false, "menu:Image/Next", "next");
    row("Image Previous", false, "menu:Image/Previous", "previous");
    row("Tools Slide Show", false, "menu:Tools/Slide Show", "slideShow");
    row("Tools Slide Show Delay", false, "menu:Tools/Slide Show Delay", "delayPrompt");
    row("Tools AntiAlias Display", false, "menu:Tools/AntiAlias Display", "antiAlias");
    row("Tools Rotate +90", false, "menu:Tools/Rotate +90", "rotatePlus90");
    row("Tools Rotate -90", false, "menu:Tools/Rotate -90", "rotateMinus90");
    row("Tools Set As Wallpaper", false, "menu:Tools/Set As Wallpaper", "wallpaper");
    row("Help About", false, "menu:Help/About", "about");
    row("Help Help Index", false, "menu:Help/Help Index", "help");
    row("Help update", false, "menu:Help/update", "update");

    // The menus' shortcuts, in the normal window.
    row("Ctrl+O", false, "shortcut:Ctrl+O", "open");
    row("Ctrl+B", false, "shortcut:Ctrl+B", "browser");
    row("Ctrl+S", false, "shortcut:Ctrl+S", "save");
    row("Ctrl+Q", false, "shortcut:Ctrl+Q", "browser");
    row("Ctrl+C", false, "shortcut:Ctrl+C", "copyTo");
    row("Ctrl+M", false, "shortcut:Ctrl+M", "moveTo");
    row("Ctrl+G", false, "shortcut:Ctrl+G", "clipboard");
    row("Del", false, "shortcut:Del", "delete");
    row("F2", false, "shortcut:F2", "renamePrompt");
    row("Ctrl+F", false, "shortcut:Ctrl+F", "fullScreen");
    row("Ctrl+N", false, "shortcut:Ctrl+N", "zoomIn");
    row("Ctrl+U", false, "shortcut:Ctrl+U", "zoomOut");

    // The key map, on the window and on the image area.
    row("Esc", false, "key:Esc", "browser,unloaded");
    row("Enter", false, "key:Return", "browser");
    row("keypad Enter on the image", false, "imagekey:Enter", "browser");
    row("Space", false, "key:Space", "next");
    row("Space on the image", false, "imagekey:Space", "next");
    row("Page Down", false, "key:PgDown", "next");
    row("Backspace", false, "key:Backspace", "previous");
    row("Page Up on the image", false, "imagekey:PgUp", "previous");
    row("F", false, "key:F", "fullScreen");
    row("F on the image", false, "imagekey:F", "fullScreen");
    row("= +", false, "key:=", "zoomIn");
    row("keypad +", false, "key:Num++", "zoomIn");
    row("keypad - on the image", false, "imagekey:Num+-", "zoomOut");
    // The main-keyboard minus has no entry in the key map. Only keypad minus zooms out.
    row("main - does nothing", false, "key:-", "");
    // The 20 x 10 test image fits the view, so an arrow has nothing to scroll.
    row("an arrow on a fitting image does nothing", false, "imagekey:Left", "");
    row("an unlisted key does nothing", false, "key:X", "");

    // The button bar, clicked.
    row("button Open", false, "button:open32", "open");
    row("button Browse", false, "button:browsed32", "browser");
    row("button Previous", false, "button:previous32", "previous");
    row("button Next", false, "button:next32", "next");
    row("button Slide Show", false, "button:slidshow32", "slideShow");
    row("button Zoom In", false, "button:zoomin32", "zoomIn");
    row("button Zoom Out", false, "button:zoomiout32", "zoomOut");
    row("button Full Screen", false, "button:fullscreen32", "fullScreen");

    // The image's context menu, and the mouse.
    row("context Full Screen", false, "context:Full Screen", "fullScreen");
    row("context Next", false, "context:Next", "next");
    row("context Previous", false, "context:Previous", "previous");
    row("context Slide Show", false, "context:Slide Show", "slideShow");
    row("context Antialias Display", false, "context:Antialias Display", "antiAlias");
    row("context Rotate +90", false, "context:Rotate +90", "rotatePlus90");
    row("context Rotate -90", false, "context:Rotate -90", "rotateMinus90");
    row("context Zoom In", false, "context:Zoom In", "zoomIn");
    row("context Zoom Out", false, "context:Zoom Out", "zoomOut");
    row("context Set As Wallpaper", false, "context:Set As Wallpaper", "wallpaper");
    row("context dismissed", false, "context:", "");
    row("double click", false, "doubleclick", "browser");

    // Full screen: the menus' shortcuts are gone with the menus; the key map stays.
    row("full screen: Ctrl+O does nothing", true, "shortcut:Ctrl+O", "");
    row("full screen: Ctrl+N does nothing", true, "shortcut:Ctrl+N", "");
    // The key map does not look at Ctrl: Ctrl+F is F there.
    row("full screen: Ctrl+F is the key map's F", true, "shortcut:Ctrl+F", "fullScreen");
    row("full screen: Delete", true, "key:Del", "delete");
    row("full screen: Delete on the image", true, "imagekey:Del", "delete");
    row("full screen: F", true, "key:F", "fullScreen");
    row("full screen: Space", true, "imagekey:Space", "next");
    row("full screen: keypad +", true, "key:Num++", "zoomIn");
    row("full screen: context Full Screen", true, "context:Full Screen", "fullScreen");
    row("full screen: double click", true, "doubleclick", "browser");
}

namespace {

// Everything a viewer command can change that the route table looks at.
struct RouteState {
    // Counters record how many times a fake was asked, and the booleans record on/off state.
    // RouteEffects turns each difference into a name.
    int opens = 0;
    int saves = 0;
    int browser = 0;
    int unloaded = 0;
    int pageSetups = 0;
    int printDialogs = 0;
    int copyTo = 0;
    int moveTo = 0;
    int clipboard = 0;
    int deletes = 0;
    int renamePrompts = 0;
    int delayPrompts = 0;
    int otherMessages = 0;
    int wallpapers = 0;
    int helps = 0;
    int updates = 0;
    bool about = false;
    // The current position in the three-image list. A step of one each way reads as next or
    // previous.
    int index = 0;
    double zoom = 0;
    bool fullScreen = false;
    bool slideShow = false;
    bool antiAlias = false;
    bool antiAliasChecked = false;
    QString redCorner;  // where the red top-left pixel of the file is shown now
};

// Returns the changes as names, in a fixed order, and the caller compares them to the row's comma
// list in that order. A counter that rose by one gives its name, and any other change gives "name
// N times". For example, opens going from 0 to 2 gives "open 2 times", which fails a row that
// expects "open".
QStringList RouteEffects(const RouteState& before, const RouteState& after) {
    QStringList effects;
    const auto count = [&effects](const char* name, int from, int to) {
        if (to == from + 1)
            effects.append(QLatin1String(name));
        else if (to != from)
            effects.append(QStringLiteral("%1 %2 times").arg(QLatin1String(name)).arg(to - from));
    };
    // A boolean that flipped in either direction yields its name once.
    const auto toggle = [&effects](const char* name, bool from, bool to) {
        if (from != to)
            effects.append(QLatin1String(name));
    };
    count("open", before.opens, after.opens);
    count("save", before.saves, after.saves);
    count("browser", before.browser, after.browser);
    count("unloaded", before.unloaded, after.unloaded);
    count("pageSetup", before.pageSetups, after.pageSetups);
    count("print", before.printDialogs, after.printDialogs);
    count("copyTo", before.copyTo, after.copyTo);
    count("moveTo", before.moveTo, after.moveTo);
    count("clipboard", before.clipboard, after.clipboard);
    count("delete", before.deletes, after.deletes);
    count("renamePrompt", before.renamePrompts, after.renamePrompts);
    count("delayPrompt", before.delayPrompts, after.delayPrompts);
    count("message", before.otherMessages, after.otherMessages);
    count("wallpaper", before.wallpapers, after.wallpapers);
    count("help", before.helps, after.helps);
    count("update", before.updates, after.updates);
    toggle("about", before.about, after.about);
    // An index jump of more than one, such as 0 to 2, is named with both values instead of next or
    // previous.
    if (after.index == before.index + 1)
        effects.append(QStringLiteral("next"));
    else if (after.index == before.index - 1)
        effects.append(QStringLiteral("previous"));
    else if (after.index != before.index)
        effects.append(QStringLiteral("index %1 to %2").arg(before.index).arg(after.index));
    // Full screen and stepping choose their own zoom; only zoom on its own is looked at.
    if (after.zoom != before.zoom && after.fullScreen == before.fullScreen &&
        after.index == before.index) {
        // The new zoom must equal exactly one step of the shared zoom-step functions from the old
        // zoom. Any other change is named with both values.
        if (after.zoom == ZoomInStep(before.zoom))
            effects.append(QStringLiteral("zoomIn"));
        else if (after.zoom == ZoomOutStep(before.zoom))
            effects.append(QStringLiteral("zoomOut"));
        else
            effects.append(QStringLiteral("zoom %1 to %2").arg(before.zoom).arg(after.zoom));
    }
    toggle("fullScreen", before.fullScreen, after.fullScreen);
    toggle("slideShow", before.slideShow, after.slideShow);
    toggle("antiAlias", before.antiAlias, after.antiAlias);
    // Checked on the after state alone, so a menu check mark that disagrees with the display flag
    // is reported even when nothing toggled.
    if (after.antiAlias != after.antiAliasChecked)
        effects.append(QStringLiteral("check mark out of step"));
    // Rotation is judged only while the same file is shown. With red at the top left, a clockwise
    // turn puts it at the top right and the other turn at the bottom left.
    if (after.redCorner != before.redCorner && after.index == before.index) {
        if (before.redCorner == QLatin1String("top left") &&
            after.redCorner == QLatin1String("top right"))
            effects.append(QStringLiteral("rotatePlus90"));
        else if (before.redCorner == QLatin1String("top left") &&
                 after.redCorner == QLatin1String("bottom left"))
            effects.append(QStringLiteral("rotateMinus90"));
        else
            effects.append(QStringLiteral("turned to the ") + after.redCorner);
    }
    return effects;
}

// Checks the four corners in the order top left, top right, bottom left, bottom right and returns
// the first one that is pure red. A null image gives "no image".
QString RedCorner(const QImage& image) {
    if (image.isNull())
        return QStringLiteral("no image");
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const auto red = [&image](int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); };
    if (red(0, 0))
        return QStringLiteral("top left");
    if (red(right, 0))
        return QStringLiteral("top right");
    if (red(0, bottom))
        return QStringLiteral("bottom left");
    if (red(right, bottom))
        return QStringLiteral("bottom right");
    return QStringLiteral("nowhere");
}

}  // namespace

void ViewerCommandsTest::everyRouteReachesItsCommandOnce() {
    QFETCH(bool, fullScreen);
    QFETCH(QString, route);
    QFETCH(QString, effects);

    // Every service the viewer can call, each recording what it was asked; the picker cancels.
    FakeServices& fakes = *m_fakes;
    fakes.shell.scriptResult({ShellResult::Cancelled, true});  // the user says No to the deletion
    const QDir program(fakes.programFolder);
    // The help file and an executable update file in the program folder let the Help Index and
    // update routes each record exactly one launch.
    QVERIFY(QFile(program.filePath(QStringLiteral("lorvane.html"))).open(QIODevice::WriteOnly));
    QVERIFY(program.mkpath(QStringLiteral("update")));
    QFile update(program.filePath(QStringLiteral("update/update")));
    QVERIFY(update.open(QIODevice::WriteOnly));
    update.close();
    QVERIFY(update.setPermissions(update.permissions() | QFileDevice::ExeOwner));
    // Print dialogs are declined, so print routes count one dialog and start no job.
    fakes.printDialogs.confirm = false;
    int clipboardChanges = 0;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clipboard writes are counted through dataChanged. The connection is removed at the end so
    // later tests do not touch this local counter.
    const QMetaObject::Connection clipboardWatch = connect(
        clipboard, &QClipboard::dataChanged, this, [&clipboardChanges] { ++clipboardChanges; });

    frmViwer viewer(fakes.services(), nullptr, fakes.host);
    // Starting in the middle of three images gives both next and previous a neighbour.
    int index = 1;
    viewer.ViewImage({writeImage(QStringLiteral("a.png"), QSize(20, 10)),
                      writeImage(QStringLiteral("b.png"), QSize(20, 10)),
                      writeImage(QStringLiteral("c.png"), QSize(20, 10))},
                     index);
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // Full-screen rows switch modes before the snapshot, so the switch itself is not counted as an
    // effect.
    if (fullScreen) {
        viewer.ToggleFullScreen();
        QVERIFY(viewer.IsFullScreen());
    }
    // Lets pending events settle so the before snapshot does not pick up work left from loading.
    QCoreApplication::processEvents();

    const auto state = [&]() {
        RouteState s;
        s.opens = int(m_fakes->prompts.openRequests().size());
        s.saves = int(m_fakes->prompts.saveRequests().size());
        s.browser = fakes.host.browserShown;
        s.unloaded = fakes.host.unloaded;
        s.pageSetups = fakes.printDialogs.pageSetups;
        s.printDialogs = int(fakes.printDialogs.presets.size());
        s.copyTo = fakes.picker.asked(kCopyTo);
        s.moveTo = fakes.picker.asked(kMoveTo);
        s.clipboard = clipboardChanges;
        for (const ShellFileOperationRequest& request : fakes.shell.requests()) {
            if (request.function == ShellFunction::Delete)
                ++s.deletes;
        }
        s.otherMessages = int(m_fakes->prompts.messages().size());
        for (const ScriptedPrompts::Input& input : m_fakes->prompts.inputs()) {
            if (input.title == QLatin1String("Rename File"))
                ++s.renamePrompts;
            else if (input.prompt.startsWith(QLatin1String("Delay in Milliseconds")))
                ++s.delayPrompts;
        }
        s.wallpapers = int(fakes.wallpaper.applied().size());
        s.helps = int(fakes.launcher.opened().size());
        s.updates = int(fakes.launcher.started().size());
        s.about = viewer.aboutBox() && viewer.aboutBox()->isVisible();
        s.index = viewer.CurrentIndex();
        s.zoom = viewer.imgX().zoom();
        s.fullScreen = viewer.IsFullScreen();
        s.slideShow = viewer.isSlideShowOn();
        s.antiAlias = viewer.imgX().antiAliasDisplay();
        s.antiAliasChecked = viewer.antiAliasAction()->isChecked();
        s.redCorner = RedCorner(viewer.imgX().document().activeImage());
        return s;
    };
    const RouteState before = state();

    // Everything after the first colon. For example, "key:Num++" gives "Num++", and
    // "menu:File/Print/Top Left" gives "File/Print/Top Left".
    const QString target = route.section(QLatin1Char(':'), 1);
    if (route.startsWith(QLatin1String("menu:"))) {
        QMenu* menu = nullptr;
        QAction* item = nullptr;
        for (QAction* top : viewer.menuBar()->actions()) {
            if (top->text() == target.section(QLatin1Char('/'), 0, 0))
                menu = top->menu();
        }
        // Walks one path segment per level. For "File/Print/Top Left", level 1 finds the Print
        // submenu and level 2 finds the Top Left item. A caption that matches nothing ends the
        // walk with item still null, and the check below fails with the route.
        for (int level = 1; menu && !item; ++level) {
            const QString caption = target.section(QLatin1Char('/'), level, level);
            QMenu* next = nullptr;
            for (QAction* candidate : menu->actions()) {
                if (candidate->text() != caption)
                    continue;
                if (candidate->menu())
                    next = candidate->menu();
                else
                    item = candidate;
            }
            menu = next;
        }
        QVERIFY2(item, qPrintable(target));
        QVERIFY(item->isEnabled());
        item->trigger();
    } else if (route.startsWith(QLatin1String("shortcut:")) ||
               route.startsWith(QLatin1String("key:"))) {
        // Shortcut and key routes are both typed on the window. The two prefixes only group the
        // table rows.
        QTest::keySequence(&viewer, QKeySequence(target));
    } else if (route.startsWith(QLatin1String("imagekey:"))) {
        QTest::keySequence(&viewer.imgX(), QKeySequence(target));
    } else if (route.startsWith(QLatin1String("button:"))) {
        auto* toolbar = viewer.findChild<QToolBar*>(QStringLiteral("Toolbar"));
        QVERIFY(toolbar);
        // Buttons are found by their action's object name, then clicked through the widget the
        // toolbar made for that action.
        QAction* button = toolbar->findChild<QAction*>(target);
        QVERIFY(button && button->isEnabled());
        QWidget* clickable = toolbar->widgetForAction(button);
        QVERIFY(clickable);
        QTest::mouseClick(clickable, Qt::LeftButton);
    } else if (route.startsWith(QLatin1String("context:"))) {
        // The dismiss route has an empty target and counts as offered from the start. Other routes
        // need the item to be found and enabled.
        bool offered = target.isEmpty();
        // The pop-up runs its own loop inside the right click, so the choice is queued before the
        // click. The queued step presses Return on the matching item, or Escape when there is
        // none.
        QTimer::singleShot(0, [&offered, target] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* item : menu->actions()) {
                if (!target.isEmpty() && item->text() == target && item->isEnabled()) {
                    offered = true;
                    menu->setActiveAction(item);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mouseClick(&viewer.imgX(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY2(offered, qPrintable(target));
    } else if (route == QLatin1String("doubleclick")) {
        QTest::mouseDClick(&viewer.imgX(), Qt::LeftButton, {}, QPoint(5, 5));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown route ") + route));
    }
    QCoreApplication::processEvents();

    // An empty effects cell means the input must change nothing at all.
    const QStringList expected =
        effects.isEmpty() ? QStringList{} : effects.split(QLatin1Char(','));
    QCOMPARE(RouteEffects(before, state()), expected);
    disconnect(clipboardWatch);
}

void ViewerCommandsTest::cancelledOpenChangesNothing() {
    const QStringList paths = {writeImage(QStringLiteral("a.png"), QSize(20, 10)),
                               writeImage(QStringLiteral("b.png"), QSize(30, 10))};
    showList(paths, 1);
    // Nothing is scripted for the open prompt, which makes it a cancel. LoadImage then reports
    // false, and the list, index, caption and shown image stay as they were.
    QVERIFY(!viewer().LoadImage());
    QCOMPARE(m_fakes->prompts.openRequests(), QStringList{kExpectedOpenFilter});
    QCOMPARE(viewer().ImagePaths(), paths);
    QCOMPARE(viewer().CurrentIndex(), 1);
    QCOMPARE(viewer().windowTitle(), title(QStringLiteral("b.png")));
    // A width of 30 identifies b.png as still on screen.
    QCOMPARE(viewer().imgX().document().Width(), 30);
}

void ViewerCommandsTest::openAppendsAndShowsTheFirstChosenFile_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("one file") << QStringList{QStringLiteral("c.png")};
    QTest::newRow("several files") << QStringList{QStringLiteral("d.png"), QStringLiteral("c.png")};
}

void ViewerCommandsTest::openAppendsAndShowsTheFirstChosenFile() {
    QFETCH(QStringList, chosen);
    const QStringList listed = {writeImage(QStringLiteral("a.png"), QSize(20, 10)),
                                writeImage(QStringLiteral("b.png"), QSize(30, 10))};
    writeImage(QStringLiteral("c.png"), QSize(40, 10));
    writeImage(QStringLiteral("d.png"), QSize(50, 10));
    QStringList chosenPaths;
    for (const QString& name : chosen)
        chosenPaths.append(m_dir->filePath(name));
    showList(listed, 1);

    m_fakes->prompts.scriptOpenFiles(chosenPaths);
    QVERIFY(viewer().LoadImage());

    // Chosen files are added after the existing list in the order chosen, and the first chosen one
    // is loaded for display.
    QCOMPARE(viewer().ImagePaths(), listed + chosenPaths);
    // The dialog started in the folder of the image on screen.
    QCOMPARE(m_fakes->prompts.openFolders(), QStringList{m_dir->path()});
    // The index stays on the image shown before the dialog, even though the display now shows the
    // first chosen file.
    QCOMPARE(viewer().CurrentIndex(), 1);
    QCOMPARE(viewer().windowTitle(), title(chosen.constFirst()));
    QCOMPARE(viewer().imgX().document().FileName(), chosenPaths.constFirst());
    QVERIFY(m_fakes->prompts.messages().isEmpty());

    // The list goes on from the image shown before the dialog: the first opened file is next.
    viewer().ShowNextImage();
    QCOMPARE(viewer().CurrentIndex(), 2);
    QCOMPARE(viewer().imgX().document().FileName(), chosenPaths.constFirst());
}

void ViewerCommandsTest::openIntoAnEmptyViewerStartsTheList() {
    const QStringList chosen = {writeImage(QStringLiteral("a.png"), QSize(20, 10)),
                                writeImage(QStringLiteral("b.png"), QSize(30, 10))};
    viewer().show();
    m_fakes->prompts.scriptOpenFiles(chosen);
    QVERIFY(viewer().LoadImage());
    QCOMPARE(viewer().ImagePaths(), chosen);
    // With no list before, the chosen files become the whole list, starting at index 0.
    QCOMPARE(viewer().CurrentIndex(), 0);
    viewer().ShowNextImage();
    QCOMPARE(viewer().imgX().document().FileName(), chosen.at(1));
}

void ViewerCommandsTest::openedPictureLoaderTypeGoesThroughThePictureLoader() {
    const QStringList listed = {writeImage(QStringLiteral("a.png"), QSize(20, 10))};
    // A BMP file saved under the .dib extension, which the viewer opens through its picture
    // loader.
    const QString dib = writeImage(QStringLiteral("icon.dib"), QSize(16, 16), "BMP");
    showList(listed, 0);
    m_fakes->prompts.scriptOpenFiles({dib});
    QVERIFY(viewer().LoadImage());
    // The picture loader hands over pixels only: the control learns no file name.
    QCOMPARE(viewer().imgX().document().Width(), 16);
    QVERIFY(viewer().imgX().document().FileName().isEmpty());
    // The caption still comes from the listed path, even though the control has no file name.
    QCOMPARE(viewer().windowTitle(), title(QStringLiteral("icon.dib")));
    QCOMPARE(viewer().ImagePaths(), listed + QStringList{dib});
}

void ViewerCommandsTest::saveAsPreselectsTheImagesFormat_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("extension");
    QTest::newRow("PNG") << "a.png" << QByteArray("PNG") << 2 << "png";
    // The filter numbers are one-based positions in the save filter list.
    QTest::newRow("JPEG") << "a.jpg" << QByteArray("JPEG") << 1 << "jpg";
    QTest::newRow("BMP") << "a.bmp" << QByteArray("BMP") << 8 << "bmp";
    QTest::newRow("TIFF") << "a.tif" << QByteArray("TIFF") << 4 << "tif";
    // A format the dialog does not offer keeps the filter the user last left: PNG here.
    QTest::newRow("icon keeps the last filter") << "a.ico" << QByteArray("ICO") << 2 << "png";
}

void ViewerCommandsTest::saveAsPreselectsTheImagesFormat() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, filter);
    QFETCH(QString, extension);
    const QString first = writeImage(QStringLiteral("first.png"), QSize(8, 8));
    const QString path = writeImage(name, QSize(8, 8), format.constData());
    QVERIFY(QFileInfo::exists(path));
    showList({first, path}, 0);
    // The first Save As is cancelled with filter 2, which sets the remembered filter for the
    // request checked below.
    m_fakes->prompts.scriptSaveFile(QString(), 2);  // cancelled; the PNG filter is now the last one
    viewer().SaveAs();
    viewer().ShowNextImage();
    viewer().SaveAs();
    QCOMPARE(m_fakes->prompts.saveRequests().size(), 2);
    // Only the second request, made while the parameterised image is shown, is checked.
    const ScriptedPrompts::SaveRequest request = m_fakes->prompts.saveRequests().at(1);
    QCOMPARE(request.filter, kExpectedSaveFilter);
    QCOMPARE(request.filterIndex, filter);
    QCOMPARE(request.defaultExtension, extension);
    // The image's own folder and name are suggested; the dialog adds the extension.
    QCOMPARE(request.suggestedPath, m_dir->filePath(QStringLiteral("a")));
}

void ViewerCommandsTest::saveAsWritesTheChosenFormatAndChangesNothingElse_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("written");  // as a reader that looks at the bytes sees it
    QTest::newRow("JPEG") << 1 << QByteArray("jpeg");
    QTest::newRow("PNG") << 2 << QByteArray("png");
    QTest::newRow("Windows bitmap") << 8 << QByteArray("bmp");
}

void ViewerCommandsTest::saveAsWritesTheChosenFormatAndChangesNothingElse() {
    QFETCH(int, filter);
    QFETCH(QByteArray, written);
    const QStringList listed = {writeImage(QStringLiteral("a.png"), QSize(20, 10))};
    showList(listed, 0);
    viewer().RotatePlus90();
    const QString titleBefore = viewer().windowTitle();
    // Into the folder of the list, under a name that does not tell the format.
    const QString target = m_dir->filePath(QStringLiteral("copy.out"));
    // The target extension says nothing about the format, so the chosen filter number alone
    // decides it.
    m_fakes->prompts.scriptSaveFile(target, filter);
    viewer().SaveAs();

    QImageReader reader(target);
    // The format is read from the file's bytes, so it cannot come from the .out extension.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), written);
    // The 20 x 10 image was turned once, so the written file is 10 x 20.
    QCOMPARE(reader.size(), QSize(10, 20));  // the image as shown, turned
    QCOMPARE(viewer().ImagePaths(), listed);
    QCOMPARE(viewer().windowTitle(), titleBefore);
    QCOMPARE(viewer().imgX().document().FileName(), listed.constFirst());
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void ViewerCommandsTest::failedSaveIsReportedAndCancelWritesNothing() {
    const QStringList listed = {writeImage(QStringLiteral("a.png"), QSize(20, 10))};
    showList(listed, 0);
    // The folder "gone" does not exist, so the write fails.
    const QString missingFolder = m_dir->filePath(QStringLiteral("gone/b.png"));
    m_fakes->prompts.scriptSaveFile(missingFolder, 2);
    viewer().SaveAs();
    QCOMPARE(m_fakes->prompts.messages().size(), 1);
    QCOMPARE(m_fakes->prompts.messages().at(0).caption, QStringLiteral("Lorvane"));
    QVERIFY(!QFileInfo::exists(missingFolder));
    QCOMPARE(viewer().ImagePaths(), listed);

    // Clears the recorded requests and messages so the counts below cover only the second call.
    m_fakes->prompts.clearRecords();
    viewer().SaveAs();  // nothing scripted: cancelled
    QCOMPARE(m_fakes->prompts.saveRequests().size(), 1);
    QVERIFY(m_fakes->prompts.messages().isEmpty());
    // Neither the failed nor the cancelled save left a file next to the source image.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("a.png")});
}

void ViewerCommandsTest::copyImagePutsTheImageAsShownOnTheClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Nothing is loaded yet, so the command must not write to the clipboard.
    viewer().CopyImage();  // nothing shown: the clipboard stays as it was
    QVERIFY(clipboard->image().isNull());

    showList({writeImage(QStringLiteral("a.png"), QSize(20, 10))}, 0);
    viewer().RotatePlus90();
    QAction* item = menuItem(QStringLiteral("Edit"), QStringLiteral("Copy Image"));
    QVERIFY(item);
    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    item->trigger();
    const QImage copied = clipboard->image();
    QCOMPARE(copied.size(), QSize(10, 20));
    // Turned clockwise, the red top-left pixel is now at the top right.
    QCOMPARE(copied.pixel(9, 0), qRgb(255, 0, 0));
}

void ViewerCommandsTest::toolsMenuSetsTheShownImageAsWallpaper() {
    RecordingWallpaper& wallpaper = m_fakes->wallpaper;
    QAction* item = menuItem(QStringLiteral("Tools"), QStringLiteral("Set As Wallpaper"));
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    // With nothing shown, the command is enabled but applies no wallpaper.
    item->trigger();  // nothing shown yet
    QVERIFY(wallpaper.applied().isEmpty());

    showList({writeImage(QStringLiteral("beach.png"), QSize(20, 10))}, 0);
    item->trigger();
    // The wallpaper is written under the fake's Windows folder with the image's own file name.
    QCOMPARE(wallpaper.applied(),
             QStringList{wallpaper.WindowsFolder() + QStringLiteral("beach.png")});
    QImageReader written(wallpaper.applied().constFirst());
    written.setDecideFormatFromContent(true);
    // That file holds BMP data regardless of its .png name.
    QCOMPARE(written.format(), QByteArray("bmp"));
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void ViewerCommandsTest::helpMenuOpensTheHelpAndStartsTheUpdate_data() {
    QTest::addColumn<bool>("chmInstalled");
    QTest::addColumn<bool>("updateInstalled");
    QTest::addColumn<QString>("openedHelp");
    QTest::newRow("shipped help, no update") << false << false << "lorvane.html";
    QTest::newRow("compiled help and update") << true << true << "lorvane.chm";
}

void ViewerCommandsTest::helpMenuOpensTheHelpAndStartsTheUpdate() {
    QFETCH(bool, chmInstalled);
    QFETCH(bool, updateInstalled);
    QFETCH(QString, openedHelp);
    // The test builds its own program folder and swaps it into the fakes in place of theirs.
    QTemporaryDir program;
    const QDir folder(program.path());
    QVERIFY(QFile(folder.filePath(QStringLiteral("lorvane.html"))).open(QIODevice::WriteOnly));
    if (chmInstalled)
        QVERIFY(QFile(folder.filePath(QStringLiteral("lorvane.chm"))).open(QIODevice::WriteOnly));
    const QString update = folder.filePath(QStringLiteral("update/update"));
    if (updateInstalled) {
        QVERIFY(folder.mkpath(QStringLiteral("update")));
        QFile file(update);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    // Set before the first viewer() call, which menuItem makes, so the window is built with this
    // folder.
    m_fakes->programFolder = program.path();
    const RecordingLauncher& launcher = m_fakes->launcher;

    QAction* help = menuItem(QStringLiteral("Help"), QStringLiteral("Help Index"));
    QAction* updateItem = menuItem(QStringLiteral("Help"), QStringLiteral("update"));
    QVERIFY(help && updateItem);
    help->trigger();
    updateItem->trigger();
    // The .chm help is preferred when it exists, and otherwise the .html is opened.
    QCOMPARE(launcher.opened(), QStringList{folder.filePath(openedHelp)});
    QCOMPARE(launcher.started().size(), updateInstalled ? 1 : 0);
    if (updateInstalled) {
        QCOMPARE(launcher.started().at(0).program, update);
        // The update program is started with no arguments, and only when the file exists.
        QVERIFY(launcher.started().at(0).arguments.isEmpty());
    }
}

void ViewerCommandsTest::printMenuPlacesTheImageOnThePage_data() {
    // Where the black image lies on the page rasterised at 50 dots per inch: A4 is 413 x 585
    // dots, its margins 19.7 dots; the image is 2 x 1 inches at its own size.
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QRectF>("expected");
    // Top Left sits at the margins. The image is 2 x 1 inches, which is 100 x 50 dots at 50 dots
    // per inch.
    QTest::newRow("Top Left") << "Top Left" << QRectF(19.7, 19.7, 100, 50);
    // Centred on the whole page: (413 - 100) / 2 is about 156.5, and (585 - 50) / 2 is about
    // 267.5, both within the 2-dot tolerance.
    QTest::newRow("Centered") << "Centered" << QRectF(156.7, 267.3, 100, 50);
    // Fit to Page spans the width inside the margins, 413 - 2 x 19.7 = 373.6, keeps the 2:1 shape
    // at about 187 high, and centres vertically at about 199.
    QTest::newRow("Fit To Page") << "Fit To Page" << QRectF(19.7, 198.8, 373.9, 187.0);
}

void ViewerCommandsTest::printMenuPlacesTheImageOnThePage() {
    QFETCH(QString, placement);
    QFETCH(QRectF, expected);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    QImage black(192, 96, QImage::Format_RGB32);  // 2 x 1 inches at 96 dots per inch
    black.fill(Qt::black);
    // 3780 dots per metre is about 96 dots per inch, so 192 x 96 pixels is 2 x 1 inches.
    black.setDotsPerMeterX(3780);
    black.setDotsPerMeterY(3780);
    const QString image = m_dir->filePath(QStringLiteral("black.png"));
    QVERIFY(black.save(image));
    showList({image}, 0);

    ScriptedPrintDialogs& dialogs = m_fakes->printDialogs;
    // The print dialog fake is given a file path, so the job is written into this PDF.
    dialogs.pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    const MyPrinter& printer = viewer().printer();
    QMenu* print = nullptr;
    for (QAction* top : viewer().menuBar()->actions()) {
        if (top->text() != QLatin1String("File"))
            continue;
        for (QAction* item : top->menu()->actions()) {
            if (item->text() == QLatin1String("Print"))
                print = item->menu();
        }
    }
    QVERIFY(print);
    QAction* chosen = nullptr;
    for (QAction* item : print->actions()) {
        if (item->text() == placement)
            chosen = item;
    }
    QVERIFY(chosen);
    chosen->trigger();

    // For a one-page image the dialog is preset once with the pair (1, 1). The three-page TIFF
    // gets (1, 3).
    QCOMPARE(dialogs.presets, (QList<QPair<int, int>>{{1, 1}}));
    QCOMPARE(printer.jobs().size(), 1);
    QCOMPARE(printer.jobs().at(0).documentName, QStringLiteral("ZozezAzAvezi"));
    QCOMPARE(printer.jobs().at(0).pages, 1);

    const QString prefix = m_dir->filePath(QStringLiteral("page"));
    // -singlefile writes only the first page, as prefix.png with no page number.
    QCOMPARE(QProcess::execute(pdftoppm,
                               {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                QStringLiteral("-singlefile"), dialogs.pdf, prefix}),
             0);
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    QVERIFY(qAbs(page.width() - 413) <= 1 && qAbs(page.height() - 585) <= 1);
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Dark ink is taken below gray 128 here, a stricter cut than the 200 that PrintedBoxes
            // uses.
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(qAbs(box.x() - expected.x()) <= 2 && qAbs(box.y() - expected.y()) <= 2 &&
                 qAbs(box.width() - expected.width()) <= 2 &&
                 qAbs(box.height() - expected.height()) <= 2,
             qPrintable(QStringLiteral("image at %1,%2 %3x%4")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));
}

void ViewerCommandsTest::cancelledPrintPrintsNothing() {
    showList({writeImage(QStringLiteral("a.png"), QSize(20, 10))}, 0);
    ScriptedPrintDialogs& dialogs = m_fakes->printDialogs;
    dialogs.confirm = false;
    dialogs.pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    const MyPrinter& printer = viewer().printer();
    // The declined dialog is still recorded once, but no job starts and no PDF file appears.
    viewer().PrintCurrent(2);
    QCOMPARE(dialogs.presets.size(), 1);
    QVERIFY(printer.jobs().isEmpty());
    QVERIFY(!QFileInfo::exists(dialogs.pdf));
    QAction* setup = menuItem(QStringLiteral("File"), QStringLiteral("Page Setup"));
    QVERIFY(setup);
    // Page Setup opens its own dialog, independent of the declined print.
    setup->trigger();
    QCOMPARE(dialogs.pageSetups, 1);
}

void ViewerCommandsTest::contextMenuSetsTheShownImageAsWallpaper() {
    const RecordingWallpaper& wallpaper = m_fakes->wallpaper;
    showList({writeImage(QStringLiteral("beach.png"), QSize(20, 10))}, 0);
    bool offered = false;
    // Queued before the press because the pop-up runs its own loop. The queued step only takes the
    // last item when it reads Set As Wallpaper and is enabled.
    QTimer::singleShot(0, [&offered] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        const QList<QAction*> items = menu->actions();
        // The sixth choice, last in the menu after four separators.
        QAction* last = items.constLast();
        offered = last->text() == QLatin1String("Set As Wallpaper") && last->isEnabled();
        menu->setActiveAction(last);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The control's mouse-down signal is emitted directly instead of sending a click to the
    // widget.
    Q_EMIT viewer().imgX().MouseDown(Qt::RightButton, Qt::NoModifier, 5, 5);
    QVERIFY(offered);
    QCOMPARE(wallpaper.applied(),
             QStringList{m_fakes->wallpaper.WindowsFolder() + QStringLiteral("beach.png")});
}

void ViewerCommandsTest::multiPageImagePrintsTheChosenRange_data() {
    // A TIFF of three pages: 2 x 1, 1 x 2 and 1 x 1 inches at 96 dots per inch. Expected boxes
    // are at 50 dots per inch on A4 (413 x 585) with margins of 19.7 dots, one per page of the
    // file written.
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("jobPages");
    QTest::addColumn<QList<QRectF>>("pageBoxes");
    // Centred at their own sizes: the 1 x 2 inch page is 50 x 100 dots at x 181.7 and y 242.3, and
    // the 1-inch square is 50 x 50.
    QTest::newRow("all pages, centred: one job of three pages")
        << "Centered" << int(QPrinter::AllPages) << 0 << 0 << QList<int>{3}
        << QList<QRectF>{QRectF(156.7, 267.3, 100, 50), QRectF(181.7, 242.3, 50, 100),
                         QRectF(181.7, 267.3, 50, 50)};
    // Into a file the range is one job: a job per page would leave only the last page.
    QTest::newRow("pages 2 to 3 into a file, fit: one job of both pages in order")
        << "Fit To Page" << int(QPrinter::PageRange) << 2 << 3 << QList<int>{2}
        << QList<QRectF>{QRectF(70.4, 19.7, 272.6, 545.2), QRectF(19.7, 105.5, 373.9, 373.9)};
    // Only the page on screen is printed, and it is expected centred at its own size even though
    // Top Left was chosen.
    QTest::newRow("selection from top left: the shown page, centred at its own size")
        << "Top Left" << int(QPrinter::Selection) << 0 << 0 << QList<int>{1}
        << QList<QRectF>{QRectF(156.7, 267.3, 100, 50)};
}

void ViewerCommandsTest::multiPageImagePrintsTheChosenRange() {
    QFETCH(QString, placement);
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, jobPages);
    QFETCH(QList<QRectF>, pageBoxes);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed");
    const QString tiff = m_dir->filePath(QStringLiteral("pages.tif"));
    QVERIFY(testimages::writeFile(
        tiff, testimages::tiff({QSize(192, 96), QSize(96, 192), QSize(96, 96)})));
    showList({tiff}, 0);
    // The document must hold all three TIFF pages before printing starts.
    QCOMPARE(viewer().imgX().document().Count(), 3);

    ScriptedPrintDialogs& dialogs = m_fakes->printDialogs;
    dialogs.pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    dialogs.range = QPrinter::PrintRange(range);
    dialogs.from = from;
    dialogs.to = to;
    const MyPrinter& printer = viewer().printer();
    QAction* print = menuItem(QStringLiteral("File"), QStringLiteral("Print"));
    QVERIFY(print && print->menu());
    bool chosen = false;
    for (QAction* item : print->menu()->actions()) {
        if (item->text() == placement) {
            item->trigger();
            chosen = true;
        }
    }
    QVERIFY(chosen);

    // The dialog is preset once with a range from 1 to the document's page count.
    QCOMPARE(dialogs.presets, (QList<QPair<int, int>>{{1, 3}}));
    QList<int> pages;
    for (const MyPrinter::JobRecord& job : printer.jobs()) {
        QCOMPARE(job.documentName, QStringLiteral("ZozezAzAvezi"));
        pages.append(job.pages);
    }
    QCOMPARE(pages, jobPages);
    const QList<QRect> boxes =
        PrintedBoxes(pdftoppm, dialogs.pdf, m_dir->filePath(QStringLiteral("page")));
    // The page counts are compared first, so the loop below only indexes boxes that exist on both
    // sides.
    QVERIFY2(boxes.size() == pageBoxes.size(), qPrintable(Describe(boxes)));
    for (qsizetype i = 0; i < boxes.size(); ++i)
        QVERIFY2(Near(boxes.at(i), pageBoxes.at(i)), qPrintable(Describe(boxes)));
}

void ViewerCommandsTest::printChoiceTellsAFileFromAPrinter() {
    ScriptedPrintDialogs dialogs;
    MyPrinter printer(dialogs);
    dialogs.pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    // With a PDF path set, the fake dialog confirms and the choice is file output.
    const MyPrinter::Choice toFile = printer.ShowPrintDialog(nullptr, 3);
    QVERIFY(toFile.confirmed);
    QCOMPARE(toFile.output, PrintOutput::File);
    // No file name: the printer prints, a job per page of a range.
    dialogs.pdf.clear();
    // With the path cleared, the same call reports device output instead.
    const MyPrinter::Choice toPrinter = printer.ShowPrintDialog(nullptr, 3);
    QVERIFY(toPrinter.confirmed);
    QCOMPARE(toPrinter.output, PrintOutput::Device);
}

QTEST_MAIN(ViewerCommandsTest)
#include "tst_viewer_commands.moc"
