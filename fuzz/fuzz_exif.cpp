// ReadJpegHead on arbitrary bytes: it must not read outside them, and what it returns must come
// from them.
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "explorer/ExifPreview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const lorvane::JpegHead head = lorvane::ReadJpegHead(bytes);
    if (head.orientation < 1 || head.orientation > 8) {
        std::abort();
    }
    if (!head.preview.isEmpty() &&
        (!head.isJpeg || head.preview.size() > bytes.size() || bytes.indexOf(head.preview) < 0)) {
        std::abort();
    }
    if (head.frameSize.isValid() &&
        (head.frameSize.width() > 65535 || head.frameSize.height() > 65535)) {
        std::abort();
    }
    return 0;
}
