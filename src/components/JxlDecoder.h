#pragma once

#include <QByteArray>
#include <QSize>

#include "components/ImageCodecs.h"

namespace lorvane {

// JPEG XL through libjxl: every frame of an animation (blended as shown), turned as the file's
// orientation says, deeper samples brought to 8 bits a channel by libjxl. A reduced decode
// (maxSize valid) takes the first frame only. The size is checked against the 32767-pixel side
// and maxBytes as soon as the header is read, before any pixel is decoded.
// Thread-safe; each call has its own decoder. The result's format is left for the caller.
DecodedImage DecodeJxl(const QByteArray& data, QSize maxSize, qint64 maxBytes);

}  // namespace lorvane
