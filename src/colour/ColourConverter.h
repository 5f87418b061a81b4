#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>

namespace lorvane {

// Converts decoded pixels from the colour profile they were stored in to the one they are shown
// in: sRGB, or the display's own profile where the desktop publishes one. Profiles are ICC bytes;
// an empty profile stands for sRGB, as does an image without one.
//
// What each source profile needs is worked out once and kept (a few dozen profiles): a source
// equal to the target (an sRGB photo on an sRGB target) costs that lookup and nothing else; a
// pair of matrix-and-curves profiles, the usual case (Adobe RGB, Display P3, ProPhoto), goes
// through tables of our own; anything else (tables in the profile, grey) through Little CMS.
// Thread-safe.
class ColourConverter {
public:
    // target: the ICC profile to convert to; empty, unreadable or not RGB means sRGB.
    explicit ColourConverter(const QByteArray& target = {});
    ~ColourConverter();
    ColourConverter(const ColourConverter&) = delete;
    ColourConverter& operator=(const ColourConverter&) = delete;

    // Whether the target is sRGB, by its bytes or by what they describe.
    bool TargetIsSrgb() const;

    // The image in the target's colours. An image whose profile cannot be read or does not
    // fit its pixels (a CMYK profile on RGB pixels) is returned as it is, taken as sRGB, and so
    // is one that needs no change. Palette images keep their palette, with converted colours;
    // other images come back as 32-bit colour.
    // Pass the image by std::move to have an unshared 32-bit image converted in place.
    QImage Convert(QImage image, const QByteArray& source) const;

    // Whether images with this profile come back unchanged.
    bool Unchanged(const QByteArray& source) const;

    // For decoders that convert rows as they write them, while they are still in the cache:
    // converts one row of 32-bit colour pixels (RGB32 or ARGB32) in place. Empty when the
    // profile needs no change. Rows are taken as colour: under a grey profile they are converted
    // as sRGB. Callable from any thread, on different rows at once.
    using RowConversion = std::function<void(QRgb* row, int width)>;
    RowConversion RowConverter(const QByteArray& source) const;

    // The target's ICC profile; empty for sRGB. Pixels converted by this converter are in it.
    QByteArray TargetProfile() const;

    // The converter the codec layer uses; sRGB until SetOutput names another target.
    static std::shared_ptr<const ColourConverter> Output();
    // Chosen once, at start, before images are decoded; images decoded earlier keep the
    // colours they were converted to.
    static void SetOutput(const QByteArray& target);

private:
    struct Conversion;
    class Private;
    std::unique_ptr<Private> d;
};

// The white point and primaries of an RGB colour space, as CIE xy.
struct Chromaticities {
    double redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY;
};

// An ICC profile for a colour space given as HEIF and AVIF files give it (an nclx box):
// chromaticities and a transfer characteristic code of ITU-T H.273. Empty when that is sRGB
// (the primaries of BT.709 with the sRGB curve, or the curve left unspecified).
// Transfer codes without a matching curve are taken as sRGB's.
QByteArray ProfileFromCicp(const Chromaticities& primaries, int transfer);

}  // namespace lorvane
