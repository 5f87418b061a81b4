#pragma once

#include <QSize>
#include <QString>

#include "components/ImageHeader.h"

namespace lorvane {

// A photo larger than the display is first painted from a reduced decode made beside its full
// decode: a JPEG decodes at a quarter or an eighth of its size for a fraction of the work (the
// inverse transform, upsampling and colour conversion shrink with the picture), and the sharp
// picture replaces it when the full decode ends.
struct StandInPlan {
    QSize fullSize;    // the picture as shown (turned upright)
    QSize decodeSize;  // the reduced decode to ask DecodeImageFile for; empty: no stand-in
    bool ok() const { return !decodeSize.isEmpty(); }
};

// The smallest of the eighth and the quarter that covers the picture fitted to the display, or
// else the quarter when it falls short of the fitted size by no more than a third (it is shown
// enlarged for a moment). None for a picture that is not a JPEG, that the display shows whole
// (no double work for it), or that even a quarter would show blurred, since its full decode is
// then short anyway.
StandInPlan PlanStandIn(const ImageHeader& header, QSize display);

// The same from the file's header. Thread-safe.
StandInPlan PlanStandIn(const QString& path, QSize display);

}  // namespace lorvane
