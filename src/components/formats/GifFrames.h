#pragma once

#include <QByteArray>

namespace lorvane {

// How many of a GIF's first frames are tiles of one picture: frames that each cover a part of
// the screen no earlier one covered, shown with no delay between them (the last of them may
// have one), the way "high colour" GIFs are made, a palette of 256 colours per tile.
struct GifTiles {
    int count = 1;  // 1 when the file starts with an ordinary frame
    // Whether the bytes given were enough to tell: false when they end while tiles still follow
    // one another (the walk needs the rest of the file).
    bool known = true;
};

// The block structure is walked with every length checked, only as far as it takes to tell.
// Pure, thread-safe.
GifTiles GifLeadingTiles(const QByteArray& gif);

}  // namespace lorvane
