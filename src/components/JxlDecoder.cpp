#include "components/JxlDecoder.h"

#include <QImage>

#include "components/formats/Exif.h"
#include "components/formats/HeaderBytes.h"

#include <algorithm>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

namespace lorvane {

namespace {

constexpr int kMaxSide = 32767;
// Animations beyond this many frames are cut short.
constexpr int kMaxFrames = 1000;

QString tooLarge(quint32 width, quint32 height) {
    return QStringLiteral("The image is too large to open (%1 x %2 pixels)").arg(width).arg(height);
}

QString damaged() {
    return QStringLiteral("The file is truncated or damaged");
}

// Grey with alpha, two bytes a pixel, to 32-bit colour.
QImage fromGreyAlpha(const QImage& pairs, int width) {
    QImage image(width, pairs.height(), QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;
    }
    for (int y = 0; y < image.height(); ++y) {
        const uchar* in = pairs.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 2) {
            out[x] = qRgba(in[0], in[0], in[0], in[1]);
        }
    }
    return image;
}

bool isSrgb(const JxlColorEncoding& encoding) {
    const bool space =
        encoding.color_space == JXL_COLOR_SPACE_GRAY ||
        (encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.primaries == JXL_PRIMARIES_SRGB);
    return space && encoding.white_point == JXL_WHITE_POINT_D65 &&
           encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The colour profile of the pixels libjxl hands out; empty for sRGB.
QByteArray dataProfile(const JxlDecoder* decoder) {
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &encoding) == JXL_DEC_SUCCESS &&
        isSrgb(encoding)) {
        return {};
    }
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > (size_t(64) << 20)) {
        return {};
    }
    QByteArray bytes(qsizetype(size), '\0');
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t*>(bytes.data()),
                                       size) != JXL_DEC_SUCCESS) {
        return {};
    }
    return bytes;
}

// The codestream's bits, least significant first; reads past the end give zeros.
class Bits {
public:
    Bits(const QByteArray& data, qsizetype start) : m_data(data), m_pos(start * 8) {}
    quint32 read(int count) {
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++m_pos) {
            const qsizetype byte = m_pos / 8;
            if (byte < m_data.size() && ((quint8(m_data[byte]) >> (m_pos % 8)) & 1) != 0) {
                value |= 1u << i;
            }
        }
        return value;
    }
    // The size distribution of the size header: 9, 13, 18 or 30 bits, plus one.
    quint32 size() {
        static const int kBits[4] = {9, 13, 18, 30};
        return read(kBits[read(2)]) + 1;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos;
};

// Where the codestream starts: after the signature of a bare one, or inside the container's
// jxlc box or first jxlp box (whose first four bytes number the part).
qsizetype codestreamStart(const HeaderBytes& b) {
    if (b.startsWith(0, "\xFF\x0A")) {
        return 2;
    }
    for (qsizetype pos = 0; pos + 8 <= b.size();) {
        const qsizetype size = b.be32(pos);
        if (b.startsWith(pos + 4, "jxlc")) {
            return b.startsWith(pos + 8, "\xFF\x0A") ? pos + 10 : -1;
        }
        if (b.startsWith(pos + 4, "jxlp")) {
            return b.startsWith(pos + 12, "\xFF\x0A") ? pos + 14 : -1;
        }
        if (size < 8) {
            return -1;
        }
        pos += size;
    }
    return -1;
}

}  // namespace

ImageHeader SniffJxl(const QByteArray& head) {
    const HeaderBytes b(head);
    ImageHeader header;
    if (!b.startsWith(0, "\xFF\x0A") && !b.startsWith(0, "\0\0\0\x0CJXL \x0D\x0A\x87\x0A")) {
        return header;
    }
    header.format = ImageFormat::Jxl;
    header.qtFormat = "jxl";
    const qsizetype start = codestreamStart(b);
    if (start < 0) {
        return header;
    }
    // The size header: small sizes in multiples of 8, else a size distribution; the width as
    // a fixed ratio of the height, or its own size.
    Bits bits(head, start);
    const bool small = bits.read(1) != 0;
    const quint32 height = small ? (bits.read(5) + 1) * 8 : bits.size();
    const quint32 ratio = bits.read(3);
    static const quint32 kRatios[8][2] = {{1, 1}, {1, 1},  {12, 10}, {4, 3},
                                          {3, 2}, {16, 9}, {5, 4},   {2, 1}};
    const quint32 width = ratio != 0
                              ? quint32(quint64(height) * kRatios[ratio][0] / kRatios[ratio][1])
                          : small ? (bits.read(5) + 1) * 8
                                  : bits.size();
    header.size = DeclaredSize(width, height);
    // The image metadata: unless all default, the orientation among its extra fields.
    if (bits.read(1) == 0 && bits.read(1) != 0) {
        header.transformation = TransformationOfOrientation(int(bits.read(3)) + 1);
    }
    return header;
}

DecodedImage DecodeJxl(const QByteArray& data, QSize maxSize, qint64 maxBytes) {
    DecodedImage result;
    auto fail = [&result](const QString& reason) {
        result.frames.clear();
        result.reason = reason;
        return result;
    };
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    const JxlThreadParallelRunnerPtr runner =
        JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!decoder || !runner ||
        JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                     JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS) {
        return fail(damaged());
    }
    // Straight alpha, as the rest of the program keeps it.
    JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE);
    JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(data.constData()),
                       size_t(data.size()));
    JxlDecoderCloseInput(decoder.get());

    JxlBasicInfo info{};
    JxlPixelFormat pixels{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    bool grey = false;
    bool alpha = false;
    QImage frame;
    qint64 bytes = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        switch (status) {
            case JXL_DEC_BASIC_INFO: {
                if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                    return fail(damaged());
                }
                if (info.xsize == 0 || info.ysize == 0) {
                    return fail(damaged());
                }
                if (info.xsize > quint32(kMaxSide) || info.ysize > quint32(kMaxSide) ||
                    qint64(info.xsize) * info.ysize * 4 > maxBytes) {
                    return fail(tooLarge(info.xsize, info.ysize));
                }
                grey = info.num_color_channels == 1;
                alpha = info.alpha_bits > 0;
                pixels.num_channels = grey ? (alpha ? 2 : 1) : 4;
                result.bitsPerPixel =
                    int(info.bits_per_sample * info.num_color_channels + info.alpha_bits);
                break;
            }
            case JXL_DEC_COLOR_ENCODING: {
                // A lossy (XYB) picture can be handed out in any colour space: in the one its
                // file names when it names one (sRGB, Display P3, ...), else in sRGB. A lossless
                // one comes in its own, whatever is asked.
                if (!info.uses_original_profile) {
                    JxlColorEncoding wanted{};
                    if (JxlDecoderGetColorAsEncodedProfile(decoder.get(), nullptr,
                                                           JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                           &wanted) != JXL_DEC_SUCCESS) {
                        JxlColorEncodingSetToSRGB(&wanted, grey ? JXL_TRUE : JXL_FALSE);
                    }
                    JxlDecoderSetPreferredColorProfile(decoder.get(), &wanted);
                }
                result.iccProfile = dataProfile(decoder.get());
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                // Orientations 5 to 8 turn the picture a quarter.
                const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
                const int width = int(turned ? info.ysize : info.xsize);
                const int height = int(turned ? info.xsize : info.ysize);
                if (!result.frames.isEmpty() && bytes + qint64(width) * height * 4 > maxBytes) {
                    // Frames beyond the memory budget are left out; the first ones stand.
                    return result;
                }
                const QImage::Format format = grey && !alpha ? QImage::Format_Grayscale8
                                              : grey         ? QImage::Format_Grayscale16
                                              : alpha        ? QImage::Format_RGBA8888
                                                             : QImage::Format_RGBX8888;
                frame = QImage(width, height, format);
                size_t needed = 0;
                if (frame.isNull() ||
                    JxlDecoderImageOutBufferSize(decoder.get(), &pixels, &needed) !=
                        JXL_DEC_SUCCESS ||
                    needed > size_t(frame.sizeInBytes()) ||
                    JxlDecoderSetImageOutBuffer(decoder.get(), &pixels, frame.bits(),
                                                size_t(frame.sizeInBytes())) != JXL_DEC_SUCCESS) {
                    return fail(frame.isNull() ? tooLarge(info.xsize, info.ysize) : damaged());
                }
                break;
            }
            case JXL_DEC_FULL_IMAGE: {
                // Grey with alpha travels as byte pairs in a 16-bit grey image of the same
                // row length.
                const QImage shown = grey && alpha ? fromGreyAlpha(frame, frame.width())
                                     : grey        ? frame
                                            : frame.convertToFormat(alpha ? QImage::Format_ARGB32
                                                                          : QImage::Format_RGB32);
                if (shown.isNull()) {
                    return fail(tooLarge(info.xsize, info.ysize));
                }
                bytes += shown.sizeInBytes();
                result.frames.append(shown);
                frame = QImage();
                if (maxSize.isValid() || result.frames.size() >= kMaxFrames) {
                    return result;
                }
                break;
            }
            case JXL_DEC_SUCCESS:
                if (result.frames.isEmpty()) {
                    return fail(damaged());
                }
                return result;
            case JXL_DEC_NEED_MORE_INPUT:
                // All of the file was given: it ends early. Frames already shown stand.
                if (!result.frames.isEmpty()) {
                    return result;
                }
                return fail(damaged());
            case JXL_DEC_ERROR:
            default:
                if (!result.frames.isEmpty() && info.have_animation) {
                    return result;
                }
                return fail(damaged());
        }
    }
}

}  // namespace lorvane
