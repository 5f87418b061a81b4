#pragma once

#include "platform/DisplayProfile.h"

namespace lorvane {

// Decoded pictures are converted to the colours of the display they are shown on: the profile
// the desktop publishes, where it is a usable RGB profile, and sRGB otherwise. Called once at
// start, before the first decode (the early one included); asks the display once.
void UseDisplayColours(DisplayProfile& display);

}  // namespace lorvane
