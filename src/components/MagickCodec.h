#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include "components/DecodedImage.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

// How ImageMagick is to read one type.
struct MagickRead {
    // The one coder the bytes go to ("PSD", "PCX"): never a coder they were not sniffed for.
    const char* coder = nullptr;
    // Only the file's first image (a Photoshop file's flattened composite).
    bool firstImageOnly = true;
    // For vector types: the resolution to draw at, and drawn over white.
    double density = 0;
    bool overWhite = false;
};

// The types Qt's image I/O lacks and ImageMagick reads well: Photoshop (the flattened composite),
// PCX, Photo CD (base resolution) and Windows metafiles. ImageMagick's resource limits are
// tightened here and its system policy (policy.xml) stays in force on top of them. Thread-safe.
DecodedImage DecodeWithMagick(const QByteArray& data, const MagickRead& how);

// A font family ImageMagick knows whose glyph file can be read (a sans-serif one where there is
// one), for metafiles whose fonts ImageMagick cannot draw with; empty when it knows none. Loads
// ImageMagick's font list on the first call.
QByteArray MagickInstalledFontFamily();
// The folders of the font files ImageMagick's font list names.
QStringList MagickFontFolders();

// Writes an image with one of ImageMagick's coders into memory (run-length encoded where asked);
// an empty result with a reason on failure.
EncodedImage EncodeWithMagick(const QImage& image, const char* coder, bool runLength);

}  // namespace lorvane
