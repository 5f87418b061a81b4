#include "components/formats/QtImageIO.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>

#include "components/formats/DecodeSupport.h"

namespace lorvane {

namespace {

bool isReadableSuffix(const QString& suffix) {
    return !suffix.isEmpty() &&
           QImageReader::supportedImageFormats().contains(suffix.toLower().toLatin1());
}

QString notRecognised(const QString& suffix) {
    if (isReadableSuffix(suffix)) {
        return QStringLiteral("The file is damaged or is not a valid %1 image")
            .arg(suffix.toUpper());
    }
    return QStringLiteral("Unsupported image format");
}

QString readFailure(const QImageReader& reader, const QString& suffix) {
    switch (reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return notRecognised(suffix);
        case QImageReader::DeviceError:
            return QStringLiteral("The file could not be read");
        default:
            return DamagedReason();
    }
}

}  // namespace

DecodedImage DecodeWithQt(const DecodeRequest& request, const QByteArray& qtFormat,
                          ImageFormat format, int skip) {
    if (qtFormat.isEmpty()) {
        return DecodeFailure(notRecognised(request.suffix));
    }
    QImageReader reader(request.device, qtFormat);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    // Asked before size(): Qt's TIFF reader otherwise reopens the file where size() left it
    // and finds no second page.
    const int declared = reader.imageCount();
    const bool animated = reader.supportsAnimation();
    const QSize full = reader.size().isValid() ? reader.size() : request.header.size;
    const bool reducedDecode = request.maxSize.isValid();
    QSize target = full;
    // Qt's readers scale palette images with the same fault as QImage::scaled; they are small
    // files, decoded whole and then reduced.
    if (reducedDecode && full.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        !IsPaletted(reader.imageFormat())) {
        target = CoveringSize(full, request.maxSize);
        reader.setScaledSize(target);
    }
    const qint64 maxBytes = request.limits.maxBytes;
    // Vector images have a nominal size only; everything else is refused before any pixel is
    // allocated when its declared size is out of reach.
    if (format != ImageFormat::Svg && target.isValid() &&
        qint64(target.width()) * target.height() * 4 > maxBytes) {
        return DecodeFailure(TooLargeReason(full), format);
    }

    DecodedImage result;
    result.format = format;
    qint64 bytes = 0;
    QImage skipped;  // the last frame left out, shown when the file ends before the next
    for (int i = 0; i < request.limits.maxFrames; ++i) {
        QImage frame = reader.read();
        if (frame.isNull()) {
            break;
        }
        if (i < skip) {
            skipped = frame;
        } else {
            // Pages beyond the memory budget are left out rather than failing the whole file.
            bytes += frame.sizeInBytes();
            if (!result.frames.isEmpty() && bytes > maxBytes) {
                break;
            }
            // The profile Qt's reader found (PNG iCCP or gAMA and cHRM, TIFF, WebP), for the
            // codec layer to convert with; sRGB is no profile.
            const QColorSpace space = frame.colorSpace();
            if (result.iccProfile.isEmpty() && space.isValid() && space != QColorSpace::SRgb) {
                result.iccProfile = space.iccProfile();
            }
            result.frames.append(frame);
            if (reducedDecode || (declared > 0 && result.frames.size() + skip >= declared)) {
                break;
            }
        }
        // Animation handlers step to the next frame on each read; page-based ones (TIFF, ICO)
        // stay on the current page until told to move.
        if (animated ? !reader.canRead() : !reader.jumpToNextImage()) {
            break;
        }
    }
    if (result.frames.isEmpty() && !skipped.isNull()) {
        result.frames.append(skipped);
    }
    if (result.frames.isEmpty()) {
        if (full.isValid() && qint64(full.width()) * full.height() * 8 > maxBytes) {
            return DecodeFailure(TooLargeReason(full), format);
        }
        return DecodeFailure(readFailure(reader, request.suffix), format);
    }
    return result;
}

EncodedImage EncodeWithQt(const QImage& image, const QByteArray& qtFormat,
                          const std::function<void(QImageWriter&)>& setUp) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    if (setUp) {
        setUp(writer);
    }
    if (!writer.write(image)) {
        return {{}, QStringLiteral("The image could not be written: %1").arg(writer.errorString())};
    }
    return {buffer.data(), {}};
}

QImage OverWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return image;
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque;
}

}  // namespace lorvane
