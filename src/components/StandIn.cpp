/*
 * Decides whether a large JPEG should first be shown from a reduced decode. It works out the size
 * as shown, turned upright, and tries an eighth, then a quarter, against the picture fitted to the
 * display. The path overload reads only the file's header.
 */
#include "components/StandIn.h"

#include "components/ImageCodecs.h"

namespace lorvane {

namespace {

QSize reducedBy(QSize size, int k) {
    // Rounds up, so a 4001-pixel side reduced by 8 gives 501.
    return QSize((size.width() + k - 1) / k, (size.height() + k - 1) / k);
}

bool covers(QSize size, QSize area) {
    return size.width() >= area.width() && size.height() >= area.height();
}

}  // namespace

StandInPlan PlanStandIn(const ImageHeader& header, QSize display) {
    if (header.format != ImageFormat::Jpeg || header.size.isEmpty() || display.isEmpty()) {
        return {};
    }
    // Every orientation with the quarter-turn flag swaps width and height.
    const QSize shown = (header.transformation & QImageIOHandler::TransformationRotate90)
                            ? header.size.transposed()
                            : header.size;
    if (shown.width() <= display.width() && shown.height() <= display.height()) {
        return {};
    }
    const QSize fitted = shown.scaled(display, Qt::KeepAspectRatio);
    for (int k : {8, 4}) {
        if (covers(reducedBy(shown, k), fitted)) {
            return {shown, reducedBy(shown, k)};
        }
    }
    const QSize quarter = reducedBy(shown, 4);
    // A quarter at least two thirds of the fitted size passes. For 6000 x 4000 on 1920 x 1080 the
    // fitted size is 1620 x 1080 and the quarter is 1500 x 1000, whose three times (4500 x 3000)
    // covers twice fitted (3240 x 2160).
    if (covers(quarter * 3, fitted * 2)) {
        return {shown, quarter};
    }
    return {};
}

StandInPlan PlanStandIn(const QString& path, QSize display) {
    // An empty display returns before the file is opened.
    if (display.isEmpty()) {
        return {};
    }
    return PlanStandIn(ReadImageHeader(path), display);
}

}  // namespace lorvane
