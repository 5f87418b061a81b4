#pragma once

#include <QByteArray>
#include <QSize>

#include "components/ImageCodecs.h"

namespace lorvane {

// HEIF (HEIC) and AVIF through libheif, which decodes HEVC with libde265 and AV1 with dav1d or
// libaom. The primary image comes first, then the file's other top-level images (bursts,
// collections); each is turned and mirrored as its irot/imir properties say, and 10- and 12-bit
// images are scaled to 8 bits a channel. A reduced decode (maxSize valid) takes the primary image
// only, from an embedded thumbnail when one covers maxSize.
// Sizes are checked against the 32767-pixel side and maxBytes before anything is decoded.
// Thread-safe; each call has its own libheif context. The result's format is left for the
// caller, which knows which of the two it sniffed.
DecodedImage DecodeHeif(const QByteArray& data, QSize maxSize, qint64 maxBytes);

}  // namespace lorvane
