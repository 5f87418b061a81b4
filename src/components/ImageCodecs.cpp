#include "components/ImageCodecs.h"

#include "app/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <cerrno>
#include <cstring>
#include <memory>

#include "colour/ColourConverter.h"
#include "components/formats/DecodeSupport.h"
#include "components/formats/FormatRegistry.h"
#include "components/sandbox/SandboxedDecoder.h"

namespace lorvane {

namespace {

constexpr qint64 kHeadBytes = qint64(64) * 1024;

void raiseQtAllocationLimit() {
    // Qt's own default (256 MiB) would refuse ordinary panoramas; the limit is process-wide,
    // so it is set once, whichever thread decodes first.
    static const bool done = [] {
        QImageReader::setAllocationLimit(int(DecodeLimits{}.maxBytes >> 20));
        return true;
    }();
    Q_UNUSED(done);
}

// Every plain QImageReader of a program that decodes through this layer reads our formats too.
[[maybe_unused]] const bool kRegisteredWithQt = [] {
    RegisterFormatsWithQt();
    return true;
}();

// Risky handlers decode in the sandboxed helper; in process only where the helper is not
// installed.
DecodedImage decodeWith(const FormatHandler& handler, const DecodeRequest& request) {
    request.device->seek(0);
    if (handler.risky()) {
        SandboxedDecoder& sandbox = SandboxedDecoder::Shared();
        if (sandbox.Available()) {
            return sandbox.Decode(request.bytes(), handler, request.maxSize);
        }
    }
    return handler.decode(request);
}

QImage oriented(const QImage& image, QImageIOHandler::Transformations transformation) {
    QImage result = image;
    if (transformation & QImageIOHandler::TransformationMirror) {
        result.mirror(true, false);
    }
    if (transformation & QImageIOHandler::TransformationFlip) {
        result.mirror(false, true);
    }
    if (transformation & QImageIOHandler::TransformationRotate90) {
        result = result.transformed(QTransform().rotate(90));
    }
    return result;
}

// The frames in the display's colours, from the profile their decoder found (none: sRGB), and
// marked as such, so that a writer that embeds profiles (Save As) tags them with what they are
// now. Untagged pictures on an sRGB display cost nothing here.
void toDisplayColours(DecodedImage& result) {
    const std::shared_ptr<const ColourConverter> colours = ColourConverter::Output();
    const QByteArray target = colours->TargetProfile();
    const QColorSpace shown =
        target.isEmpty() ? QColorSpace() : QColorSpace::fromIccProfile(target);
    for (QImage& frame : result.frames) {
        frame = colours->Convert(std::move(frame), result.iccProfile);
        if (frame.colorSpace() != shown) {
            frame.setColorSpace(shown);
        }
    }
    result.iccProfile = target;
}

// What every decode goes through once its handler is done: the frames turned upright, reduced
// for a reduced decode, converted to the display's colours, the file's depth and the format
// filled in.
DecodedImage finish(DecodedImage result, const FormatHandler& handler, const ImageHeader& header,
                    QSize maxSize) {
    result.format = handler.format();
    if (!result.ok()) {
        result.frames.clear();
        if (result.reason.isEmpty()) {
            result.reason = DamagedReason();
        }
        return result;
    }
    if (result.transformation != QImageIOHandler::TransformationNone) {
        for (QImage& frame : result.frames) {
            frame = oriented(frame, result.transformation);
        }
        result.transformation = QImageIOHandler::TransformationNone;
    }
    if (maxSize.isValid()) {
        result.frames = {ReducedToCover(result.frames.first(), maxSize)};
    }
    toDisplayColours(result);
    if (header.bitsPerPixel > 0) {
        result.bitsPerPixel = header.bitsPerPixel;
    } else if (result.bitsPerPixel == 0) {
        result.bitsPerPixel = DepthOf(result.frames.first());
    }
    return result;
}

}  // namespace

QImage SmoothlyScaled(const QImage& image, QSize size) {
    if (!IsPaletted(image.format())) {
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QImage colour = image.convertToFormat(
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return colour.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

DecodedImage DecodeImageDevice(QIODevice& device, const QString& suffix, QSize maxSize) {
    raiseQtAllocationLimit();
    device.seek(0);
    const QByteArray head = device.peek(kHeadBytes);
    Sniffed sniffed = SniffFormat(head, suffix);
    if (sniffed.handler == nullptr) {
        // Whatever else Qt recognises; one of our own handlers when Qt names a type we read.
        sniffed.header.qtFormat = QImageReader::imageFormat(&device);
        device.seek(0);
        sniffed.handler = FindHandlerByQtName(sniffed.header.qtFormat);
        if (sniffed.handler == nullptr) {
            sniffed.handler = FindHandlerByName("other");
        } else {
            sniffed.header.format = sniffed.handler->format();
        }
    }
    const FormatHandler& handler = *sniffed.handler;
    const ImageHeader& header = sniffed.header;

    const DecodeLimits limits;
    if (header.size.isValid()) {
        const bool sideTooLong =
            header.size.width() > limits.maxSide || header.size.height() > limits.maxSide;
        const bool tooManyBytes =
            qint64(header.size.width()) * header.size.height() * 4 > limits.maxBytes;
        if (sideTooLong || (tooManyBytes && !handler.checksItsOwnSize())) {
            return DecodeFailure(TooLargeReason(header.size), handler.format());
        }
    }
    const DecodeRequest request{&device, header, suffix.toLower(), maxSize, limits};
    DecodedImage result = decodeWith(handler, request);
    // The next reader takes what the first refuses; the first's reason stands if none can.
    for (const FormatHandler* next = handler.fallback(); !result.ok() && next != nullptr;
         next = next->fallback()) {
        DecodedImage another = decodeWith(*next, request);
        if (another.ok()) {
            result = std::move(another);
        }
    }
    return finish(std::move(result), handler, header, maxSize);
}

DecodedImage DecodeImageData(const QByteArray& data, const QString& suffix, QSize maxSize) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return DecodeImageDevice(buffer, suffix, maxSize);
}

namespace {

// The file opened for reading, or why not: only a regular, non-empty file is read.
struct OpenedFile {
    std::unique_ptr<QFile> file;
    QString reason;
};

OpenedFile openImageFile(const QString& path) {
    if (path.isEmpty()) {
        return {nullptr, QStringLiteral("No file name was given")};
    }
    // By its own bytes: the name need not be UTF-8.
    const std::optional<PathInfo> info = InfoOfPath(path, true);
    if (!info) {
        return {nullptr, QStringLiteral("The file does not exist")};
    }
    if (info->type == FolderEntry::Type::Folder) {
        return {nullptr, QStringLiteral("The path is a folder, not an image file")};
    }
    // Opened without blocking and checked for what was opened: a FIFO or a device named like an
    // image is never read.
    const int fd = ::open(NativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {nullptr, QStringLiteral("The file cannot be opened: %1")
                             .arg(QString::fromLocal8Bit(strerror(errno)))};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {nullptr, QStringLiteral("The path is not a regular file")};
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {nullptr, QStringLiteral("The file cannot be opened: %1").arg(file->errorString())};
    }
    if (file->size() == 0) {
        return {nullptr, QStringLiteral("The file is empty")};
    }
    return {std::move(file), {}};
}

}  // namespace

DecodedImage DecodeImageFile(const QString& path, QSize maxSize) {
    const OpenedFile opened = openImageFile(path);
    if (!opened.file) {
        return DecodeFailure(opened.reason);
    }
    return DecodeImageDevice(*opened.file, QFileInfo(path).suffix(), maxSize);
}

QSize ReadShownSize(const QString& path) {
    const OpenedFile opened = openImageFile(path);
    if (!opened.file) {
        return {};
    }
    QFile& file = *opened.file;
    const Sniffed sniffed = SniffFormat(file.peek(kHeadBytes), QFileInfo(path).suffix());
    if (sniffed.header.size.isValid()) {
        return (sniffed.header.transformation & QImageIOHandler::TransformationRotate90)
                   ? sniffed.header.size.transposed()
                   : sniffed.header.size;
    }
    // Otherwise Qt's reader of the sniffed type, not of the name (a PNG called .jpg has a PNG's
    // size), where the handler reads through Qt.
    if (sniffed.handler != nullptr && sniffed.handler->offeredToQt()) {
        return {};
    }
    QImageReader reader(&file, sniffed.header.qtFormat);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) {
        size.transpose();
    }
    return size;
}

ImageHeader ReadImageHeader(const QString& path) {
    const OpenedFile opened = openImageFile(path);
    if (!opened.file) {
        return {};
    }
    return SniffFormat(opened.file->peek(kHeadBytes), QFileInfo(path).suffix()).header;
}

}  // namespace lorvane
