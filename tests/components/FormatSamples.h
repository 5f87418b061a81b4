#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <Magick++.h>

// Files of the types no Qt writer makes, built byte by byte from a picture, so that the reader
// under test (a library) and the writer (this file) are independent of each other.
namespace formatsamples {

enum class PsdMode { Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4 };

// A Photoshop file holding only the flattened composite. Indexed takes the picture's first 256
// colours; depth 8 or 16; rle selects PackBits rows instead of raw ones; a transparentIndex of
// 0 or more names that palette entry transparent (image resource 1047).
QByteArray psd(const QImage& picture, PsdMode mode, int depth, bool rle, int transparentIndex = -1);
// A PCX file: bits 1 (one plane, black and white), 4 (four planes, the EGA palette), 8 (one
// plane with a 256-colour palette at the end) or 24 (three planes); `version` is the header's
// (0, 2, 3, 4 or 5: all the same layout).
QByteArray pcx(const QImage& picture, int bits, int version = 5);
// What a picture looks like after being reduced to the colours a PCX or PSD of that kind holds.
QImage toPalette(const QImage& picture, int colours);
// An icon whose entries are PNG files, as Windows Vista and later write large icons.
QByteArray pngIcon(const QList<QImage>& entries);

// An enhanced metafile `size` pixels large (at 96 DPI) that fills its whole frame with `colour`
// through a clipping path around `clip`: only the clip shows the colour, the rest stays white.
QByteArray emfClipped(QSize size, QRect clip, QRgb colour);
// A placeable metafile 200 x 100 (96 DPI) with a red rectangle and `text` in the font `face`.
QByteArray wmfText(const QByteArray& face, const QByteArray& text);
// A Windows bitmap with a BITMAPV2 (52-byte) or V3 (56-byte) info header and colour masks:
// 16 bits (R5G6B5), or 32 bits (8 bits a channel, alpha in the V3 header's alpha mask).
QByteArray bmpWithMasks(const QImage& picture, int headerSize, int bits);
// What a picture looks like in 16-bit R5G6B5, each channel widened back to 8 bits.
QImage toRgb565(const QImage& picture);
// A tiled, uncompressed TIFF whose tiles each carry `extra` bytes more than their pixels need.
QByteArray tiffPaddedTiles(const QImage& picture, int tile, int extra);
// A GIF of the picture (of few colours) cut into tiles, one frame each with a palette of its
// own and no delay between them, the way "high colour" GIFs are made.
QByteArray gifTiles(const QImage& picture, QSize tile);
// A colour-mapped TGA: 8-bit indices into a map of 32-bit entries (alpha kept) built from the
// picture's colours; its fully transparent pixels point past the end of the map instead.
QByteArray tgaMapped(const QImage& picture);
// One entry of a bitmap icon: the picture, stored at `bits` (4, 8, 24 or 32); its fully
// transparent pixels are marked in the AND mask (and, at 32 bits, in the alpha channel too).
struct IconEntry {
    QImage picture;
    int bits = 32;
};
QByteArray bitmapIcon(const QList<IconEntry>& entries);

// A picture written by ImageMagick itself, for the variants only it makes here; false when the
// file could not be written.
bool writeWithMagick(const QString& path, const QImage& picture, const char* magick,
                     MagickCore::CompressionType compression, int depth,
                     MagickCore::ImageType type = MagickCore::TrueColorType);

// The largest difference of any channel (alpha included; the colour of pixels transparent in both
// not counted) of any pixel; images of different sizes differ by 256.
int maxDifference(const QImage& a, const QImage& b);

// The largest side Debian's ImageMagick policy (policy.xml) lets any of its tools or coders touch.
constexpr int kMagickPolicySide = 16000;

// Runs an outside program set up by setup.sh and returns its output; its absence is a failure,
// not a skip, so that a machine without it cannot pass silently.
QString runTool(const QString& program, const QStringList& arguments, bool* ok);

}  // namespace formatsamples
