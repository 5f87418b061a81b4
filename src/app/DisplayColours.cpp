/*
 * Points the shared colour converter's output at the display's profile.
 */
#include "app/DisplayColours.h"

#include "colour/ColourConverter.h"

namespace lorvane {

void UseDisplayColours(DisplayProfile& display) {
    ColourConverter::SetOutput(display.Profile());
}

}  // namespace lorvane
