#include "components/HeifDecoder.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <libheif/heif.h>

namespace lorvane {

namespace {

constexpr int kMaxSide = 32767;
// Bursts and collections beyond this many images are left out.
constexpr int kMaxImages = 64;

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Options = std::unique_ptr<heif_decoding_options, OptionsFree>;

void initialiseOnce() {
    // Registers the built-in codecs; kept for the life of the process.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

QString tooLarge(int width, int height) {
    return QStringLiteral("The image is too large to open (%1 x %2 pixels)").arg(width).arg(height);
}

QString reasonFor(const heif_error& error) {
    if (error.code == heif_error_Unsupported_feature &&
        (error.subcode == heif_suberror_Unsupported_codec ||
         error.subcode == heif_suberror_Unsupported_image_type)) {
        return QStringLiteral("The file holds a kind of HEIF image that cannot be read");
    }
    if (error.code == heif_error_Memory_allocation_error) {
        return QStringLiteral("The image is too large to open");
    }
    return QStringLiteral("The file is truncated or damaged");
}

struct Picture {
    QImage image;
    QString reason;
};

// 10- and 12-bit samples, little-endian in 16 bits, to 8 bits with rounding.
QImage fromDeep(const uchar* plane, int stride, int width, int height, int bits, bool alpha,
                QImage::Format format) {
    QImage image(width, height, format);
    if (image.isNull()) {
        return image;
    }
    const unsigned max = (1u << bits) - 1;
    const int channels = alpha ? 4 : 3;
    auto eight = [max](const uchar* p) {
        const unsigned value = std::min<unsigned>(unsigned(p[0] | (p[1] << 8)), max);
        return int((value * 255 + max / 2) / max);
    };
    for (int y = 0; y < height; ++y) {
        const uchar* in = plane + qsizetype(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += channels * 2) {
            out[x] = qRgba(eight(in), eight(in + 2), eight(in + 4), alpha ? eight(in + 6) : 255);
        }
    }
    return image;
}

Picture decodeHandle(heif_image_handle* handle, qint64 maxBytes) {
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    if (width <= 0 || height <= 0) {
        return {{}, QStringLiteral("The file is truncated or damaged")};
    }
    if (width > kMaxSide || height > kMaxSide || qint64(width) * height * 4 > maxBytes) {
        return {{}, tooLarge(width, height)};
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const Options options(heif_decoding_options_alloc());
    // Deep images are brought to 8 bits here, with rounding; libheif would cut the low bits.
    options->convert_hdr_to_8bit = 0;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get());
    const Image image(decoded);
    if (error.code != heif_error_Ok || !image) {
        return {{}, reasonFor(error)};
    }
    const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr || outWidth <= 0 || outHeight <= 0 || outWidth > kMaxSide ||
        outHeight > kMaxSide || qint64(outWidth) * outHeight * 4 > maxBytes) {
        return {{}, QStringLiteral("The file is truncated or damaged")};
    }
    const QImage::Format format = !alpha ? QImage::Format_RGB32
                                  : heif_image_handle_is_premultiplied_alpha(handle)
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_ARGB32;
    QImage result;
    if (deep) {
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        result =
            fromDeep(plane, stride, outWidth, outHeight, std::clamp(bits, 9, 16), alpha, format);
    } else {
        // Qt's converters are vectorised; the wrapped plane lives until this returns.
        const QImage wrapped(plane, outWidth, outHeight, stride,
                             alpha ? (format == QImage::Format_ARGB32_Premultiplied
                                          ? QImage::Format_RGBA8888_Premultiplied
                                          : QImage::Format_RGBA8888)
                                   : QImage::Format_RGB888);
        result = wrapped.convertToFormat(format);
    }
    if (result.isNull()) {
        return {{}, tooLarge(outWidth, outHeight)};
    }
    return {result, {}};
}

// The smallest embedded thumbnail of the primary image's shape that still covers maxSize.
Handle coveringThumbnail(heif_image_handle* primary, QSize maxSize) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) {
        return {};
    }
    std::vector<heif_item_id> ids(size_t(std::min(count, kMaxImages)));
    const int listed =
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
    const double shape = double(heif_image_handle_get_width(primary)) /
                         std::max(1, heif_image_handle_get_height(primary));
    Handle best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &raw).code != heif_error_Ok) {
            continue;
        }
        Handle thumbnail(raw);
        const int width = heif_image_handle_get_width(thumbnail.get());
        const int height = heif_image_handle_get_height(thumbnail.get());
        if (width < maxSize.width() || height < maxSize.height() ||
            std::abs(double(width) / height - shape) > 0.02 * shape) {
            continue;
        }
        if (!best || width < heif_image_handle_get_width(best.get())) {
            best = std::move(thumbnail);
        }
    }
    return best;
}

int fileDepth(heif_image_handle* handle) {
    const int luma = std::max(1, heif_image_handle_get_luma_bits_per_pixel(handle));
    const bool grey = heif_image_handle_get_chroma_bits_per_pixel(handle) <= 0;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    return luma * ((grey ? 1 : 3) + (alpha ? 1 : 0));
}

}  // namespace

DecodedImage DecodeHeif(const QByteArray& data, QSize maxSize, qint64 maxBytes) {
    initialiseOnce();
    DecodedImage result;
    auto fail = [&result](const QString& reason) {
        result.frames.clear();
        result.reason = reason;
        return result;
    };
    const Context context(heif_context_alloc());
    if (!context) {
        return fail(QStringLiteral("The image is too large to open"));
    }
    // libheif's own guard, for the images it opens for itself (grid tiles, thumbnails).
    heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                  size_t(data.size()), nullptr);
    if (error.code != heif_error_Ok) {
        return fail(reasonFor(error));
    }
    heif_image_handle* rawPrimary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawPrimary);
    const Handle primary(rawPrimary);
    if (error.code != heif_error_Ok || !primary) {
        return fail(reasonFor(error));
    }
    result.bitsPerPixel = fileDepth(primary.get());

    if (maxSize.isValid()) {
        if (const Handle thumbnail = coveringThumbnail(primary.get(), maxSize)) {
            Picture small = decodeHandle(thumbnail.get(), maxBytes);
            if (!small.image.isNull()) {
                result.frames.append(small.image);
                return result;
            }
        }
        Picture picture = decodeHandle(primary.get(), maxBytes);
        if (picture.image.isNull()) {
            return fail(picture.reason);
        }
        result.frames.append(picture.image);
        return result;
    }

    Picture first = decodeHandle(primary.get(), maxBytes);
    if (first.image.isNull()) {
        return fail(first.reason);
    }
    qint64 bytes = first.image.sizeInBytes();
    result.frames.append(first.image);

    const int count =
        std::min(heif_context_get_number_of_top_level_images(context.get()), kMaxImages);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    const int listed =
        heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), int(ids.size()));
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* raw = nullptr;
        if (heif_context_get_image_handle(context.get(), ids[size_t(i)], &raw).code !=
            heif_error_Ok) {
            continue;
        }
        const Handle other(raw);
        if (heif_image_handle_is_primary_image(other.get())) {
            continue;
        }
        // The other images share what is left of the budget; one that fails is left out.
        Picture picture = decodeHandle(other.get(), maxBytes - bytes);
        if (picture.image.isNull()) {
            continue;
        }
        bytes += picture.image.sizeInBytes();
        result.frames.append(picture.image);
    }
    return result;
}

}  // namespace lorvane
