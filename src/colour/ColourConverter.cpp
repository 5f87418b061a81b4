#include "colour/ColourConverter.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <lcms2.h>

namespace lorvane {

namespace {

// Linear light in 1.14 fixed point, as Little CMS's own 8-bit matrix path keeps it: 16384 is
// full light, and the output curves are sampled at each of those steps.
constexpr int kOne = 1 << 14;
// Matrix entries beyond this keep the fixed-point sums from 32 bits; no real pair of profiles
// comes near it, and one that did would go through Little CMS.
constexpr double kLargestCoefficient = 2.5;
// A conversion that moves no colour by more than this many levels is no conversion: profiles
// that describe sRGB in slightly different numbers are taken as sRGB.
constexpr int kUnchangedLevels = 1;
// Kept conversions; the cache is emptied when it fills, which only a folder of many differently
// profiled images does.
constexpr int kMaxCached = 32;
// Images smaller than this many pixels are converted on the calling thread alone.
constexpr qint64 kSplitPixels = qint64(1) << 20;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number kPixelType = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number kPixelType = TYPE_ARGB_8;
#endif

void ignoreLcmsErrors(cmsContext, cmsUInt32Number, const char*) {}

void quietLcms() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(ignoreLcmsErrors); });
}

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct TransformDelete {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

struct CurveFree {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

Profile openProfile(const QByteArray& icc) {
    if (icc.isEmpty()) {
        return Profile(cmsCreate_sRGBProfile());
    }
    return Profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

bool isRgb(cmsHPROFILE profile) {
    return profile != nullptr && cmsGetColorSpace(profile) == cmsSigRgbData;
}

// Linear RGB to PCS XYZ from a matrix-and-curves profile's colourants (columns).
bool colourants(cmsHPROFILE profile, double matrix[3][3]) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (xyz == nullptr) {
            return false;
        }
        matrix[0][c] = xyz->X;
        matrix[1][c] = xyz->Y;
        matrix[2][c] = xyz->Z;
    }
    return true;
}

bool invert(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::abs(det) < 1e-9) {
        return false;
    }
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

const cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

}  // namespace

// What one source profile needs to reach the target.
struct ColourConverter::Conversion {
    enum class Kind { Unchanged, Matrix, Lcms, Grey };
    Kind kind = Kind::Unchanged;
    // Matrix: 8-bit values to linear light, linear source RGB to linear target RGB, and linear
    // light back to 8 bits, all in 1.14 fixed point.
    std::array<std::array<qint32, 256>, 3> linear{};
    qint32 matrix[3][3]{};
    std::vector<quint8> encode;
    // Lcms: a transform of 32-bit pixels, alpha copied.
    Transform transform;
    // Grey: each grey level's colour in the target.
    std::array<QRgb, 256> grey{};

    QRgb pixel(QRgb in) const {
        const qint32 r = linear[0][qRed(in)];
        const qint32 g = linear[1][qGreen(in)];
        const qint32 b = linear[2][qBlue(in)];
        auto level = [this, r, g, b](int c) {
            const qint32 v =
                (matrix[c][0] * r + matrix[c][1] * g + matrix[c][2] * b + kOne / 2) >> 14;
            return int(encode[size_t(c * (kOne + 1) + std::clamp(v, 0, kOne))]);
        };
        return qRgba(level(0), level(1), level(2), qAlpha(in));
    }

    // The hot loop of a photo's conversion: everything it reads held in registers.
    void matrixRow(QRgb* line, int width) const {
        const qint32* red = linear[0].data();
        const qint32* green = linear[1].data();
        const qint32* blue = linear[2].data();
        const quint8* out = encode.data();
        const qint32 m00 = matrix[0][0], m01 = matrix[0][1], m02 = matrix[0][2];
        const qint32 m10 = matrix[1][0], m11 = matrix[1][1], m12 = matrix[1][2];
        const qint32 m20 = matrix[2][0], m21 = matrix[2][1], m22 = matrix[2][2];
        for (int x = 0; x < width; ++x) {
            const QRgb in = line[x];
            const qint32 r = red[(in >> 16) & 0xFF];
            const qint32 g = green[(in >> 8) & 0xFF];
            const qint32 b = blue[in & 0xFF];
            const qint32 r2 = std::clamp((m00 * r + m01 * g + m02 * b + kOne / 2) >> 14, 0, kOne);
            const qint32 g2 = std::clamp((m10 * r + m11 * g + m12 * b + kOne / 2) >> 14, 0, kOne);
            const qint32 b2 = std::clamp((m20 * r + m21 * g + m22 * b + kOne / 2) >> 14, 0, kOne);
            line[x] = (in & 0xFF000000u) | (QRgb(out[r2]) << 16) | (QRgb(out[kOne + 1 + g2]) << 8) |
                      QRgb(out[2 * (kOne + 1) + b2]);
        }
    }

    void row(QRgb* line, int width) const {
        switch (kind) {
            case Kind::Matrix:
                matrixRow(line, width);
                break;
            case Kind::Lcms:
                cmsDoTransform(transform.get(), line, line, cmsUInt32Number(width));
                break;
            case Kind::Grey:
                // Grey pictures widened to colour keep red, green and blue equal.
                for (int x = 0; x < width; ++x) {
                    line[x] = (grey[size_t(qRed(line[x]))] & 0xFFFFFFu) | (line[x] & 0xFF000000u);
                }
                break;
            case Kind::Unchanged:
                break;
        }
    }

    // Rows of a detached image, through its raw pointer: QImage::scanLine() is not safe to call
    // from several threads at once.
    void rows(uchar* bits, qsizetype bytesPerLine, int width, int first, int last) const {
        for (int y = first; y < last; ++y) {
            row(reinterpret_cast<QRgb*>(bits + y * bytesPerLine), width);
        }
    }

    QRgb colour(QRgb in) const {
        switch (kind) {
            case Kind::Matrix:
                return pixel(in);
            case Kind::Lcms: {
                QRgb out = in;
                cmsDoTransform(transform.get(), &in, &out, 1);
                return out;
            }
            case Kind::Grey:
                return (grey[size_t(qRed(in))] & 0xFFFFFFu) | (in & 0xFF000000u);
            case Kind::Unchanged:
                break;
        }
        return in;
    }
};

class ColourConverter::Private {
public:
    Profile target;
    QByteArray targetBytes;
    bool targetIsSrgb = true;
    mutable std::mutex lock;
    mutable QHash<QByteArray, std::shared_ptr<const Conversion>> cache;

    std::shared_ptr<const Conversion> conversionFor(const QByteArray& source) const {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = cache.constFind(source); found != cache.constEnd()) {
            return found.value();
        }
        if (cache.size() >= kMaxCached) {
            cache.clear();
        }
        auto made = build(source);
        cache.insert(source, made);
        return made;
    }

private:
    std::shared_ptr<const Conversion> build(const QByteArray& source) const {
        auto conversion = std::make_shared<Conversion>();
        // The very profile of the target converts nothing, whatever a round trip through its
        // tables would make of it.
        if ((source.isEmpty() && targetIsSrgb) || source == targetBytes) {
            return conversion;
        }
        const Profile input = openProfile(source);
        const cmsColorSpaceSignature space = input ? cmsGetColorSpace(input.get()) : cmsSigRgbData;
        // A profile that cannot be read, or is neither RGB nor grey, is no profile: sRGB.
        if (!source.isEmpty() && (!input || (space != cmsSigGrayData && space != cmsSigRgbData))) {
            return build({});
        }
        if (space == cmsSigGrayData) {
            buildGrey(input.get(), *conversion);
        } else if (space == cmsSigRgbData) {
            if (!buildMatrix(input.get(), *conversion)) {
                conversion->transform.reset(
                    cmsCreateTransform(input.get(), kPixelType, target.get(), kPixelType,
                                       INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE));
                if (!conversion->transform) {
                    return source.isEmpty() ? conversion : build({});
                }
                conversion->kind = Conversion::Kind::Lcms;
            }
            if (movesNothing(*conversion)) {
                conversion->kind = Conversion::Kind::Unchanged;
            }
        }
        return conversion;
    }

    // Probes the darkest levels, where curves differ most, and a spread of the rest, in every
    // mix of the three channels.
    static bool movesNothing(const Conversion& conversion) {
        constexpr int kLevels[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 128, 180, 230, 254, 255};
        for (int r : kLevels) {
            for (int g : kLevels) {
                for (int b : kLevels) {
                    const QRgb out = conversion.colour(qRgb(r, g, b));
                    if (std::abs(qRed(out) - r) > kUnchangedLevels ||
                        std::abs(qGreen(out) - g) > kUnchangedLevels ||
                        std::abs(qBlue(out) - b) > kUnchangedLevels) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    void buildGrey(cmsHPROFILE input, Conversion& conversion) const {
        const Transform transform(cmsCreateTransform(input, TYPE_GRAY_8, target.get(), kPixelType,
                                                     INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
        if (!transform) {
            return;
        }
        std::array<quint8, 256> levels{};
        for (int i = 0; i < 256; ++i) {
            levels[size_t(i)] = quint8(i);
        }
        std::array<QRgb, 256> colours{};
        cmsDoTransform(transform.get(), levels.data(), colours.data(), 256);
        bool same = true;
        for (int i = 0; i < 256; ++i) {
            colours[size_t(i)] |= 0xFF000000u;
            same = same && colours[size_t(i)] == qRgb(i, i, i);
        }
        if (!same) {
            conversion.grey = colours;
            conversion.kind = Conversion::Kind::Grey;
        }
    }

    // Matrix-and-curves on both sides: the whole conversion is three curves, a 3 x 3 matrix
    // and three inverse curves, which tables do several times faster than a general transform.
    bool buildMatrix(cmsHPROFILE input, Conversion& conversion) const {
        if (!cmsIsMatrixShaper(input) || !cmsIsMatrixShaper(target.get())) {
            return false;
        }
        double in[3][3];
        double out[3][3];
        double outInverse[3][3];
        if (!colourants(input, in) || !colourants(target.get(), out) || !invert(out, outInverse)) {
            return false;
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k) {
                    v += outInverse[r][k] * in[k][c];
                }
                if (std::abs(v) >= kLargestCoefficient) {
                    return false;
                }
                conversion.matrix[r][c] = qint32(std::lround(v * kOne));
            }
        }
        conversion.encode.resize(size_t(3 * (kOne + 1)));
        for (int c = 0; c < 3; ++c) {
            const auto* sourceCurve =
                static_cast<const cmsToneCurve*>(cmsReadTag(input, kCurveTags[c]));
            const auto* targetCurve =
                static_cast<const cmsToneCurve*>(cmsReadTag(target.get(), kCurveTags[c]));
            if (sourceCurve == nullptr || targetCurve == nullptr) {
                return false;
            }
            const Curve inverse(cmsReverseToneCurve(targetCurve));
            if (!inverse) {
                return false;
            }
            for (int v = 0; v < 256; ++v) {
                const float light = cmsEvalToneCurveFloat(sourceCurve, float(v) / 255.0f);
                conversion.linear[size_t(c)][size_t(v)] =
                    qint32(std::lround(std::clamp(light, 0.0f, 1.0f) * kOne));
            }
            for (int step = 0; step <= kOne; ++step) {
                const float encoded = cmsEvalToneCurveFloat(inverse.get(), float(step) / kOne);
                conversion.encode[size_t(c * (kOne + 1) + step)] =
                    quint8(std::clamp(int(encoded * 255.0f + 0.5f), 0, 255));
            }
        }
        conversion.kind = Conversion::Kind::Matrix;
        return true;
    }
};

ColourConverter::ColourConverter(const QByteArray& target) : d(std::make_unique<Private>()) {
    quietLcms();
    if (!target.isEmpty()) {
        Profile profile = openProfile(target);
        // A display profile must describe RGB and be usable as an output.
        if (isRgb(profile.get()) &&
            cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT)) {
            d->target = std::move(profile);
            d->targetBytes = target;
            d->targetIsSrgb = false;
        }
    }
    if (!d->target) {
        d->target = openProfile({});
    }
    if (!d->targetIsSrgb) {
        // A target that is sRGB in all but its bytes converts nothing.
        d->targetIsSrgb = d->conversionFor({})->kind == Conversion::Kind::Unchanged;
        d->cache.clear();
    }
}

ColourConverter::~ColourConverter() = default;

bool ColourConverter::TargetIsSrgb() const {
    return d->targetIsSrgb;
}

bool ColourConverter::Unchanged(const QByteArray& source) const {
    if (source.isEmpty() && d->targetIsSrgb) {
        return true;
    }
    return d->conversionFor(source)->kind == Conversion::Kind::Unchanged;
}

QByteArray ColourConverter::TargetProfile() const {
    return d->targetIsSrgb ? QByteArray() : d->targetBytes;
}

ColourConverter::RowConversion ColourConverter::RowConverter(const QByteArray& source) const {
    if (source.isEmpty() && d->targetIsSrgb) {
        return {};
    }
    std::shared_ptr<const Conversion> conversion = d->conversionFor(source);
    // Rows of colour pixels under a grey profile are taken as sRGB.
    if (conversion->kind == Conversion::Kind::Grey) {
        conversion = d->conversionFor({});
    }
    if (conversion->kind != Conversion::Kind::Matrix &&
        conversion->kind != Conversion::Kind::Lcms) {
        return {};
    }
    return [conversion](QRgb* line, int width) { conversion->row(line, width); };
}

QImage ColourConverter::Convert(QImage image, const QByteArray& source) const {
    if (image.isNull() || (source.isEmpty() && d->targetIsSrgb)) {
        return image;
    }
    std::shared_ptr<const Conversion> conversion = d->conversionFor(source);
    if (conversion->kind == Conversion::Kind::Unchanged) {
        return image;
    }
    const QImage::Format format = image.format();
    // A grey profile fits grey pixels only; colour ones are taken as sRGB.
    if (conversion->kind == Conversion::Kind::Grey && !image.isGrayscale()) {
        conversion = d->conversionFor({});
        if (conversion->kind == Conversion::Kind::Unchanged) {
            return image;
        }
    }
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
        format == QImage::Format_MonoLSB) {
        QImage result = image;
        QList<QRgb> table = image.colorTable();
        for (QRgb& entry : table) {
            entry = conversion->colour(entry);
        }
        result.setColorTable(table);
        return result;
    }
    const bool ready = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    QImage result = ready ? std::move(image)
                          : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32);
    if (result.isNull()) {
        return image;
    }
    // Detached once, before the rows are shared out.
    uchar* bits = result.bits();
    const qsizetype bytesPerLine = result.bytesPerLine();
    const int width = result.width();
    const int height = result.height();
    const unsigned threads = std::thread::hardware_concurrency();
    if (qint64(width) * height < kSplitPixels || threads < 2) {
        conversion->rows(bits, bytesPerLine, width, 0, height);
        return result;
    }
    const int bands = int(std::min(threads, 4u));
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band) {
        helpers.emplace_back([&, band] {
            conversion->rows(bits, bytesPerLine, width, height * band / bands,
                             height * (band + 1) / bands);
        });
    }
    conversion->rows(bits, bytesPerLine, width, 0, height / bands);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return result;
}

namespace {

std::mutex outputLock;
std::shared_ptr<const ColourConverter>& outputSlot() {
    static std::shared_ptr<const ColourConverter> output = std::make_shared<ColourConverter>();
    return output;
}

}  // namespace

std::shared_ptr<const ColourConverter> ColourConverter::Output() {
    const std::lock_guard<std::mutex> guard(outputLock);
    return outputSlot();
}

void ColourConverter::SetOutput(const QByteArray& target) {
    auto converter = std::make_shared<const ColourConverter>(target);
    const std::lock_guard<std::mutex> guard(outputLock);
    outputSlot() = std::move(converter);
}

namespace {

// SMPTE ST 2084 (PQ): signal to light, with the reference white of 203 cd/m² at 1 and
// brighter highlights clipped, since the display is taken as one of standard range.
float pqToLinear(float signal) {
    const double m1 = 2610.0 / 16384.0;
    const double m2 = 2523.0 / 4096.0 * 128.0;
    const double c1 = 3424.0 / 4096.0;
    const double c2 = 2413.0 / 4096.0 * 32.0;
    const double c3 = 2392.0 / 4096.0 * 32.0;
    const double p = std::pow(double(signal), 1.0 / m2);
    const double nits = 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
    return float(std::min(nits / 203.0, 1.0));
}

// ARIB STD-B67 (HLG): signal to scene light, with the reference white (75 % signal) at 1.
float hlgToLinear(float signal) {
    const double a = 0.17883277;
    const double b = 0.28466892;
    const double c = 0.55991073;
    auto light = [&](double e) {
        return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
    };
    return float(std::min(light(signal) / light(0.75), 1.0));
}

cmsToneCurve* curveFor(int transfer) {
    switch (transfer) {
        case 1:  // BT.709
        case 6:  // BT.601
        case 14:
        case 15: {  // BT.2020
            const double params[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
            return cmsBuildParametricToneCurve(nullptr, 4, params);
        }
        case 4:
        case 5:
        case 8: {
            const double params[1] = {transfer == 4 ? 2.2 : transfer == 5 ? 2.8 : 1.0};
            return cmsBuildParametricToneCurve(nullptr, 1, params);
        }
        case 16:
        case 18: {
            constexpr int kSteps = 4096;
            std::vector<float> values(kSteps);
            for (int i = 0; i < kSteps; ++i) {
                const float signal = float(i) / float(kSteps - 1);
                values[size_t(i)] = transfer == 16 ? pqToLinear(signal) : hlgToLinear(signal);
            }
            return cmsBuildTabulatedToneCurveFloat(nullptr, kSteps, values.data());
        }
        default: {
            const double params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(nullptr, 4, params);
        }
    }
}

bool near(double a, double b) {
    return std::abs(a - b) < 5e-4;
}

}  // namespace

QByteArray ProfileFromCicp(const Chromaticities& p, int transfer) {
    quietLcms();
    const bool srgbPrimaries = near(p.redX, 0.64) && near(p.redY, 0.33) && near(p.greenX, 0.30) &&
                               near(p.greenY, 0.60) && near(p.blueX, 0.15) && near(p.blueY, 0.06) &&
                               near(p.whiteX, 0.3127) && near(p.whiteY, 0.3290);
    const bool srgbCurve = transfer == 13 || transfer == 2 || transfer == 0;
    if (srgbPrimaries && srgbCurve) {
        return {};
    }
    if (p.whiteY <= 0 || p.redY <= 0 || p.greenY <= 0 || p.blueY <= 0) {
        return {};
    }
    const cmsCIExyY white{p.whiteX, p.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{
        {p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
    const Curve curve(curveFor(transfer));
    if (!curve) {
        return {};
    }
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    if (!profile) {
        return {};
    }
    cmsMD5computeID(profile.get());
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    return bytes;
}

}  // namespace lorvane
