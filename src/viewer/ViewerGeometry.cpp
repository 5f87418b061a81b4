/*
 * Converts between pixels and twips and derives the viewer's window, image area, zoom steps and
 * mouse mode from the viewerDesign constants. TwipsPerPixelOf supplies the scale that most of the
 * other functions take. PlanWindowForImage and PlaceOnScreen size and place the window for a new
 * image, and FitZoom, LayoutForWindow and ImageAreaPixels work from the resulting outer size. Each
 * function reads only its arguments and the constants.
 */
#include "viewer/ViewerGeometry.h"

#include <QScreen>
#include <algorithm>
#include <cmath>

namespace lorvane {

TwipsPerPixel TwipsPerPixelOf(const QScreen* screen) {
    TwipsPerPixel tpp;
    // At 96 DPI this gives 15 and at 120 DPI it gives 12. A null screen or a DPI that is not
    // positive keeps the default of 15 and avoids a division by zero.
    if (screen && screen->logicalDotsPerInchX() > 0 && screen->logicalDotsPerInchY() > 0) {
        tpp.x = 1440.0 / screen->logicalDotsPerInchX();
        tpp.y = 1440.0 / screen->logicalDotsPerInchY();
    }
    return tpp;
}

QSize ToTwips(QSize pixels, TwipsPerPixel tpp) {
    return QSize(static_cast<int>(std::lround(pixels.width() * tpp.x)),
                 static_cast<int>(std::lround(pixels.height() * tpp.y)));
}

QRect CreatedWindowRect(TwipsPerPixel tpp) {
    using namespace viewerDesign;
    // Each design value is truncated; at 15 twips per pixel the window is placed at 134,152 with a
    // client area of 514 by 512.
    return QRect(static_cast<int>(kCreatedLeft / tpp.x), static_cast<int>(kCreatedTop / tpp.y),
                 static_cast<int>(kCreatedClientWidth / tpp.x),
                 static_cast<int>(kCreatedClientHeight / tpp.y));
}

QRect PlaceOnScreen(QSize windowTwips, TwipsPerPixel tpp, QRect available) {
    // Example at 15: 12000 by 9000 twips is 800 by 600 pixels, which on a 1920 by 1040 area at the
    // origin goes to 560,220. A larger window is clipped to the area and so sits at its top left.
    const QSize outer = QSize(static_cast<int>(windowTwips.width() / tpp.x),
                              static_cast<int>(windowTwips.height() / tpp.y))
                            .boundedTo(available.size());
    return QRect(QPoint(available.left() + (available.width() - outer.width()) / 2,
                        available.top() + (available.height() - outer.height()) / 2),
                 outer);
}

using namespace viewerDesign;

namespace {
int toTwipsX(int pixels, TwipsPerPixel tpp) {
    return static_cast<int>(std::lround(pixels * tpp.x));
}
int toTwipsY(int pixels, TwipsPerPixel tpp) {
    return static_cast<int>(std::lround(pixels * tpp.y));
}
}  // namespace

ImageWindowPlan PlanWindowForImage(QSize imagePixels, TwipsPerPixel tpp, int toolbarHeight,
                                   WindowShowState state, QSize screenTwips) {
    ImageWindowPlan plan;
    // Example at 15: an 80 by 60 image is low, so the area becomes 7590 by 4000 and the window
    // 7590 by 4600. An 800 by 600 image gives an area of 12000 by 9200 and a window height of
    // toolbar + 9000 + 1400.
    const bool lowImage = imagePixels.height() < kLowImagePixels;
    int areaWidth = toTwipsX(imagePixels.width(), tpp);
    int areaHeight = toTwipsY(imagePixels.height(), tpp) + kImageAreaExtraHeight;
    if (areaWidth < kMinImageAreaWidth)
        areaWidth = kWideImageAreaWidth;
    if (lowImage)
        areaHeight = kLowImageAreaHeight;
    plan.imageArea = QSize(areaWidth, areaHeight);

    // A minimised or maximised window keeps its size: only imageArea is set, and resizeWindow
    // stays false.
    if (state != WindowShowState::Normal)
        return plan;
    plan.resizeWindow = true;
    const int windowHeight =
        lowImage ? areaHeight + kLowWindowExtraHeight
                 : toolbarHeight + toTwipsY(imagePixels.height(), tpp) + kWindowExtraHeight;
    plan.windowSize = QSize(areaWidth, windowHeight);
    plan.topLeft =
        QPoint((screenTwips.width() - areaWidth) / 2, (screenTwips.height() - windowHeight) / 2);
    return plan;
}

double FitZoom(QSize imagePixels, TwipsPerPixel tpp, QSize windowOuterTwips, QSize imageAreaPixels,
               double currentZoom) {
    // Example: a 4000 by 3000 image at 15 is 60000 by 45000 twips; with an area of 1600 by 800
    // pixels the zoom becomes min(0.4, 0.267), about 0.267.
    const double widthTwips = imagePixels.width() * tpp.x;
    const double heightTwips = imagePixels.height() * tpp.y;
    if (!(widthTwips > windowOuterTwips.width() && heightTwips > windowOuterTwips.height()))
        return currentZoom;
    if (imageAreaPixels.isEmpty())
        return currentZoom;
    // Dividing by the width alone fitted only screens of the image's own shape: a 4:3 photo on
    // a 16:9 screen came out taller than the screen.
    return std::min(double(imageAreaPixels.width()) / imagePixels.width(),
                    double(imageAreaPixels.height()) / imagePixels.height());
}

double ZoomInStep(double zoom) {
    // Example: 16.0 is exactly 1600, not above the limit, so it steps to 20.0; from 20.0 the zoom
    // stays where it is.
    return zoom * 100 > 1600 ? zoom : zoom * 1.25;
}

double ZoomOutStep(double zoom) {
    return zoom * 100 < 0.5 ? zoom : zoom * 0.75;
}

int MouseToolFor(double zoom, QSize imagePixels, TwipsPerPixel tpp, QSize windowOuterTwips) {
    const auto zoomedWidth = static_cast<float>(zoom * imagePixels.width() * tpp.x);
    const auto zoomedHeight = static_cast<float>(zoom * imagePixels.height() * tpp.y);
    const bool fits = zoomedWidth <= static_cast<float>(windowOuterTwips.width()) &&
                      zoomedHeight <= static_cast<float>(windowOuterTwips.height());
    return fits ? 3 : 2;
}

ViewerLayout LayoutForWindow(QSize windowOuterTwips, int toolbarHeight) {
    ViewerLayout layout;
    layout.imageAreaWidth = windowOuterTwips.width();
    // Example: an outer height of 10895 with a 495 bar leaves 10895 - 495 - 600 = 9800 twips for
    // the image area.
    layout.imageAreaHeight = windowOuterTwips.height() - toolbarHeight - kLayoutReservedHeight;
    layout.toolbarWidth = windowOuterTwips.width();
    return layout;
}

QSize ImageAreaPixels(QSize windowOuterTwips, QSize clientPixels, int toolbarHeight,
                      TwipsPerPixel tpp) {
    const ViewerLayout layout = LayoutForWindow(windowOuterTwips, toolbarHeight);
    // At 15 the fixed top is 38 pixels. The height is what the client leaves below it, never
    // negative, and the width is never more than the client's.
    const int top = static_cast<int>(kImageAreaTop / tpp.y);
    const int width =
        std::min(static_cast<int>(layout.imageAreaWidth / tpp.x), clientPixels.width());
    const int height = std::max(
        0, std::min(static_cast<int>(layout.imageAreaHeight / tpp.y), clientPixels.height() - top));
    return QSize(std::max(0, width), height);
}

}  // namespace lorvane
