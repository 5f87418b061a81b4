#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "components/DecodedImage.h"
#include "components/ImageFormat.h"

// Small pieces shared by the handlers and the codec layer.
namespace lorvane {

DecodedImage DecodeFailure(const QString& reason, ImageFormat format = ImageFormat::Unknown);
// "The image is too large to open (W x H pixels)".
QString TooLargeReason(QSize size);
// "The file is truncated or damaged", the words for any file a decoder gives up on.
QString DamagedReason();

// The smallest size of the same shape that still covers maxSize (never above the full size).
QSize CoveringSize(QSize full, QSize maxSize);
// An image reduced to cover maxSize, when it is at least twice as large; otherwise unchanged.
QImage ReducedToCover(const QImage& image, QSize maxSize);
bool IsPaletted(QImage::Format format);
// The folders fonts are installed in (system-wide and the user's own) that exist.
QStringList InstalledFontFolders();

// The depth a file most likely stored, judged from the decoded image's in-memory format, for
// types whose header does not tell.
int DepthOf(const QImage& image);

}  // namespace lorvane
