#pragma once

#include <QByteArray>

namespace lorvane {

// The colour profile of the display the program draws on, as the desktop publishes it. Asked
// once, at start, before the first picture is decoded; any thread.
class DisplayProfile {
public:
    virtual ~DisplayProfile() = default;

    // The ICC profile's bytes; empty when the desktop publishes none (the display is then taken
    // as sRGB). The bytes are not checked: a profile that cannot be used is the caller's to
    // ignore.
    virtual QByteArray Profile() = 0;
};

}  // namespace lorvane
