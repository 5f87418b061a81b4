#pragma once

#include <QSize>

#include "components/formats/HeaderBytes.h"

namespace lorvane {

// A PNG's signature and header (IHDR) at `pos`: PNG files, and the PNG entries of icons.
inline bool IsPngAt(const HeaderBytes& b, qsizetype pos) {
    return b.startsWith(pos, "\x89PNG\r\n\x1a\n");
}

inline int PngBitsAt(const HeaderBytes& b, qsizetype pos) {
    // IHDR: bit depth at +24, colour type at +25 from the signature.
    const int depth = b.u8(pos + 24);
    switch (b.u8(pos + 25)) {
        case 0:  // grey
        case 3:  // palette
            return depth;
        case 2:
            return depth * 3;
        case 4:
            return depth * 2;
        case 6:
            return depth * 4;
        default:
            return 0;
    }
}

inline QSize PngSizeAt(const HeaderBytes& b, qsizetype pos) {
    return DeclaredSize(b.be32(pos + 16), b.be32(pos + 20));
}

}  // namespace lorvane
