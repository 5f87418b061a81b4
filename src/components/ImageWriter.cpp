/*
 * Checks whether a format can be encoded and writes an image to disk through the format handler
 * found by FindHandler, returning a SaveResult with a reason for the user on failure.
 * SaveImageFile checks the image, the path and the handler, encodes in memory, then writes through
 * QSaveFile so the target changes only on a successful commit.
 */
#include "components/ImageWriter.h"

#include <QSaveFile>

#include "components/formats/FormatRegistry.h"

namespace lorvane {

bool IsWritableFormat(ImageFormat format) {
    const FormatHandler* handler = FindHandler(format);
    return handler != nullptr && handler->canEncode();
}

SaveResult SaveImageFile(const QImage& image, const QString& path, ImageFormat format) {
    if (image.isNull()) {
        return {false, QStringLiteral("There is no image to save")};
    }
    if (path.isEmpty()) {
        return {false, QStringLiteral("No file name was given")};
    }
    const FormatHandler* handler = FindHandler(format);
    if (handler == nullptr || !handler->canEncode()) {
        return {false, QStringLiteral("Images cannot be saved in this format")};
    }
    const EncodedImage encoded = handler->encode(image);
    if (!encoded.ok()) {
        // An encoder failure that gives no reason of its own falls back to a general message.
        return {false, encoded.reason.isEmpty() ? QStringLiteral("The image could not be written")
                                                : encoded.reason};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, QStringLiteral("The file cannot be written: %1").arg(file.errorString())};
    }
    if (file.write(encoded.bytes) != encoded.bytes.size()) {
        // The error text is taken before cancelWriting, so the reason describes the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, QStringLiteral("The file cannot be written: %1").arg(reason)};
    }
    if (!file.commit()) {
        return {false, QStringLiteral("The file cannot be written: %1").arg(file.errorString())};
    }
    return {true, {}};
}

}  // namespace lorvane
