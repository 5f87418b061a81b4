#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <Magick++.h>

// Files of the types no Qt writer makes, built byte by byte from a picture, so that the reader
// under test (a library) and the writer (this file) are independent of each other.
namespace formatsamples {

enum class PsdMode { Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4 };

// A Photoshop file holding only the flattened composite. Indexed takes the picture's first 256
// colours; depth 8 or 16; rle selects PackBits rows instead of raw ones.
QByteArray psd(const QImage& picture, PsdMode mode, int depth, bool rle);
// A PCX file: bits 1 (one plane, black and white), 4 (four planes, the EGA palette), 8 (one
// plane with a 256-colour palette at the end) or 24 (three planes).
QByteArray pcx(const QImage& picture, int bits);
// What a picture looks like after being reduced to the colours a PCX or PSD of that kind holds.
QImage toPalette(const QImage& picture, int colours);
// An icon whose entries are PNG files, as Windows Vista and later write large icons.
QByteArray pngIcon(const QList<QImage>& entries);

// A picture written by ImageMagick itself, for the variants only it makes here; false when the
// file could not be written.
bool writeWithMagick(const QString& path, const QImage& picture, const char* magick,
                     MagickCore::CompressionType compression, int depth,
                     MagickCore::ImageType type = MagickCore::TrueColorType);

// The largest difference of any channel of any pixel; images of different sizes differ by 256.
int maxDifference(const QImage& a, const QImage& b);

// The largest side Debian's ImageMagick policy (policy.xml) lets any of its tools or coders touch.
constexpr int kMagickPolicySide = 16000;

// Runs an outside program set up by setup.sh and returns its output; its absence is a failure,
// not a skip, so that a machine without it cannot pass silently.
QString runTool(const QString& program, const QStringList& arguments, bool* ok);

}  // namespace formatsamples
