/*
 * Exercises the viewer's layout, zoom, wheel, parsing and status-text functions with Qt Test,
 * without showing a window. Most behaviours come as a pair of slots: a _data slot builds a table
 * of rows, and a matching slot QFETCHes one row and compares the result, with Qt Test running the
 * pair once per row. Sizes are mostly in twips, at the default 15 twips per pixel, so 800 pixels
 * are 12000 twips. Two tests create real files in a temporary folder. The status tests pass in a
 * size lookup instead of reading the file system themselves.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/FileNames.h"
#include "viewer/StatusBarText.h"
#include "viewer/ViewerGeometry.h"
#include "viewer/ViewerLogic.h"

using namespace lorvane;

// Registers WheelCommand with the meta-type system so it can be a column type in the wheel test's
// data table.
Q_DECLARE_METATYPE(lorvane::WheelCommand)

class ViewerLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowIsPlannedAroundTheImage_data();
    void windowIsPlannedAroundTheImage();
    void minimisedOrMaximisedWindowIsNotResized();
    void aSizedWindowIsKeptOnTheScreenAndCentred_data();
    void aSizedWindowIsKeptOnTheScreenAndCentred();
    void largeImageIsFittedOnlyWhenBothSidesOverflow_data();
    void largeImageIsFittedOnlyWhenBothSidesOverflow();
    void fitKeepsTheZoomWhileTheAreaIsEmpty();
    void imageAreaStaysInsideTheClientArea_data();
    void imageAreaStaysInsideTheClientArea();
    void zoomStepsStopPastTheirLimits_data();
    void zoomStepsStopPastTheirLimits();
    void zoomInThenOutIsNotTheStartingZoom();
    void mouseToolFollowsWhetherTheImageFits_data();
    void mouseToolFollowsWhetherTheImageFits();
    void layoutSubtractsTheBarInBothModes();
    void wheelScrollsALargeImageAndCtrlZooms_data();
    void wheelScrollsALargeImageAndCtrlZooms();
    void partsOfANotchAddUp();
    void slideShowDelayIsParsed_data();
    void slideShowDelayIsParsed();
    void titleNamesFileAndVersion();
    void helpAndUpdateAreFoundBesideTheProgram_data();
    void helpAndUpdateAreFoundBesideTheProgram();
    void fileSizeTexts_data();
    void fileSizeTexts();
    void zoomPercentTexts_data();
    void zoomPercentTexts();
    void statusPanelsForDecodedAndPictureLoaderFiles_data();
    void statusPanelsForDecodedAndPictureLoaderFiles();
    void statusRefreshStopsAtAVanishedFile();
};

void ViewerLogicTest::windowIsPlannedAroundTheImage_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("window");
    const int bar = viewerDesign::kToolbarHeight;
    // Below 100 pixels high, the image gets a fixed area of 7590 by 4000 twips and a window 4600
    // twips high, whatever its own size.
    QTest::newRow("low narrow image gets the wide, low window")
        << QSize(300, 50) << QSize(7590, 4000) << QSize(7590, 4600);
    // 800 by 600 pixels is 12000 by 9000 twips. The area adds 200 to the height (9200), and the
    // window adds the bar plus 1400, giving the bar plus 10400.
    QTest::newRow("800x600") << QSize(800, 600) << QSize(12000, 9200) << QSize(12000, bar + 10400);
    // 200 pixels is 3000 twips, narrower than 6000, so the width becomes 7590. The height still
    // follows the image: 6000 plus 200 for the area.
    QTest::newRow("narrow but tall")
        << QSize(200, 400) << QSize(7590, 6200) << QSize(7590, bar + 6000 + 1400);
    // 100 pixels is exactly the bound, so this row takes the normal rule: 1500 twips high, with an
    // area of 1700.
    QTest::newRow("exactly 100 pixels high is not low")
        << QSize(500, 100) << QSize(7500, 1700) << QSize(7500, bar + 1500 + 1400);
    // 400 pixels is 6000 twips, and a width of exactly 6000 is kept rather than widened to 7590.
    QTest::newRow("exactly 6000 twips wide keeps its width")
        << QSize(400, 300) << QSize(6000, 4700) << QSize(6000, bar + 4500 + 1400);
}

void ViewerLogicTest::windowIsPlannedAroundTheImage() {
    QFETCH(QSize, image);
    QFETCH(QSize, area);
    QFETCH(QSize, window);
    // A 1920 by 1080 pixel screen in twips. Every planned window in the table is smaller than
    // this, so the expected top left is simply the centred position.
    const QSize screen(28800, 16200);
    const ImageWindowPlan plan = PlanWindowForImage(image, {}, viewerDesign::kToolbarHeight,
                                                    WindowShowState::Normal, screen);
    QCOMPARE(plan.imageArea, area);
    QVERIFY(plan.resizeWindow);
    QCOMPARE(plan.windowSize, window);
    // For the 800x600 row, x = (28800 − 12000) / 2 = 8400.
    QCOMPARE(plan.topLeft, QPoint((screen.width() - window.width()) / 2,
                                  (screen.height() - window.height()) / 2));
}

void ViewerLogicTest::minimisedOrMaximisedWindowIsNotResized() {
    // In either state the plan leaves the window size alone, even for an image of 60000 by 45000
    // twips, which is wider than the screen.
    for (WindowShowState state : {WindowShowState::Minimized, WindowShowState::Maximized}) {
        const ImageWindowPlan plan =
            PlanWindowForImage(QSize(4000, 3000), {}, 495, state, QSize(28800, 16200));
        QVERIFY(!plan.resizeWindow);
    }
}

void ViewerLogicTest::aSizedWindowIsKeptOnTheScreenAndCentred_data() {
    QTest::addColumn<QSize>("windowTwips");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    // 12000 by 9000 twips is 800 by 600 pixels. Centred in 1920 by 1080, x = (1920 − 800) / 2 =
    // 560 and y = (1080 − 600) / 2 = 240.
    QTest::newRow("fits: centred")
        << QSize(12000, 9000) << QRect(0, 0, 1920, 1080) << QRect(560, 240, 800, 600);
    // Centring is done inside the available rectangle, not the whole screen: y = 30 + (1050 − 600)
    // / 2 = 255.
    QTest::newRow("a panel at the top: centred below it")
        << QSize(12000, 9000) << QRect(0, 30, 1920, 1050) << QRect(560, 255, 800, 600);
    // 4000 by 3000 pixels exceeds both sides, so the result is the available rectangle itself,
    // including its offset.
    QTest::newRow("larger than the screen: the screen's area")
        << QSize(60000, 45000) << QRect(0, 30, 1920, 1050) << QRect(0, 30, 1920, 1050);
    // Each side is clamped on its own: the height becomes the area's 1080 at y 0, while the 800
    // pixel width stays centred at 560.
    QTest::newRow("only too high: as high as the area")
        << QSize(12000, 45000) << QRect(0, 0, 1920, 1080) << QRect(560, 0, 800, 1080);
}

void ViewerLogicTest::aSizedWindowIsKeptOnTheScreenAndCentred() {
    QFETCH(QSize, windowTwips);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    // The rows rely on the default scale, which the next two checks pin at 15 twips per pixel.
    QCOMPARE(PlaceOnScreen(windowTwips, TwipsPerPixel{}, available), placed);
    QCOMPARE(TwipsPerPixelOf(nullptr).x, 15.0);
    QCOMPARE(ToTwips(QSize(800, 600), TwipsPerPixel{}), QSize(12000, 9000));
}

void ViewerLogicTest::largeImageIsFittedOnlyWhenBothSidesOverflow_data() {
    // Window and area as the layout gives them in full screen at 96 DPI: the area is the screen
    // less the bar and the strips above and below it.
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("screen");  // pixels
    QTest::addColumn<double>("expected");
    // At full screen the area is (16200 − 495 − 600) / 15 = 1007 pixels high, which is where the
    // 1007 numerators come from.
    const QSize wide(1920, 1080);
    const QSize square(1280, 1024);
    // The width ratio is 1920/4000 = 0.48 and the height ratio is 1007/3000 ≈ 0.336. The smaller
    // ratio wins, so the image fits by height.
    QTest::newRow("4:3 photo on a 16:9 screen: fit by height")
        << QSize(4000, 3000) << wide << 1007.0 / 3000;
    QTest::newRow("3:2 photo on a 16:9 screen: fit by height")
        << QSize(6000, 4000) << wide << 1007.0 / 4000;
    // 1920/8000 = 0.24 is smaller than 1007/2000 ≈ 0.50, so the width decides.
    QTest::newRow("panorama on a 16:9 screen: fit by width")
        << QSize(8000, 2000) << wide << 1920.0 / 8000;
    QTest::newRow("portrait photo: fit by height") << QSize(3000, 4000) << wide << 1007.0 / 4000;
    // On 1280 by 1024 the area is (15360 − 1095) / 15 = 951 high, and 1280/4000 = 0.32 is smaller
    // than 951/2000 ≈ 0.48.
    QTest::newRow("2:1 photo on a 5:4 screen: fit by width")
        << QSize(4000, 2000) << square << 1280.0 / 4000;
    // 4000 pixels is wider than the screen but 100 is not taller than it, so the zoom passed in,
    // 0.7, comes back unchanged.
    QTest::newRow("only the width overflows keeps the zoom") << QSize(4000, 100) << wide << 0.7;
    QTest::newRow("only the height overflows keeps the zoom") << QSize(100, 4000) << wide << 0.7;
    // 1050 pixels is taller than the 1007 pixel area but not the 1080 pixel window, and 1900 is
    // narrower than 1920, so no fit is made.
    QTest::newRow("larger than the area but not the window keeps the zoom")
        << QSize(1900, 1050) << wide << 0.7;
    QTest::newRow("fits") << QSize(800, 600) << wide << 0.7;
}

void ViewerLogicTest::largeImageIsFittedOnlyWhenBothSidesOverflow() {
    QFETCH(QSize, image);
    QFETCH(QSize, screen);
    QFETCH(double, expected);
    const TwipsPerPixel tpp;
    const QSize outerTwips(screen.width() * 15, screen.height() * 15);
    // The area is computed the same way the layout test checks it, so each expected ratio matches
    // the area actually used.
    const QSize area = ImageAreaPixels(outerTwips, screen, viewerDesign::kToolbarHeight, tpp);
    const double zoom = FitZoom(image, tpp, outerTwips, area, 0.7);
    QCOMPARE(zoom, expected);
    // Fitted, the whole image lies inside the area and touches it on one side.
    if (zoom != 0.7) {
        // Rounds to whole pixels. For the 4:3 row, 4000 × 1007/3000 rounds to 1343 and 3000 ×
        // 1007/3000 gives 1007, exactly the area height.
        const QSize shown(int(std::lround(image.width() * zoom)),
                          int(std::lround(image.height() * zoom)));
        QVERIFY(shown.width() <= area.width() && shown.height() <= area.height());
        QVERIFY(shown.width() == area.width() || shown.height() == area.height());
    }
}

void ViewerLogicTest::fitKeepsTheZoomWhileTheAreaIsEmpty() {
    // The image is far larger than the 6000 by 1000 twip window, but a zero-high area gives
    // nothing to fit to, so the given zoom of 1.0 is returned.
    QCOMPARE(FitZoom(QSize(4000, 3000), {}, QSize(6000, 1000), QSize(400, 0), 1.0), 1.0);
}

void ViewerLogicTest::imageAreaStaysInsideTheClientArea_data() {
    QTest::addColumn<QSize>("outer");   // twips
    QTest::addColumn<QSize>("client");  // pixels
    QTest::addColumn<QSize>("area");    // pixels
    QTest::newRow("full screen: the layout's height")
        << QSize(28800, 16200) << QSize(1920, 1080) << QSize(1920, (16200 - 495 - 600) / 15);
    QTest::newRow("window: the status bar's top is the limit")
        << QSize(9000, 10000) << QSize(596, 560) << QSize(596, 560 - 38);
    // Both 900 − 495 − 600 and 20 − 38 are negative. The height is held at 0 instead of going
    // below it, while the width stays the client's 600.
    QTest::newRow("too low for any area") << QSize(9000, 900) << QSize(600, 20) << QSize(600, 0);
}

void ViewerLogicTest::imageAreaStaysInsideTheClientArea() {
    QFETCH(QSize, outer);
    QFETCH(QSize, client);
    QFETCH(QSize, area);
    QCOMPARE(ImageAreaPixels(outer, client, viewerDesign::kToolbarHeight, {}), area);
}

void ViewerLogicTest::zoomStepsStopPastTheirLimits_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    // One step in multiplies the zoom by 1.25, and one step out multiplies it by 0.75.
    QTest::newRow("100 %") << 1.0 << 1.25 << 0.75;
    QTest::newRow("1600 % still steps in") << 16.0 << 20.0 << 12.0;
    // Zooming in is allowed only while the zoom is at most 16 (1600 %). Above that, ZoomInStep
    // returns the zoom unchanged, though zooming out still works.
    QTest::newRow("1650 % does not") << 16.5 << 16.5 << 12.375;
    // The lower bound mirrors the upper one: at 0.005 a step out still happens, below it the zoom
    // is returned as is.
    QTest::newRow("0.5 % still steps out") << 0.005 << 0.00625 << 0.00375;
    // 0.0049 × 1.25 = 0.006125, so zooming in still works below the floor.
    QTest::newRow("below 0.5 % does not") << 0.0049 << 0.006125 << 0.0049;
}

void ViewerLogicTest::zoomStepsStopPastTheirLimits() {
    QFETCH(double, zoom);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(ZoomInStep(zoom), in);
    QCOMPARE(ZoomOutStep(zoom), out);
}

void ViewerLogicTest::zoomInThenOutIsNotTheStartingZoom() {
    // The two factors are not inverses: 1.25 × 0.75 = 0.9375.
    QCOMPARE(ZoomOutStep(ZoomInStep(1.0)), 0.9375);
    double zoom = 1.0;
    // 1.25^12 ≈ 14.55 is still within 16, so one more step lands on 1.25^13 ≈ 18.19. Every later
    // step is refused, so 100 calls stop after 13.
    for (int i = 0; i < 100; ++i)
        zoom = ZoomInStep(zoom);
    // A fuzzy compare is used because repeated multiplication can differ from pow in the last
    // bits.
    QVERIFY(qFuzzyCompare(zoom, std::pow(1.25, 13)));
}

void ViewerLogicTest::mouseToolFollowsWhetherTheImageFits_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("mode");
    // Rows where the scaled image fits the 12000 by 10000 twip window expect 3, and the others
    // expect 2.
    QTest::newRow("800x600 at 100 % fits") << 1.0 << QSize(800, 600) << 3;
    // 800 × 1.25 × 15 = 15000 twips, more than the 12000 twip width.
    QTest::newRow("one step in is 15000 twips wide") << 1.25 << QSize(800, 600) << 2;
    // 800 × 15 = 12000 equals the window width, so equality counts as fitting.
    QTest::newRow("exactly as wide as the window fits") << 1.0 << QSize(800, 100) << 3;
    // 700 × 15 = 10500 twips, taller than the 10000 twip window.
    QTest::newRow("too high") << 1.0 << QSize(100, 700) << 2;
    // 800 × 15 = 12000 twips high exceeds 10000, even though the width fits.
    QTest::newRow("turned 600x800 is too high") << 1.0 << QSize(600, 800) << 2;
}

void ViewerLogicTest::mouseToolFollowsWhetherTheImageFits() {
    QFETCH(double, zoom);
    QFETCH(QSize, image);
    QFETCH(int, mode);
    QCOMPARE(MouseToolFor(zoom, image, {}, QSize(12000, 10000)), mode);
}

void ViewerLogicTest::layoutSubtractsTheBarInBothModes() {
    // 10000 − 495 − 600 = 8905: the height loses the bar and a further 600, while both widths keep
    // the window's full 9000.
    const ViewerLayout layout = LayoutForWindow(QSize(9000, 10000), 495);
    QCOMPARE(layout.imageAreaHeight, 8905);
    QCOMPARE(layout.imageAreaWidth, 9000);
    QCOMPARE(layout.toolbarWidth, 9000);
}

void ViewerLogicTest::wheelScrollsALargeImageAndCtrlZooms_data() {
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("large");  // the image is larger than the window
    QTest::addColumn<WheelCommand>("command");
    // The scroll is half the delta with its sign reversed: 120 gives −60, and −240 gives 120.
    QTest::newRow("away from the user shows what is above")
        << QPoint(0, 120) << false << false << true << WheelCommand{0, -60, 0};
    QTest::newRow("towards the user shows what is below")
        << QPoint(0, -240) << false << false << true << WheelCommand{0, 120, 0};
    // With shift, the vertical delta goes to scrollX with the same halving and sign.
    QTest::newRow("shift turns it sideways")
        << QPoint(0, -120) << false << true << true << WheelCommand{60, 0, 0};
    QTest::newRow("a sideways wheel scrolls sideways")
        << QPoint(120, 0) << false << false << true << WheelCommand{-60, 0, 0};
    // Without ctrl, an image that fits yields an all-zero command.
    QTest::newRow("an image that fits does not scroll")
        << QPoint(0, -120) << false << false << false << WheelCommand{};
    // With ctrl, each 120 of delta is one zoom step, and a positive delta zooms in, so 240 gives
    // 2.
    QTest::newRow("ctrl away zooms in a step per notch")
        << QPoint(0, 240) << true << false << false << WheelCommand{0, 0, 2};
    // Ctrl takes precedence over the large flag and, in the next row, over shift.
    QTest::newRow("ctrl towards zooms out, large image too")
        << QPoint(0, -120) << true << false << true << WheelCommand{0, 0, -1};
    QTest::newRow("ctrl with shift still zooms")
        << QPoint(0, 120) << true << true << true << WheelCommand{0, 0, 1};
}

void ViewerLogicTest::wheelScrollsALargeImageAndCtrlZooms() {
    QFETCH(QPoint, delta);
    QFETCH(bool, control);
    QFETCH(bool, shift);
    QFETCH(bool, large);
    QFETCH(WheelCommand, command);
    // Each row gets a fresh mapper, because a mapper keeps partial notches between calls, as the
    // next test shows.
    WheelMapper wheel;
    const WheelCommand got = wheel.map(delta, control, shift, large);
    QCOMPARE(got.scrollX, command.scrollX);
    QCOMPARE(got.scrollY, command.scrollY);
    QCOMPARE(got.zoomSteps, command.zoomSteps);
}

void ViewerLogicTest::partsOfANotchAddUp() {
    // A touchpad's small steps: four of 30 make one notch, and one zoom step.
    WheelMapper wheel;
    int steps = 0;
    for (int i = 0; i < 4; ++i)
        steps += wheel.map(QPoint(0, 30), true, false, false).zoomSteps;
    QCOMPARE(steps, 1);
    // A leftover does not swallow the first notch the other way.
    QCOMPARE(wheel.map(QPoint(0, 90), true, false, false).zoomSteps, 0);
    // The opposite notch gives −1 at once. Had the 90 been added to it, the sum of −30 would give
    // no step.
    QCOMPARE(wheel.map(QPoint(0, -120), true, false, false).zoomSteps, -1);
    int scrolled = 0;
    for (int i = 0; i < 8; ++i)
        scrolled += wheel.map(QPoint(0, -15), false, false, true).scrollY;
    QCOMPARE(scrolled, 60);
}

void ViewerLogicTest::slideShowDelayIsParsed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // -1: refused
    QTest::newRow("plain") << "1500" << 1500;
    // Fractions round half to even: 1500.5 gives 1500, 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("half rounds to even down") << "1500.5" << 1500;
    QTest::newRow("2.5 to 2") << "2.5" << 2;
    QTest::newRow("3.5 to 4") << "3.5" << 4;
    QTest::newRow("exponent") << "1e3" << 1000;
    QTest::newRow("blanks around") << " 250 " << 250;
    QTest::newRow("zero is accepted") << "0" << 0;
    // The accepted range is 0 through 32767.
    QTest::newRow("highest") << "32767" << 32767;
    QTest::newRow("above the 16-bit range") << "32768" << -1;
    QTest::newRow("negative") << "-5" << -1;
    QTest::newRow("empty (Cancel)") << "" << -1;
    QTest::newRow("words") << "fast" << -1;
    QTest::newRow("number with text") << "12ms" << -1;
}

void ViewerLogicTest::slideShowDelayIsParsed() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    // A refused text yields an empty optional, which value_or turns into −1.
    QCOMPARE(ParseSlideShowDelay(text).value_or(-1), expected);
}

void ViewerLogicTest::helpAndUpdateAreFoundBesideTheProgram_data() {
    QTest::addColumn<bool>("chm");
    QTest::addColumn<int>("update");  // 0 none, 1 a file that cannot run, 2 a program
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("started");
    // Without a compiled help file the HTML page's path is returned, even though this test never
    // creates that page.
    QTest::newRow("the shipped page, no update") << false << 0 << "lorvane.html" << false;
    QTest::newRow("compiled help where installed") << true << 2 << "lorvane.chm" << true;
    // Update mode 1 creates the file without an execute bit, so it is not returned.
    QTest::newRow("an update that cannot run is not started")
        << false << 1 << "lorvane.html" << false;
}

void ViewerLogicTest::helpAndUpdateAreFoundBesideTheProgram() {
    QFETCH(bool, chm);
    QFETCH(int, update);
    QFETCH(QString, help);
    QFETCH(bool, started);
    QTemporaryDir program;
    const QDir folder(program.path());
    if (chm)
        QVERIFY(QFile(folder.filePath(QStringLiteral("lorvane.chm"))).open(QIODevice::WriteOnly));
    if (update > 0) {
        QVERIFY(folder.mkpath(QStringLiteral("update")));
        QFile file(folder.filePath(QStringLiteral("update/update")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (update == 2)
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    QCOMPARE(HelpDocumentIn(program.path()), folder.filePath(help));
    // The result is the full path of update/update when it can run, and an empty string otherwise.
    QCOMPARE(UpdateProgramIn(program.path()),
             started ? folder.filePath(QStringLiteral("update/update")) : QString());
}

void ViewerLogicTest::titleNamesFileAndVersion() {
    // The version is 1.1, as the About box's "Version 1.1.0.0" says.
    QCOMPARE(ViewerTitle(QStringLiteral("/pictures/photo.jpg")),
             QStringLiteral("photo.jpg- Lorvane 1.1"));
    // A byte that is not UTF-8 shows as the replacement character, never as a lone surrogate.
    QCOMPARE(ViewerTitle(NameFromNative("/pictures/b\xff.jpg")),
             QStringLiteral("b\uFFFD.jpg- Lorvane 1.1"));
}

void ViewerLogicTest::fileSizeTexts_data() {
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0 Bytes";
    // Below 1024 the size is shown in whole bytes.
    QTest::newRow("1023") << 1023.0 << "1023 Bytes";
    // From 1024 bytes on, sizes are shown in KB with one decimal. A zero decimal is dropped but
    // its point is kept.
    QTest::newRow("1024") << 1024.0 << "1. KB";
    QTest::newRow("1536") << 1536.0 << "1.5 KB";
    QTest::newRow("2048") << 2048.0 << "2. KB";
    // 1048575 / 1024 ≈ 1023.999 rounds to 1024, yet stays in KB because the switch to MB comes
    // only at 1048576 bytes.
    QTest::newRow("1 MB less a byte") << 1048575.0 << "1024. KB";
    QTest::newRow("1048576") << 1048576.0 << "1. MB";
    QTest::newRow("2.25 MB rounds up") << 2.25 * 1048576 << "2.3 MB";
    // 6260000 / 1048576 ≈ 5.97 rounds to 6.0, which shows as "6.".
    QTest::newRow("5.97 MB") << 6260000.0 << "6. MB";
}

void ViewerLogicTest::fileSizeTexts() {
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatFileSize(bytes), text);
}

void ViewerLogicTest::zoomPercentTexts_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("100") << 1.0 << "100 %";
    // The percent is rounded to a whole number: 33.3 becomes 33.
    QTest::newRow("33") << 0.333 << "33 %";
    // 0.4 % rounds to 0, which shows as an empty number before " %".
    QTest::newRow("below half a percent") << 0.004 << " %";
    // 1.25^13 × 100 ≈ 1818.99 rounds to 1819, the highest zoom the steps can reach.
    QTest::newRow("1819") << std::pow(1.25, 13) << "1819 %";
}

void ViewerLogicTest::zoomPercentTexts() {
    QFETCH(double, zoom);
    QFETCH(QString, text);
    QCOMPARE(FormatZoomPercent(zoom), text);
}

void ViewerLogicTest::statusPanelsForDecodedAndPictureLoaderFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<QString>("panel4");
    // For a decoded file, panel 2 shows shortName and panel 4 shows width x height x bits followed
    // by the extension as written in the name.
    QTest::newRow("decoded jpg") << "photo.JPG"
                                 << "decoded-name"
                                 << "800x600x24b JPG";
    // For .ico and .dib, panel 2 shows the file's own name and panel 4 is empty.
    QTest::newRow("ico goes by the list entry") << "icon.ico"
                                                << "icon.ico"
                                                << "";
    QTest::newRow("dib goes by the list entry") << "pic.dib"
                                                << "pic.dib"
                                                << "";
    // A .cur file is handled like a decoded file, not like .ico.
    QTest::newRow("cur takes the decoded branch") << "arrow.cur"
                                                  << "decoded-name"
                                                  << "800x600x24b cur";
}

void ViewerLogicTest::statusPanelsForDecodedAndPictureLoaderFiles() {
    QFETCH(QString, name);
    QFETCH(QString, panel2);
    QFETCH(QString, panel4);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1536 bytes formats as "1.5 KB" in panel 3.
    file.write(QByteArray(1536, 'x'));
    file.close();

    StatusBarInput input;
    input.position = 3;
    input.count = 12;
    input.path = path;
    input.shortName = QStringLiteral("decoded-name");
    input.decodedFileName = path;
    input.width = 800;
    input.height = 600;
    input.bitsPerPixel = 24;
    input.zoom = 1.0;
    QStringList panels;
    // The size lookup is passed in and returns −1 for a missing file. With a known size the call
    // returns true.
    QVERIFY(FillStatusPanels(input, panels, [](const QString& p) -> qint64 {
        return QFileInfo::exists(p) ? QFileInfo(p).size() : -1;
    }));
    // Five panels: position of count, name, size, image details and zoom.
    QCOMPARE(panels, (QStringList{"3/12", panel2, "1.5 KB", panel4, "100 %"}));
}

void ViewerLogicTest::statusRefreshStopsAtAVanishedFile() {
    StatusBarInput input;
    input.position = 1;
    input.count = 2;
    input.path = QStringLiteral("/nowhere/gone.jpg");
    input.decodedFileName = input.path;
    input.shortName = QStringLiteral("gone.jpg");
    // Texts left over from an earlier image.
    QStringList panels{"old1", "old2", "old3", "old4", "old5"};
    // With a size of −1 the call returns false. Panels 1 and 2 are already updated by then, while
    // panels 3 to 5 keep their old texts.
    QVERIFY(!FillStatusPanels(input, panels, [](const QString&) -> qint64 { return -1; }));
    QCOMPARE(panels, (QStringList{"1/2", "gone.jpg", "old3", "old4", "old5"}));
}

// Runs the tests with a core application only, since none of them needs a GUI.
QTEST_GUILESS_MAIN(ViewerLogicTest)
#include "tst_viewer_logic.moc"
