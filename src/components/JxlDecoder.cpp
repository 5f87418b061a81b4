#include "components/JxlDecoder.h"

#include <QImage>

#include <algorithm>

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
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

}  // namespace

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
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS) {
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
