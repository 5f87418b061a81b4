// The walk over a GIF's blocks that finds the frames that are tiles of one picture.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "components/formats/GifFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // At least one frame, and no more than the file has image descriptors (ten bytes each).
    const int tiles = lorvane::GifLeadingTiles(bytes);
    if (tiles < 1 || (tiles > 1 && qsizetype(tiles) * 10 > bytes.size())) {
        __builtin_trap();
    }
    return 0;
}
