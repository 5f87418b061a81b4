#include "components/ImageDocument.h"

#include <QFileInfo>
#include <QTransform>

#include <cmath>

#include "components/ImageCodecs.h"
#include "components/ImageLoader.h"

namespace lorvane {

ImageDocument::ImageDocument(QObject* parent) : QObject(parent) {}

ImageDocument::~ImageDocument() = default;

LoadResult ImageDocument::LoadFile(const QString& path) {
    return adopt(path, DecodeImageFile(path));
}

LoadResult ImageDocument::Load(const LoadedImage& loaded) {
    // Busy returns no reason and leaves the current contents untouched.
    if (loaded.status == LoadStatus::Busy) {
        return {false, {}};
    }
    if (!loaded.ok()) {
        Clear();
        return {false, loaded.reason()};
    }
    // The picture loader's answer carries no file name, so the document's FileName ends up empty.
    if (loaded.viaPictureLoader) {
        LoadFromPicture(loaded.image->frames.first());
        return {true, {}};
    }
    if (loaded.standIn) {
        if (!loaded.awaitFull || loaded.fullSize.isEmpty()) {
            // A reduced copy with no way to its full image must never pass for the picture.
            Clear();
            return {false, QStringLiteral("The file could not be read")};
        }
        const DecodedImage& decoded = *loaded.image;
        // Emptying m_images makes isEmpty and Count depend on m_standIn alone until
        // CompleteStandIn refills them.
        m_images.clear();
        m_preview = QImage();
        m_standIn = decoded.frames.first();
        m_fullSize = loaded.fullSize;
        m_awaitFull = loaded.awaitFull;
        m_active = 0;
        m_fileName = loaded.path;
        m_format = decoded.format;
        m_bitsPerPixel = decoded.bitsPerPixel;
        Q_EMIT changed();
        return {true, {}};
    }
    return adopt(loaded.path, *loaded.image);
}

LoadResult ImageDocument::CompleteStandIn(const LoadedImage& full) {
    // A late answer for a file the document no longer stands in for is dropped without a reason.
    if (!standsInFor(full.path) || full.status == LoadStatus::Busy) {
        return {false, {}};
    }
    if (!full.ok()) {
        Clear();
        return {false, full.reason()};
    }
    // m_fileName is kept: standsInFor has already matched it to full.path.
    m_images = full.image->frames;
    m_preview = full.image->preview;
    m_standIn = QImage();
    m_fullSize = QSize();
    m_awaitFull = {};
    m_active = 0;
    m_format = full.image->format;
    m_bitsPerPixel = full.image->bitsPerPixel;
    Q_EMIT sharpened();
    return {true, {}};
}

bool ImageDocument::completed() const {
    if (!holdsStandIn()) {
        return true;
    }
    // The document stands for the full picture from the start; fetching its pixels changes
    // nothing a caller could see but their sharpness.
    auto* self = const_cast<ImageDocument*>(this);
    // The wait itself writes nothing to the document; only the CompleteStandIn call below does,
    // through the const_cast self.
    const LoadedImage full = m_awaitFull();
    // The loader's announcement may have completed the document during the wait.
    if (holdsStandIn() && full.status != LoadStatus::Busy) {
        self->CompleteStandIn(full);
    }
    return !holdsStandIn() && !isEmpty();
}

LoadResult ImageDocument::adopt(const QString& path, const DecodedImage& decoded) {
    if (!decoded.ok()) {
        Clear();
        return {false, decoded.reason.isEmpty() ? QStringLiteral("The file could not be read")
                                                : decoded.reason};
    }
    m_images = decoded.frames;
    m_preview = decoded.preview;
    m_standIn = QImage();
    m_fullSize = QSize();
    m_awaitFull = {};
    m_active = 0;
    m_fileName = path;
    m_format = decoded.format;
    m_bitsPerPixel = decoded.bitsPerPixel;
    Q_EMIT changed();
    return {true, {}};
}

void ImageDocument::LoadFromPicture(const QImage& picture, const QString& sourcePath) {
    if (picture.isNull()) {
        Clear();
        return;
    }
    m_images = {picture};
    m_preview = QImage();
    m_standIn = QImage();
    m_fullSize = QSize();
    m_awaitFull = {};
    m_active = 0;
    m_fileName = sourcePath;
    m_format = ImageFormat::Unknown;
    // Alpha gives 32, opaque depths of 24 or more give 24 (RGB32 reports 24), and lower depths
    // stand as they are, such as 8 for indexed or 1 for mono.
    m_bitsPerPixel =
        picture.hasAlphaChannel() ? 32 : (picture.depth() >= 24 ? 24 : picture.depth());
    Q_EMIT changed();
}

QImage ImageDocument::Item(int index) const {
    if (!completed() || index < 0 || index >= m_images.size()) {
        return {};
    }
    return m_images.at(index);
}

QSize ImageDocument::ItemSize(int index) const {
    if (holdsStandIn()) {
        return index == 0 ? m_fullSize : QSize();
    }
    if (index < 0 || index >= m_images.size()) {
        return {};
    }
    return m_images.at(index).size();
}

void ImageDocument::Select(int index) {
    // Selecting the active index again emits nothing; a new selection drops the preview, which
    // belongs to image 0 only.
    if (index < 0 || index >= m_images.size() || index == m_active) {
        return;
    }
    m_active = index;
    m_preview = QImage();
    Q_EMIT changed();
}

void ImageDocument::Clear() {
    m_images.clear();
    m_preview = QImage();
    m_standIn = QImage();
    m_fullSize = QSize();
    m_awaitFull = {};
    // -1 makes displayImage return the empty image and Rotate return at once.
    m_active = -1;
    m_fileName.clear();
    m_format = ImageFormat::Unknown;
    m_bitsPerPixel = 0;
    Q_EMIT changed();
}

int ImageDocument::Width() const {
    return holdsStandIn() ? m_fullSize.width() : displayImage().width();
}

int ImageDocument::Height() const {
    return holdsStandIn() ? m_fullSize.height() : displayImage().height();
}

QString ImageDocument::ShortName() const {
    return QFileInfo(m_fileName).fileName();
}

const QImage& ImageDocument::activeImage() const {
    static const QImage empty;
    if (!completed()) {
        return empty;
    }
    return displayImage();
}

const QImage& ImageDocument::displayImage() const {
    static const QImage empty;
    if (holdsStandIn()) {
        return m_standIn;
    }
    if (m_active < 0 || m_active >= m_images.size()) {
        return empty;
    }
    return m_images.at(m_active);
}

void ImageDocument::Rotate(double degrees) {
    if (!std::isfinite(degrees) || !completed() || m_active < 0 || m_active >= m_images.size()) {
        return;
    }
    const double turns = degrees / 90.0;
    QImage& image = m_images[m_active];
    m_preview = QImage();
    // Other angles are resampled smoothly into the rotated image's bounding box, so width and
    // height grow.
    if (turns == std::round(turns)) {
        // Normalises to 0..3 quarters: -90 gives turns -1, fmod -1, ((-1 % 4) + 4) % 4 = 3, a 270°
        // turn; 450 gives turns 5, fmod 1, one quarter.
        const int quarter = ((int(std::fmod(turns, 4.0)) % 4) + 4) % 4;
        if (quarter == 0) {
            return;
        }
        // Exact quarter turns take Qt's lossless row/column copy, not a resampling.
        image = image.transformed(QTransform().rotate(90.0 * quarter));
    } else {
        image = image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    }
    Q_EMIT changed();
}

SaveResult ImageDocument::SaveFile(const QString& path, int code, int option, bool flag) const {
    Q_UNUSED(option);
    Q_UNUSED(flag);
    if (isEmpty()) {
        return {false, QStringLiteral("There is no image to save")};
    }
    // Any int is cast to ImageFormat; IsWritableFormat turns away the values that cannot be
    // written.
    const auto format = static_cast<ImageFormat>(code);
    if (!IsWritableFormat(format)) {
        return {false, QStringLiteral("Images cannot be saved in this format")};
    }
    const QImage& image = activeImage();
    if (image.isNull()) {
        return {false, QStringLiteral("There is no image to save")};
    }
    return SaveImageFile(image, path, format);
}

}  // namespace lorvane
