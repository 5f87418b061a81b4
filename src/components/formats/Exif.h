#pragma once

#include <QByteArrayView>
#include <QImageIOHandler>

namespace lorvane {

// The orientation an EXIF block (an APP1 payload: "Exif\0\0" and a TIFF structure) gives its
// picture, as the turns that show it upright; None when absent or unreadable. Every offset is
// checked against the block, whatever the block says. Pure, thread-safe.
QImageIOHandler::Transformations ExifTransformation(QByteArrayView app1);

// The same for TIFF's own orientation tag (274) in a TIFF structure's first directory.
QImageIOHandler::Transformations TiffTransformation(QByteArrayView tiff);

// TIFF and EXIF orientation values (1 to 8) as turns; None for anything else.
QImageIOHandler::Transformations TransformationOfOrientation(int orientation);

}  // namespace lorvane
