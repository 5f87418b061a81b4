#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <functional>

#include "components/formats/FormatHandler.h"

// Decoding and encoding through Qt's own readers and writers (its built-in ones and Debian's
// image-format plugins), for the handlers of the types Qt reads well.
namespace lorvane {

// Every frame or page (or the first, reduced, for a valid maxSize) read by Qt's reader of that
// name, but for the first `skip` ones, which are read (an animation composes each frame on the
// ones before) and left out. Qt applies each page's orientation itself.
DecodedImage DecodeWithQt(const DecodeRequest& request, const QByteArray& qtFormat,
                          ImageFormat format, int skip = 0);

// The image written by Qt's writer of that name; `setUp` sets the writer's options.
EncodedImage EncodeWithQt(const QImage& image, const QByteArray& qtFormat,
                          const std::function<void(QImageWriter&)>& setUp = {});

// The image laid over white, for formats without transparency; unchanged when opaque.
QImage OverWhite(const QImage& image);

}  // namespace lorvane
