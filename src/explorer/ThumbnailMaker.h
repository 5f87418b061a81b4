#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace lorvane {

class ThumbnailCache;

// Where a thumbnail's picture came from.
enum class ThumbnailOrigin {
    Decoded,          // the file's own pixels (and then written to the shared cache)
    Cache,            // the shared cache: a large thumbnail, or a recorded failure
    EmbeddedPreview,  // the preview a camera stored in the file's EXIF data
    StandIn,          // a small cached thumbnail, shown blurred until the real one is made
};

// The picture of one image item, or why there is none.
struct Thumbnail {
    QImage picture;
    QString reason;         // why the file could not be made into a thumbnail; empty on success
    bool vanished = false;  // the file no longer exists (removed since the folder was listed)
    ThumbnailOrigin origin = ThumbnailOrigin::Decoded;
    bool ok() const { return reason.isEmpty() && !vanished && !picture.isNull(); }
};

// Makes the thumbnail of one image file, at its final size.
//
// Picture-loader files (icons, cursors, DIBs) keep the picture as loaded; one larger than the
// 140 x 140 cell is kept at the size the cell shows it, since nothing shows more of it. Every
// other file follows ThumbnailGeometryFor: it is decoded at a reduced size where the decoder can
// scale while decoding (JPEG: the smallest DCT scale not below the target), scaled smoothly to
// the exact size, and flattened onto white, so the result is opaque RGB888 (three bytes a pixel;
// a thumbnail list of a large folder is mostly these bytes).
//
// Thread-safe and without side effects: the explorer calls it from worker threads.
Thumbnail MakeThumbnail(const QString& path);

// The same through the shared thumbnail cache (picture-loader files and files inside the cache
// go without it, as above):
// - a valid large thumbnail in the cache gives the cell at once;
// - a failure we recorded for this version of the file gives its reason at once;
// - a JPEG's EXIF preview, when it is large enough and of the picture's proportions, gives the
//   cell (origin EmbeddedPreview, not written to the cache; see CellFromExifPreview);
// - a picture of fewer than kCachedFromPixels is decoded straight into the cell and not written
//   to the cache: decoding it again costs no more than reading its thumbnail back;
// - when standInWillDo, a valid normal thumbnail (too small for the cell, so blurred) gives a
//   stand-in (origin StandIn) at once; the caller asks again without standInWillDo for the
//   real one;
// - otherwise the file is decoded to fit the cache's 256-pixel box (never enlarged), that image
//   is written to the cache, and the cell is drawn from it; a file that cannot be decoded is
//   recorded as a failure.
// A cell made through the cache is drawn from the cached image by ThumbnailGeometryFor the
// original's size, so a thumbnail read back from the cache gives the cell first made.
// Thread-safe.
inline constexpr qint64 kCachedFromPixels = 1000 * 1000;
Thumbnail MakeThumbnail(const QString& path, const ThumbnailCache& cache,
                        bool standInWillDo = false);

// The cell for an image of originalSize (as shown, after any orientation) drawn from a smaller
// copy of it (a cached thumbnail, an embedded preview). An invalid originalSize takes the copy's
// own; an originalSize turned against the copy is turned to match it.
QImage CellFrom(const QImage& copy, QSize originalSize);

// What fits the cache's large box: the size itself when it fits, else scaled to 256 on its
// longer side (never below one pixel).
QSize LargeThumbnailSize(QSize imageSize);

}  // namespace lorvane
