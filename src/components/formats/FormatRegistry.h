#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "components/ImageFormat.h"
#include "components/ImageHeader.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

// The one list of image formats. Pure lookups over constant data; thread-safe.

// Every handler whose sniff recognises files, in the order they are tried.
const QList<const FormatHandler*>& FormatHandlers();

// The handler of a format code; null for Unknown, Other and codes nobody handles.
const FormatHandler* FindHandler(ImageFormat format);
// Any handler by its name, fallbacks included (the sandboxed helper is told handlers by name).
const FormatHandler* FindHandlerByName(const QByteArray& name);
// The handler that reads what Qt's image I/O calls by this name ("jpeg", "tif"); null when none.
const FormatHandler* FindHandlerByQtName(const QByteArray& qtName);

// What the first bytes of a file are: the handler that recognised them and its header, or no
// handler (and an empty header).
struct Sniffed {
    const FormatHandler* handler = nullptr;
    ImageHeader header;
};
Sniffed SniffFormat(const QByteArray& head, const QString& suffix);

// The handler's own decode of these bytes in this process, as the sandboxed helper runs it:
// frames as stored, no suffix, the default limits; maxSize as in DecodeRequest (a handler may
// reduce, or not).
DecodedImage DecodeWithHandler(const FormatHandler& handler, const QByteArray& data,
                               QSize maxSize = {});

// The images a plain QImageReader reads through our handlers: a handler for Qt's image I/O
// serving every format offered to it. Call once before the first QImageReader; repeated calls do
// nothing. The codec layer calls it itself, so anything that decodes through it has it.
void RegisterFormatsWithQt();

}  // namespace lorvane
