#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

#include "components/DecodedImage.h"
#include "components/ImageFormat.h"
#include "components/ImageHeader.h"

namespace lorvane {

// What every decode keeps to: images are refused from their header, before any pixel is
// allocated, when they exceed these.
struct DecodeLimits {
    // One image's pixels at four bytes each; a 24 MP photo takes 92 MiB, so only absurd or
    // hostile headers reach it.
    qint64 maxBytes = qint64(1024) * 1024 * 1024;
    // What a signed 16-bit position addresses, whatever the pixel budget says.
    int maxSide = 32767;
    int maxFrames = 10000;
};

// One decode, as the codec layer hands it to a handler.
struct DecodeRequest {
    // The file, open for reading at its start; random access.
    QIODevice* device = nullptr;
    // What the handler's sniff found in the file's first bytes.
    ImageHeader header;
    // The file name's extension in lower case; empty for bytes without a name (the helper).
    QString suffix;
    // Valid: only the first image is wanted, and only as large as needed to cover this size.
    QSize maxSize;
    DecodeLimits limits;

    // The whole file; no copy when the device is a buffer.
    QByteArray bytes() const;
};

// A format's bytes, or why there are none.
struct EncodedImage {
    QByteArray bytes;
    QString reason;
    bool ok() const { return reason.isEmpty() && !bytes.isEmpty(); }
};

// Everything the program knows of one image format: how to recognise its bytes, decode and
// encode them, its format code (the Save As code for the ten written types) and its name.
// Handlers are stateless and thread-safe; the registry (FormatRegistry.h) lists them.
class FormatHandler {
public:
    virtual ~FormatHandler() = default;

    virtual ImageFormat format() const = 0;
    // A short name for reports and tools ("JPEG", "PSD"); unique among handlers.
    virtual const char* name() const = 0;
    // The names Qt's image I/O knows the format by, the usual one first; empty when Qt has none.
    virtual QList<QByteArray> qtNames() const { return {}; }
    // Whether a plain QImageReader should read this format through this handler: where Qt's
    // image I/O has no reader of its own, or a poorer one.
    virtual bool offeredToQt() const { return false; }
    // Whether decoding parses the bytes in a library we do not trust: such decodes run in the
    // sandboxed helper (components/sandbox).
    virtual bool risky() const { return false; }
    // Loads whatever decoding will need (modules, fonts) while the helper may still open files;
    // called for risky handlers before it locks itself down.
    virtual void warmUp() const {}
    // Folders whose files the decoder may still read once the helper has locked itself down
    // (fonts, opened as text is drawn); read only, and only where the kernel can enforce it.
    virtual QStringList readableFolders() const { return {}; }
    // Whether the decoder checks the size it allocates itself, so that a reduced decode of an
    // image too large to open whole still works; otherwise the declared size is checked against
    // the limits before the decode.
    virtual bool checksItsOwnSize() const { return false; }

    // The header when these bytes are this format's. head: the file's first bytes (64 KiB);
    // suffix: the lower-case extension, for types without a signature only.
    virtual std::optional<ImageHeader> sniff(const QByteArray& head,
                                             const QString& suffix) const = 0;
    // Every image of the file, or only the first for a valid maxSize (which it may already
    // reduce); a reason on failure. Frames may be left as stored, with `transformation` saying
    // how to show them: the codec layer turns, reduces and fills in the depth once for all.
    virtual DecodedImage decode(const DecodeRequest& request) const = 0;
    // Another reader for the files this one refuses, tried next (in the helper when risky).
    virtual const FormatHandler* fallback() const { return nullptr; }

    // Whether images can be written in this format.
    virtual bool canEncode() const { return false; }
    virtual EncodedImage encode(const QImage& image) const;
};

}  // namespace lorvane
