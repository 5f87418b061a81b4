#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace lorvane {

// What a JPEG file's head tells about its picture and the preview a camera stored beside it.
struct JpegHead {
    bool isJpeg = false;  // starts with a JPEG marker
    QSize frameSize;      // the picture as stored (before orientation); invalid if not in the head
    int orientation = 1;  // EXIF orientation, 1 to 8; 1 when absent or out of range
    QByteArray preview;   // the EXIF thumbnail (a JPEG of its own); empty when there is none
};

// Reads the markers at the start of a JPEG file, up to the first frame header: the EXIF data
// (APP1 "Exif") for its orientation and its thumbnail (IFD1's JPEGInterchangeFormat), and the
// frame header for the picture's size. `head` is untrusted: every length and offset is checked
// against the bytes given, IFD chains are not followed past the thumbnail's, and anything that
// does not fit is taken as absent. Reading the first 256 KiB of a file finds both in files from
// cameras and phones.
JpegHead ReadJpegHead(QByteArrayView head);

// How many bytes of a file ReadJpegHead wants.
inline constexpr qsizetype kJpegHeadBytes = 256 * 1024;

// The picture turned as an EXIF orientation (1 to 8) says.
QImage Oriented(const QImage& picture, int orientation);

// The thumbnail cell made from the file's EXIF preview, or a null image when the preview will not
// do: it must be at least as large as the cell's picture (after the orientation is applied to
// both), and its proportions must be the picture's to within one of its pixels, so that a
// letterboxed preview, or a stale one of a photo cropped since, is not used.
QImage CellFromExifPreview(const JpegHead& head);

}  // namespace lorvane
