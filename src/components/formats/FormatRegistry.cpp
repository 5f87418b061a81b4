/*
 * Keeps the program's one list of image format handlers and answers lookups, sniffs and plain
 * decodes over it. FormatHandlers is the sniff order taken from LORVANE_FORMATS; allHandlers
 * extends that list with fallbacks and the catch-all handler, and only the by-name lookup uses it.
 * SniffFormat asks each listed handler in turn and keeps the first answer. DecodeWithHandler runs
 * a single handler on bytes held in memory. Both lists are function-local statics, built once on
 * their first call.
 */
#include "components/formats/FormatRegistry.h"

#include <QBuffer>

namespace lorvane {

// Every format the program reads, in the order their sniffs are tried: the types with a
// signature first, then those known by their name (TGA before the icon test, whose loose
// signature a TGA header can match; WBMP; TLA). Adding a format: its handler file, one line here.
#define LORVANE_FORMATS(X) \
    X(Jpeg)                \
    X(Png)                 \
    X(Gif)                 \
    X(Bmp)                 \
    X(Tiff)                \
    X(Webp)                \
    X(Heif)                \
    X(Avif)                \
    X(Jxl)                 \
    X(Psd)                 \
    X(Wmf)                 \
    X(Emf)                 \
    X(Pcd)                 \
    X(Tga)                 \
    X(Ico)                 \
    X(Cur)                 \
    X(Pcx)                 \
    X(Svg)                 \
    X(Wbmp)                \
    X(Tla)

// Each accessor is defined in its format's own file, for example GifFormatHandler in
// GifFormat.cpp.
#define LORVANE_DECLARE_HANDLER(Name) const FormatHandler& Name##FormatHandler();
LORVANE_FORMATS(LORVANE_DECLARE_HANDLER)
const FormatHandler& OtherFormatHandler();
#undef LORVANE_DECLARE_HANDLER

namespace {

// The listed handlers, their fallbacks, and the one for whatever else Qt recognises.
const QList<const FormatHandler*>& allHandlers() {
    // The loop reads list.size() on every pass while appending, so a fallback's own fallback is
    // reached too; contains() keeps each handler in the list once.
    static const QList<const FormatHandler*> all = [] {
        QList<const FormatHandler*> list = FormatHandlers();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (const FormatHandler* next = list[i]->fallback(); next && !list.contains(next)) {
                list.append(next);
            }
        }
        // The catch-all handler goes last: FindHandlerByName finds it, but it is never sniffed,
        // since SniffFormat walks FormatHandlers only.
        list.append(&OtherFormatHandler());
        return list;
    }();
    return all;
}

}  // namespace

const QList<const FormatHandler*>& FormatHandlers() {
#define LORVANE_LIST_HANDLER(Name) &Name##FormatHandler(),
    static const QList<const FormatHandler*> handlers = {LORVANE_FORMATS(LORVANE_LIST_HANDLER)};
#undef LORVANE_LIST_HANDLER
    return handlers;
}

const FormatHandler* FindHandler(ImageFormat format) {
    // Neither code has an entry in FormatHandlers; Other is named through OtherFormatHandler in
    // ImageFormatName instead.
    if (format == ImageFormat::Unknown || format == ImageFormat::Other) {
        return nullptr;
    }
    for (const FormatHandler* handler : FormatHandlers()) {
        if (handler->format() == format) {
            return handler;
        }
    }
    return nullptr;
}

const FormatHandler* FindHandlerByName(const QByteArray& name) {
    for (const FormatHandler* handler : allHandlers()) {
        if (name == handler->name()) {
            return handler;
        }
    }
    return nullptr;
}

const FormatHandler* FindHandlerByQtName(const QByteArray& qtName) {
    // Lowercased first, so "JPEG" matches the "jpeg" the handlers list. Fallbacks are not searched
    // here.
    const QByteArray name = qtName.toLower();
    if (name.isEmpty()) {
        return nullptr;
    }
    for (const FormatHandler* handler : FormatHandlers()) {
        if (handler->qtNames().contains(name)) {
            return handler;
        }
    }
    return nullptr;
}

Sniffed SniffFormat(const QByteArray& head, const QString& suffix) {
    const QString lower = suffix.toLower();
    // The first match wins, so the list order settles bytes that two sniffs accept; a TGA header
    // that fits the icon test is taken as TGA.
    for (const FormatHandler* handler : FormatHandlers()) {
        if (std::optional<ImageHeader> header = handler->sniff(head, lower)) {
            return {handler, *header};
        }
    }
    return {};
}

ImageHeader SniffImageHeader(const QByteArray& head, const QString& suffix) {
    return SniffFormat(head, suffix).header;
}

const char* ImageFormatName(ImageFormat format) {
    if (format == ImageFormat::Other) {
        return OtherFormatHandler().name();
    }
    const FormatHandler* handler = FindHandler(format);
    // A code with no listed handler yields "unknown" rather than null.
    return handler != nullptr ? handler->name() : "unknown";
}

DecodedImage DecodeWithHandler(const FormatHandler& handler, const QByteArray& data,
                               QSize maxSize) {
    // Copied because QBuffer needs a non-const QByteArray. The request keeps an empty suffix and
    // default limits.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    DecodeRequest request;
    request.device = &buffer;
    request.header.format = handler.format();
    request.maxSize = maxSize;
    DecodedImage result = handler.decode(request);
    // The handler's own format is stamped on the result whatever decode set, failures included.
    result.format = handler.format();
    return result;
}

QByteArray DecodeRequest::bytes() const {
    // A QBuffer gives its bytes without moving. Any other device is read from 0 and rewound to 0,
    // so a later read starts again at the beginning.
    if (const auto* buffer = qobject_cast<const QBuffer*>(device)) {
        return buffer->data();
    }
    device->seek(0);
    QByteArray data = device->readAll();
    device->seek(0);
    return data;
}

// Formats that cannot be written get an empty result with a reason to show.
EncodedImage FormatHandler::encode(const QImage&) const {
    return {{}, QStringLiteral("Images cannot be saved in this format")};
}

}  // namespace lorvane
