#pragma once

#include <QByteArray>

#include "platform/DisplayProfile.h"

namespace lorvane {

// The _ICC_PROFILE property of the X root window, where colour managers (colord, the GNOME and
// KDE settings daemons, dispwin) put the first screen's profile, per the "ICC Profiles in X"
// convention. Read over a connection of its own, so it works before the application object
// exists. Empty without an X display (a Wayland session without Xwayland), without the
// property, or for a property of the wrong shape or beyond 16 MiB.
class X11DisplayProfile : public DisplayProfile {
public:
    // displayName: an X display such as ":1"; empty for $DISPLAY.
    explicit X11DisplayProfile(QByteArray displayName = {});

    QByteArray Profile() override;

private:
    QByteArray m_displayName;
};

}  // namespace lorvane
