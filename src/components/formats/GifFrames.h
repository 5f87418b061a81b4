#pragma once

#include <QByteArray>

namespace lorvane {

// How many of a GIF's first frames are tiles of one picture: frames that each cover a part of
// the screen no earlier one covered, shown with no delay between them (the last of them may
// have one), the way "high colour" GIFs are made, a palette of 256 colours per tile. 1 when the
// file starts with an ordinary frame. The block structure is walked with every length checked;
// a file cut short counts the frames it holds. Pure, thread-safe.
int GifLeadingTiles(const QByteArray& gif);

}  // namespace lorvane
