#include "explorer/ThumbnailMaker.h"

#include <QFile>
#include <QPainter>

#include <optional>

#include "app/FileNames.h"
#include "components/ImageCodecs.h"
#include "components/PictureLoader.h"
#include "explorer/ExifPreview.h"
#include "explorer/ExtensionLists.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/ThumbnailGeometry.h"

namespace lorvane {

namespace {

Thumbnail failed(const QString& path, const QString& reason) {
    Thumbnail thumbnail;
    // Tell a file removed since the listing from one that is damaged: the first leaves no item.
    thumbnail.vanished = !PathExists(path);
    thumbnail.reason = reason;
    return thumbnail;
}

bool isPortrait(QSize size) {
    return size.height() > size.width();
}

QImage pictureLoaderThumbnail(QImage picture) {
    const QSize cell(kThumbnailSide, kThumbnailSide);
    if (picture.width() > cell.width() || picture.height() > cell.height()) {
        picture = SmoothlyScaled(picture, picture.size().scaled(cell, Qt::KeepAspectRatio));
    }
    if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.hasAlphaChannel()) {
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return picture;
}

QImage composed(const QImage& frame, const ThumbnailGeometry& geometry) {
    QImage scaled =
        frame.size() == geometry.scaledSize ? frame : SmoothlyScaled(frame, geometry.scaledSize);
    if (!geometry.hasCanvas && !scaled.hasAlphaChannel()) {
        return scaled.convertToFormat(QImage::Format_RGB888);
    }
    QImage canvas(geometry.canvasSize, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(geometry.offset, scaled);
    painter.end();
    return canvas;
}

// The shown size after a decode: the decoder turned the picture by an orientation tag the header
// reader did not see (or the other way round) when the two disagree on portrait or landscape;
// the decoder's picture is what gets shown.
QSize ShownSize(QSize fromHeader, QSize decoded) {
    if (!fromHeader.isValid()) {
        return decoded;
    }
    if (isPortrait(fromHeader) != isPortrait(decoded) && decoded.width() != decoded.height()) {
        fromHeader.transpose();
    }
    return fromHeader;
}

Thumbnail pictureLoaderThumbnailOf(const QString& path) {
    PictureResult loaded = LoadPicture(path);
    if (!loaded.ok()) {
        return failed(path, loaded.reason);
    }
    Thumbnail thumbnail;
    thumbnail.picture = pictureLoaderThumbnail(std::move(loaded.picture));
    return thumbnail;
}

QByteArray fileHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A JPEG's head only; anything else is not read further.
    QByteArray head = file.read(3);
    if (head != QByteArrayView("\xFF\xD8\xFF", 3)) {
        return {};
    }
    return head + file.read(kJpegHeadBytes - head.size());
}

Thumbnail cellOf(const QImage& copy, QSize originalSize, ThumbnailOrigin origin) {
    Thumbnail thumbnail;
    thumbnail.origin = origin;
    thumbnail.picture = CellFrom(copy, originalSize);
    if (thumbnail.picture.isNull()) {
        thumbnail.reason = QStringLiteral("The image has no pixels");
    }
    return thumbnail;
}

// The cell decoded straight from the file, at the least size the decoder can give for it.
// shown: the picture's size from its header (invalid when the header does not tell); the
// geometry depends on the full size, which a reduced decode no longer shows exactly.
Thumbnail decodedCell(const QString& path, QSize shown) {
    ThumbnailGeometry geometry = ThumbnailGeometryFor(shown);
    DecodedImage decoded =
        DecodeImageFile(path, geometry.scaledSize.isEmpty() ? QSize() : geometry.scaledSize);
    if (!decoded.ok()) {
        return failed(path, decoded.reason);
    }
    const QImage& frame = decoded.frames.first();
    shown = ShownSize(shown, frame.size());
    geometry = ThumbnailGeometryFor(shown);
    if (geometry.scaledSize.isEmpty()) {
        return failed(path, QStringLiteral("The image has no pixels"));
    }
    Thumbnail thumbnail;
    thumbnail.picture = composed(frame, geometry);
    return thumbnail;
}

}  // namespace

QSize LargeThumbnailSize(QSize imageSize) {
    if (imageSize.isEmpty()) {
        return {};
    }
    const int side = ThumbnailCache::kLargeSide;
    if (imageSize.width() <= side && imageSize.height() <= side) {
        return imageSize;
    }
    QSize large = imageSize.scaled(side, side, Qt::KeepAspectRatio);
    return large.expandedTo(QSize(1, 1));
}

QImage CellFrom(const QImage& copy, QSize originalSize) {
    if (copy.isNull()) {
        return {};
    }
    const QSize shown = ShownSize(originalSize, copy.size());
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(shown);
    if (geometry.scaledSize.isEmpty()) {
        return {};
    }
    return composed(copy, geometry);
}

Thumbnail MakeThumbnail(const QString& path) {
    if (UsesPictureLoader(path)) {
        return pictureLoaderThumbnailOf(path);
    }
    return decodedCell(path, ReadShownSize(path));
}

Thumbnail MakeThumbnail(const QString& path, const ThumbnailCache& cache, bool standInWillDo) {
    if (UsesPictureLoader(path)) {
        return pictureLoaderThumbnailOf(path);
    }
    const std::optional<ThumbnailCache::Original> original = cache.originalOf(path);
    if (!original) {
        return MakeThumbnail(path);
    }
    // The cell's geometry is the original's; a thumbnail that does not record the original's
    // size (the key is optional) has it read from the file's header.
    const auto originalSize = [&path](const ThumbnailCache::Found& found) {
        return found.imageSize.isValid() ? found.imageSize : ReadShownSize(path);
    };
    const ThumbnailCache::Found large = cache.findLarge(*original);
    if (!large.image.isNull()) {
        return cellOf(large.image, originalSize(large), ThumbnailOrigin::Cache);
    }
    if (const std::optional<QString> reason = cache.findFailure(*original)) {
        Thumbnail thumbnail;
        thumbnail.origin = ThumbnailOrigin::Cache;
        thumbnail.reason =
            reason->isEmpty() ? QStringLiteral("The file could not be read as an image") : *reason;
        return thumbnail;
    }
    // A camera's own preview, when it is good enough, costs a fraction of a millisecond against
    // tens for the decode. It stays out of the cache: it is smaller than the cache's thumbnails.
    if (const QImage cell = CellFromExifPreview(ReadJpegHead(fileHead(path))); !cell.isNull()) {
        Thumbnail thumbnail;
        thumbnail.origin = ThumbnailOrigin::EmbeddedPreview;
        thumbnail.picture = cell;
        return thumbnail;
    }
    QSize shown = ReadShownSize(path);
    if (shown.isValid() && qint64(shown.width()) * shown.height() < kCachedFromPixels) {
        Thumbnail thumbnail = decodedCell(path, shown);
        if (!thumbnail.ok() && !thumbnail.vanished) {
            cache.storeFailure(*original, thumbnail.reason);
        }
        return thumbnail;
    }
    if (standInWillDo) {
        const ThumbnailCache::Found normal = cache.findNormal(*original);
        if (!normal.image.isNull()) {
            Thumbnail blurred =
                cellOf(normal.image, originalSize(normal), ThumbnailOrigin::StandIn);
            if (blurred.ok()) {
                return blurred;
            }
        }
    }

    DecodedImage decoded = DecodeImageFile(path, LargeThumbnailSize(shown));
    if (!decoded.ok()) {
        Thumbnail thumbnail = failed(path, decoded.reason);
        if (!thumbnail.vanished) {
            cache.storeFailure(*original, decoded.reason);
        }
        return thumbnail;
    }
    const QImage& frame = decoded.frames.first();
    shown = ShownSize(shown, frame.size());
    const QSize largeSize = LargeThumbnailSize(shown);
    if (largeSize.isEmpty()) {
        return failed(path, QStringLiteral("The image has no pixels"));
    }
    // The cached copy keeps the picture's transparency; the cell is flattened onto white.
    const QImage copy = frame.size() == largeSize ? frame : SmoothlyScaled(frame, largeSize);
    cache.storeLarge(*original, copy, shown);
    return cellOf(copy, shown, ThumbnailOrigin::Decoded);
}

}  // namespace lorvane
