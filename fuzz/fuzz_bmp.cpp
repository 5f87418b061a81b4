// Our reader of uncompressed bitmaps decodes every byte itself: info headers of every size,
// colour masks, colour tables, rows; and the same bitmaps as icons store them, with AND masks.
#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

#include "components/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A small budget keeps the fuzzer on parsing rather than on allocating.
    constexpr qint64 kBudget = qint64(16) * 1024 * 1024;
    const lorvane::DecodedImage file = lorvane::DecodeBmp(bytes, kBudget);
    if (file.ok() == file.frames.isEmpty() || (file.ok() && file.frames.first().isNull())) {
        __builtin_trap();
    }
    // Without its 14-byte file header, the same bytes as an icon's entry.
    const lorvane::DibImage entry = lorvane::DecodeIconDib(
        QByteArrayView(bytes).sliced(std::min<qsizetype>(14, bytes.size())), kBudget);
    if (entry.reason.isEmpty() == entry.image.isNull()) {
        __builtin_trap();
    }
    return 0;
}
