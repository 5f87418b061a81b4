#pragma once

#include <QByteArray>
#include <QSize>

#include "components/DecodedImage.h"

namespace lorvane {

// JPEG straight through libjpeg-turbo: decodes into the image's own rows (no per-row copy or
// conversion), scales in the DCT for reduced decodes (choosing the scale for the picture as its
// EXIF orientation shows it, and reporting that orientation in `transformation`), refuses a file
// that ends early (Qt's reader shows such a file with a grey bottom and calls it a success) and
// stops a progressive file with an absurd number of scans instead of spinning. A colour picture
// is converted to the display's colours (ColourConverter::Output()) from the profile in its APP2
// segments while it decodes, and `iccProfile` names the display's profile; a grey one is left
// with the file's profile there, for the codec layer. Thread-safe; each call has its own decoder
// state.
//
// maxSize as for DecodeImageFile; maxBytes caps the decoded image's memory.
DecodedImage DecodeJpeg(const QByteArray& data, QSize maxSize, qint64 maxBytes);

}  // namespace lorvane
