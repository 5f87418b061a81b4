/*
 * Shared helpers: standard failure results and reasons, sizing for reduced decodes, a list of font
 * folders that exist, and a guess of the stored bit depth from a decoded image's format.
 */
#include "components/formats/DecodeSupport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "components/ImageCodecs.h"

namespace lorvane {

DecodedImage DecodeFailure(const QString& reason, ImageFormat format) {
    DecodedImage result;
    result.format = format;
    result.reason = reason;
    return result;
}

QString TooLargeReason(QSize size) {
    return QStringLiteral("The image is too large to open (%1 x %2 pixels)")
        .arg(size.width())
        .arg(size.height());
}

QString DamagedReason() {
    return QStringLiteral("The file is truncated or damaged");
}

QSize CoveringSize(QSize full, QSize maxSize) {
    if (full.isEmpty()) {
        return full;
    }
    // The larger of the two ratios keeps both sides at or above maxSize. For 4000 x 3000 into 800
    // x 800 the scale is 0.2667, giving 1067 x 800. A scale of 1 or more returns the full size.
    const double scale =
        std::max(double(maxSize.width()) / full.width(), double(maxSize.height()) / full.height());
    if (scale >= 1.0) {
        return full;
    }
    return QSize(std::max(maxSize.width(), int(std::ceil(full.width() * scale))),
                 std::max(maxSize.height(), int(std::ceil(full.height() * scale))))
        .boundedTo(full);
}

QImage ReducedToCover(const QImage& image, QSize maxSize) {
    const QSize cover = CoveringSize(image.size(), maxSize);
    // The image is scaled only when both sides are at least twice the covering size: 4000 x 3000
    // against 1067 x 800 qualifies.
    if (image.width() < 2 * cover.width() || image.height() < 2 * cover.height()) {
        return image;
    }
    return SmoothlyScaled(image, cover);
}

bool IsPaletted(QImage::Format format) {
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
           format == QImage::Format_Indexed8;
}

QStringList InstalledFontFolders() {
    QStringList folders = {QStringLiteral("/usr/share/fonts"),
                           QStringLiteral("/usr/local/share/fonts"),
                           QDir::homePath() + QStringLiteral("/.fonts")};
    const QString dataHome =
        qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    folders.append(dataHome + QStringLiteral("/fonts"));
    QStringList existing;
    // Folders that do not exist are dropped, so the list may be empty.
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir()) {
            existing.append(folder);
        }
    }
    return existing;
}

int DepthOf(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_Alpha8:
            return 8;
        case QImage::Format_Grayscale16:
            return 16;
        case QImage::Format_RGB32:
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
        case QImage::Format_RGBX8888:
            // 32-bit formats without alpha count as 24 bits, since their fourth byte is unused.
            return 24;
        case QImage::Format_RGBX64:
            return 48;
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return 64;
        default:
            // Other formats count 32 bits when they carry alpha, else their in-memory depth.
            return image.hasAlphaChannel() ? 32 : image.depth();
    }
}

}  // namespace lorvane
