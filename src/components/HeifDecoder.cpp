/*
 * Decodes HEIF and AVIF through libheif, and sniffs their size and rotation from the boxes without
 * it. DecodeHeif has libheif read the caller's bytes in place, then records the primary image's
 * file depth and colour profile. With a size limit it decodes one picture, preferring an embedded
 * thumbnail that covers the limit. Without one it decodes the primary and the other top-level
 * images among the first kMaxImages listed, under one shared byte budget. decodeHandle turns a
 * handle into an RGB32 or ARGB32 image and reduces deep samples itself. SniffHeif checks the ftyp
 * brands and walks meta through boxesIn to find the primary item's ispe and irot.
 */
#include "components/HeifDecoder.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <libheif/heif.h>

#include "colour/ColourConverter.h"
#include "components/formats/HeaderBytes.h"

namespace lorvane {

namespace {

// Bounds each side both in this code's checks and in the limit handed to libheif.
constexpr int kMaxSide = 32767;
// Bursts and collections beyond this many images are left out.
constexpr int kMaxImages = 64;

// Deleters let the unique_ptr aliases below release each libheif object on every return path.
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
    // call_once keeps concurrent decoders from initialising libheif twice.
    std::call_once(once, [] { heif_init(nullptr); });
}

QString tooLarge(int width, int height) {
    return QStringLiteral("The image is too large to open (%1 x %2 pixels)").arg(width).arg(height);
}

// Maps libheif errors to one of three messages; any other error, or Ok with no image, reads as
// damaged.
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

// A null image means failure, and reason then says why.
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
    // Each sample is clamped to max and scaled with rounding: at 10 bits, 512 gives (512*255 +
    // 511) / 1023 = 128, and 1023 gives 255.
    const unsigned max = (1u << bits) - 1;
    const int channels = alpha ? 4 : 3;
    auto eight = [max](const uchar* p) {
        const unsigned value = std::min<unsigned>(unsigned(p[0] | (p[1] << 8)), max);
        return int((value * 255 + max / 2) / max);
    };
    for (int y = 0; y < height; ++y) {
        const uchar* in = plane + qsizetype(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Six bytes per pixel without alpha and eight with it, two per channel.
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
    // The declared size is checked before decoding so an oversized image is never allocated.
    if (width > kMaxSide || height > kMaxSide || qint64(width) * height * 4 > maxBytes) {
        return {{}, tooLarge(width, height)};
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    // Deep images are taken as 16-bit little-endian interleaved and 8-bit ones as bytes; alpha
    // adds a fourth channel in either case.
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
    // The decoded plane's own size is checked again, since the copy below uses it rather than the
    // handle's.
    if (plane == nullptr || outWidth <= 0 || outHeight <= 0 || outWidth > kMaxSide ||
        outHeight > kMaxSide || qint64(outWidth) * outHeight * 4 > maxBytes) {
        return {{}, QStringLiteral("The file is truncated or damaged")};
    }
    // Alpha that libheif reports as premultiplied keeps Qt's premultiplied format so that it is
    // not multiplied again.
    const QImage::Format format = !alpha ? QImage::Format_RGB32
                                  : heif_image_handle_is_premultiplied_alpha(handle)
                                      ? QImage::Format_ARGB32_Premultiplied
                                      : QImage::Format_ARGB32;
    QImage result;
    if (deep) {
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        // The range is clamped to 9..16 so that max in fromDeep is at least 511 and still fits the
        // 16-bit samples.
        result =
            fromDeep(plane, stride, outWidth, outHeight, std::clamp(bits, 9, 16), alpha, format);
    } else {
        // Qt's converters are vectorised; the wrapped plane lives until this returns.
        const QImage wrapped(plane, outWidth, outHeight, stride,
                             alpha ? (format == QImage::Format_ARGB32_Premultiplied
                                          ? QImage::Format_RGBA8888_Premultiplied
                                          : QImage::Format_RGBA8888)
                                   : QImage::Format_RGB888);
        // The conversion always changes format, so result owns its own pixels after image releases
        // the plane.
        result = wrapped.convertToFormat(format);
    }
    if (result.isNull()) {
        // A null result here means the 32-bit copy could not be allocated.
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
    // At most kMaxImages thumbnail ids are listed.
    std::vector<heif_item_id> ids(size_t(std::min(count, kMaxImages)));
    const int listed =
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
    // The primary's aspect ratio; the height is floored at 1 to avoid dividing by zero.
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
        // A thumbnail must cover maxSize in both sides and stay within 2% of the primary's shape:
        // for a 4000x3000 primary (1.333), 320x240 passes, while 320x320 is off by 0.333, beyond
        // 0.027.
        if (width < maxSize.width() || height < maxSize.height() ||
            std::abs(double(width) / height - shape) > 0.02 * shape) {
            continue;
        }
        // Among those that pass, the narrowest is kept as the cheapest to decode.
        if (!best || width < heif_image_handle_get_width(best.get())) {
            best = std::move(thumbnail);
        }
    }
    return best;
}

// The image's colour profile: its ICC bytes, or one made from its nclx primaries and curve;
// empty for sRGB and for images that name none.
QByteArray profileOf(heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
        case heif_color_profile_type_prof:
        case heif_color_profile_type_rICC: {
            const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
            // Profiles that are empty or over 64 MiB are taken as none.
            if (size == 0 || size > (size_t(64) << 20)) {
                return {};
            }
            QByteArray bytes(qsizetype(size), '\0');
            if (heif_image_handle_get_raw_color_profile(handle, bytes.data()).code !=
                heif_error_Ok) {
                return {};
            }
            return bytes;
        }
        case heif_color_profile_type_nclx: {
            heif_color_profile_nclx* nclx = nullptr;
            if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok ||
                nclx == nullptr) {
                return {};
            }
            const Chromaticities primaries{
                nclx->color_primary_red_x,   nclx->color_primary_red_y,
                nclx->color_primary_green_x, nclx->color_primary_green_y,
                nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                nclx->color_primary_white_x, nclx->color_primary_white_y};
            const int transfer = int(nclx->transfer_characteristics);
            // Freed once its values are copied, before the profile is built from them.
            heif_nclx_color_profile_free(nclx);
            return ProfileFromCicp(primaries, transfer);
        }
        default:
            return {};
    }
}

int fileDepth(heif_image_handle* handle) {
    // Luma bits times the channel count: 8-bit colour with alpha gives 32, and 10-bit grey gives
    // 10.
    const int luma = std::max(1, heif_image_handle_get_luma_bits_per_pixel(handle));
    const bool grey = heif_image_handle_get_chroma_bits_per_pixel(handle) <= 0;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    return luma * ((grey ? 1 : 3) + (alpha ? 1 : 0));
}

// One box: where its contents start and end, and its type.
struct Box {
    // start is just past the box header; end is exclusive.
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray type;
};

// The boxes between `from` and `to`, each within them; a box that overruns ends the list.
QList<Box> boxesIn(const HeaderBytes& b, qsizetype from, qsizetype to) {
    QList<Box> boxes;
    // The scan stops after 4096 boxes so a long run of tiny boxes cannot hold it up.
    for (qsizetype pos = from; pos + 8 <= to && boxes.size() < 4096;) {
        qsizetype size = b.be32(pos);
        qsizetype header = 8;
        // A size of 1 means a 64-bit size follows; it is accepted only when its high half is 0, so
        // 1 with halves 0 and 24 gives an 8-byte content after a 16-byte header.
        if (size == 1) {
            if (b.be32(pos + 8) != 0) {
                break;
            }
            size = b.be32(pos + 12);
            header = 16;
        } else if (size == 0) {
            // A size of 0 means the box runs to the end of the range.
            size = to - pos;
        }
        // A box must cover its own header and stay inside the range; the first one that fails ends
        // the list.
        if (size < header || size > to - pos) {
            break;
        }
        const QByteArray type =
            b.has(pos + 4, 4) ? b.data().sliced(pos + 4, 4).toByteArray() : QByteArray();
        boxes.append({pos + header, pos + size, type});
        pos += size;
    }
    return boxes;
}

// Returns the first box of that type, if any.
std::optional<Box> find(const QList<Box>& boxes, const char* type) {
    for (const Box& box : boxes) {
        if (box.type == type) {
            return box;
        }
    }
    return std::nullopt;
}

// The primary item's ispe size and irot turn, from the meta box's pitm, ipco and ipma.
void primaryGeometry(const HeaderBytes& b, qsizetype from, ImageHeader* header) {
    // Searches the top-level boxes that follow ftyp.
    const std::optional<Box> meta = find(boxesIn(b, from, b.size()), "meta");
    if (!meta || !b.has(meta->start, 4)) {
        return;
    }
    // meta, pitm, ipma and the properties below are full boxes: a version and 3 bytes of flags.
    const QList<Box> children = boxesIn(b, meta->start + 4, meta->end);
    const std::optional<Box> pitm = find(children, "pitm");
    const std::optional<Box> iprp = find(children, "iprp");
    if (!pitm || !iprp) {
        return;
    }
    const quint32 primary =
        b.u8(pitm->start) == 0 ? b.be16(pitm->start + 4) : b.be32(pitm->start + 4);
    const QList<Box> properties = boxesIn(b, iprp->start, iprp->end);
    const std::optional<Box> ipco = find(properties, "ipco");
    const std::optional<Box> ipma = find(properties, "ipma");
    if (!ipco || !ipma) {
        return;
    }
    const QList<Box> listed = boxesIn(b, ipco->start, ipco->end);
    const int version = b.u8(ipma->start);
    // Flag bit 0 selects 15-bit property indices; otherwise they are 7 bits, and the masks drop
    // each index's top bit.
    const bool wideIndex = (b.u8(ipma->start + 3) & 1) != 0;
    const quint32 entries = b.be32(ipma->start + 4);
    qsizetype pos = ipma->start + 8;
    for (quint32 entry = 0; entry < entries && pos < ipma->end; ++entry) {
        const quint32 item = version < 1 ? b.be16(pos) : b.be32(pos);
        pos += version < 1 ? 2 : 4;
        const int count = b.u8(pos);
        pos += 1;
        for (int i = 0; i < count && pos < ipma->end; ++i) {
            const qsizetype index = wideIndex ? (b.be16(pos) & 0x7FFF) : (b.u8(pos) & 0x7F);
            pos += wideIndex ? 2 : 1;
            // Property indices are 1-based into ipco, so 0 and out-of-range indices are skipped.
            if (item != primary || index < 1 || index > listed.size()) {
                continue;
            }
            const Box& property = listed[index - 1];
            if (property.type == "ispe" && property.end - property.start >= 12) {
                // ispe holds width then height as 32-bit values after its version and flags.
                header->size = DeclaredSize(b.be32(property.start + 4), b.be32(property.start + 8));
            } else if (property.type == "irot" && property.end > property.start &&
                       (b.u8(property.start) & 1) != 0) {
                header->transformation = QImageIOHandler::TransformationRotate90;
            }
        }
        // Only the first entry for the primary item is read.
        if (item == primary) {
            return;
        }
    }
}

}  // namespace

DecodedImage DecodeHeif(const QByteArray& data, QSize maxSize, qint64 maxBytes) {
    initialiseOnce();
    DecodedImage result;
    // Clears any frames already collected and returns a copy of result carrying the reason.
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
    // libheif reads data in place, so context must not outlive this call, and it does not.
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
    result.iccProfile = profileOf(primary.get());

    // With a valid maxSize only one picture is returned; a thumbnail that fails to decode falls
    // back to the primary.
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
    // Counts decoded bytes so the other images get only what is left of maxBytes.
    qint64 bytes = first.image.sizeInBytes();
    result.frames.append(first.image);

    const int count =
        std::min(heif_context_get_number_of_top_level_images(context.get()), kMaxImages);
    // A negative count from libheif is treated as 0.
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
        // The primary was decoded above, so it is skipped here.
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

ImageHeader SniffHeif(const QByteArray& head) {
    const HeaderBytes b(head);
    ImageHeader header;
    // ftyp must be the first box, with its type after the 4-byte size.
    if (!b.startsWith(4, "ftyp")) {
        return header;
    }
    // The major brand, then the compatible ones after the minor version.
    const qsizetype ftypEnd = std::min<qsizetype>(b.be32(0), b.size());
    bool heif = false;
    bool avif = false;
    // Reads the major brand at 8, skips the minor version at 12, then reads compatible brands from
    // 16 on: positions 8, 16, 20 and so on.
    for (qsizetype pos = 8; pos + 4 <= ftypEnd; pos += pos == 8 ? 8 : 4) {
        const QByteArray brand = head.mid(pos, 4);
        avif = avif || brand == "avif" || brand == "avis";
        heif = heif || brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" ||
               brand == "heim" || brand == "heis" || brand == "hevm" || brand == "hevs" ||
               brand == "mif1" || brand == "msf1";
    }
    if (!avif && !heif) {
        return header;
    }
    // A file that lists both AVIF and HEIF brands counts as AVIF.
    header.format = avif ? ImageFormat::Avif : ImageFormat::Heif;
    header.qtFormat = avif ? "avif" : "heif";
    primaryGeometry(b, ftypEnd, &header);
    return header;
}

}  // namespace lorvane
