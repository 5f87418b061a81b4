#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include "components/DecodedImage.h"
#include "components/ImageFormat.h"
#include "components/ImageHeader.h"

namespace lorvane {

// The one codec layer: the file's type is sniffed from its first bytes (never taken from its
// name, except for the types without a signature), its handler (components/formats) decodes it,
// risky ones in the sandboxed helper, and the result is turned upright and reduced in one place.

// Decodes all frames/pages. Thread-safe. maxSize, when valid, asks for a reduced decode of the
// first frame only (fast path for thumbnails and the first paint), never smaller than maxSize.
// Only regular files are read: a FIFO or a device is refused without being opened for reading.
DecodedImage DecodeImageFile(const QString& path, QSize maxSize = {});

// The same for bytes already open (random access, read from its start); suffix stands in for
// the file name's extension.
DecodedImage DecodeImageDevice(QIODevice& device, const QString& suffix, QSize maxSize = {});
DecodedImage DecodeImageData(const QByteArray& data, const QString& suffix, QSize maxSize = {});

// The size the file's first image will be shown at (turned upright), from its header alone,
// read by the reader that will decode it; invalid when the header does not tell (metafiles) or
// the file cannot be read. The same rules as DecodeImageFile for what is opened. Thread-safe.
QSize ReadShownSize(const QString& path);

// What the file's first bytes say about it (type, declared size, orientation), as our own
// handlers read them; an empty header (Unknown) for what they do not recognise and for a file
// that cannot be read. The same rules as DecodeImageFile for what is opened. Thread-safe.
ImageHeader ReadImageHeader(const QString& path);

// A smooth scale that keeps the colours of palette and 1-bit images: Qt's own smooth scale
// turns a 1-bit image black, so those are scaled as 32-bit colour.
QImage SmoothlyScaled(const QImage& image, QSize size);

}  // namespace lorvane
