#pragma once

#include <QByteArray>
#include <QSize>

#include "components/DecodedImage.h"
#include "components/ImageHeader.h"

namespace lorvane {

// HEIF (HEIC) and AVIF through libheif, which decodes HEVC with libde265 and AV1 with dav1d or
// libaom. The primary image comes first, then the file's other top-level images (bursts,
// collections); each is turned and mirrored as its irot/imir properties say, and 10- and 12-bit
// images are scaled to 8 bits a channel. A reduced decode (maxSize valid) takes the primary image
// only, from an embedded thumbnail when one covers maxSize.
// Sizes are checked against the 32767-pixel side and maxBytes before anything is decoded. The
// primary image's colour profile (ICC, or one made from nclx primaries and curve) is left in
// `iccProfile`.
// Thread-safe; each call has its own libheif context. The result's format is left for the
// caller, which knows which of the two it sniffed.
DecodedImage DecodeHeif(const QByteArray& data, QSize maxSize, qint64 maxBytes);

// What a file's first bytes say, read without libheif: which of the two it is, from the brands
// of its "ftyp" box (Avif when they name AV1 still images, avif or avis; Heif when they name
// HEVC ones or the generic image brands, heic heix hevc hevx heim heis hevm hevs mif1 msf1;
// Unknown otherwise, MP4 video for one), and the primary image's size as stored (its ispe
// property) with the quarter turn of its irot property, when the "meta" box lies in `head`.
// Every box is checked against its parent. Pure function, thread-safe.
ImageHeader SniffHeif(const QByteArray& head);

}  // namespace lorvane
