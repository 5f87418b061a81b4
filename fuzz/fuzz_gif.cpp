// The walk over a GIF's blocks that finds the frames that are tiles of one picture.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "components/formats/GifFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // At least one frame, and no more than the file has image descriptors (ten bytes each).
    const lorvane::GifTiles tiles = lorvane::GifLeadingTiles(bytes);
    if (tiles.count < 1 || (tiles.count > 1 && qsizetype(tiles.count) * 10 > bytes.size())) {
        __builtin_trap();
    }
    // Told from fewer bytes, never more tiles than from all of them, and the same once known.
    const lorvane::GifTiles head = lorvane::GifLeadingTiles(bytes.left(bytes.size() / 2));
    if (head.count > tiles.count || (head.known && head.count != tiles.count)) {
        __builtin_trap();
    }
    return 0;
}
