#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QList>
#include <QString>

#include "components/ImageFormat.h"

namespace lorvane {

// Every image of one file, decoded through the one codec layer (Qt's image I/O plus our handlers).
struct DecodedImage {
    QList<QImage> frames;
    ImageFormat format = ImageFormat::Unknown;
    int bitsPerPixel = 0;  // the file's depth, not the in-memory one
    QString reason;        // empty on success
    // Frame 0 reduced to cover the screen, made ahead of time by the image loader so that the first
    // paint of a large image costs no full-image scale on the UI thread. Null when not made.
    QImage preview;
    // How a decoder found the frames stored (EXIF, TIFF or a container's orientation): the codec
    // layer turns them once, so what DecodeImageFile returns is always upright (None).
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    // The colour profile the frames' pixels are in (ICC bytes); empty for sRGB. A decoder leaves
    // here the profile the file embeds (none when it has none or the decoder does not collect
    // it); the codec layer converts the frames to the display's colours and leaves the display's
    // profile (empty for an sRGB display).
    QByteArray iccProfile;
    bool ok() const { return reason.isEmpty() && !frames.isEmpty(); }
};

}  // namespace lorvane
