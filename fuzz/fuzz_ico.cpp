// Icons and cursors by our own reader: the directory walk, each entry sliced from the file (its
// offset and length taken from the directory), bitmap entries with their masks, the ordering.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "components/formats/FormatRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const lorvane::ImageFormat format :
         {lorvane::ImageFormat::Ico, lorvane::ImageFormat::Cur}) {
        const lorvane::DecodedImage decoded =
            lorvane::DecodeWithHandler(*lorvane::FindHandler(format), bytes);
        if (decoded.reason.isEmpty() == decoded.frames.isEmpty()) {
            __builtin_trap();
        }
        for (const QImage& frame : decoded.frames) {
            if (frame.isNull()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
