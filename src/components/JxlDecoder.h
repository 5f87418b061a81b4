#pragma once

#include <QByteArray>
#include <QSize>

#include "components/DecodedImage.h"
#include "components/ImageHeader.h"

namespace lorvane {

// JPEG XL through libjxl: every frame of an animation (blended as shown), turned as the file's
// orientation says, deeper samples brought to 8 bits a channel by libjxl. A reduced decode
// (maxSize valid) takes the first frame only. The size is checked against the 32767-pixel side
// and maxBytes as soon as the header is read, before any pixel is decoded.
// The colour profile of the pixels (the file's own, or sRGB for a lossy picture whose colour
// space has no name) is left in `iccProfile`. Thread-safe; each call has its own decoder. The
// result's format is left for the caller.
DecodedImage DecodeJxl(const QByteArray& data, QSize maxSize, qint64 maxBytes);

// What a file's first bytes say, read without libjxl: Jxl for a bare codestream or the
// container, with the picture's size as stored and the quarter turn of its orientation when the
// codestream's start lies in `head`; Unknown otherwise. Pure function, thread-safe.
ImageHeader SniffJxl(const QByteArray& head);

}  // namespace lorvane
