#include "components/JpegDecoder.h"

#include <QImage>

#include <sys/mman.h>

#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "colour/ColourConverter.h"
#include "components/formats/Exif.h"

namespace lorvane {

namespace {

// Beyond this many scans a progressive file is hostile or broken; libjpeg would otherwise
// re-decode the whole coefficient buffer for each one.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
    bool dataEndsEarly;
    bool tooManyScans;
};

struct ProgressManager {
    jpeg_progress_mgr pub;
    ErrorManager* errors;
};

extern "C" {

void onError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        ++cinfo->err->num_warnings;
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
            errors->truncated = true;
        } else if (cinfo->err->msg_code == JWRN_HIT_MARKER) {
            // The picture data stops before the last row; libjpeg would paint the rest grey.
            errors->dataEndsEarly = true;
        }
    }
}

void onOutput(j_common_ptr) {}

void onProgress(j_common_ptr cinfo) {
    auto* progress = reinterpret_cast<ProgressManager*>(cinfo->progress);
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        progress->errors->tooManyScans = true;
        std::longjmp(progress->errors->jump, 1);
    }
}

}  // extern "C"

void freeAligned(void* memory) {
    std::free(memory);
}

// Large images get memory backed by huge pages where the kernel offers them (transparent huge
// pages in "madvise" mode, Debian's default): a 24 MP image otherwise takes some 23 000 page
// faults while it is written, a third of the decode time.
QImage allocateImage(int width, int height, QImage::Format format) {
    constexpr size_t kHugePage = size_t(2) * 1024 * 1024;
    const int depth = format == QImage::Format_Grayscale8 ? 1 : 4;
    const qsizetype bytesPerLine = ((qsizetype(width) * depth + 31) / 32) * 32;
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes < 4 * kHugePage) {
        return QImage(width, height, format);
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) {
        return {};
    }
    madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(memory), width, height, bytesPerLine, format, freeAligned,
                  memory);
}

int reductionFor(QSize full, QSize maxSize) {
    if (!maxSize.isValid()) {
        return 1;
    }
    for (int k : {8, 4, 2}) {
        const int w = (full.width() + k - 1) / k;
        const int h = (full.height() + k - 1) / k;
        if (w >= maxSize.width() && h >= maxSize.height()) {
            return k;
        }
    }
    return 1;
}

// An ICC profile, stored in pieces of at most 64 KiB in APP2 segments that each start with
// "ICC_PROFILE", a NUL, the piece's number from 1 and the number of pieces. Empty when a piece
// is missing, repeated or numbered beyond the count: a profile put together wrongly would show
// wrong colours, none shows the picture as sRGB.
QByteArray iccProfile(jpeg_saved_marker_ptr markers) {
    constexpr unsigned kHeader = 14;
    std::array<std::optional<QByteArray>, 256> pieces;
    int count = 0;
    for (jpeg_saved_marker_ptr marker = markers; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 2 || marker->data_length < kHeader ||
            std::memcmp(marker->data, "ICC_PROFILE\0", 12) != 0) {
            continue;
        }
        const int number = marker->data[12];
        const int total = marker->data[13];
        if (total == 0 || number == 0 || number > total || (count != 0 && total != count) ||
            pieces[size_t(number)]) {
            return {};
        }
        count = total;
        pieces[size_t(number)] = QByteArray(reinterpret_cast<const char*>(marker->data) + kHeader,
                                            qsizetype(marker->data_length - kHeader));
    }
    QByteArray profile;
    for (int number = 1; number <= count; ++number) {
        if (!pieces[size_t(number)]) {
            return {};
        }
        profile += *pieces[size_t(number)];
    }
    return profile;
}

// Converts decoded rows to the display's colours while libjpeg decodes the next ones: on a
// second thread for a large picture, so that its conversion costs little more than the decode,
// and on the decoding thread for a small one, a band at a time while the rows are still in the
// cache.
class RowPipeline {
public:
    RowPipeline() = default;
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;
    ~RowPipeline() { finish(); }

    // Nothing happens for an empty conversion.
    void start(ColourConverter::RowConversion convert, QImage& image) {
        if (!convert) {
            return;
        }
        m_convert = std::move(convert);
        m_bits = image.bits();
        m_bytesPerLine = image.bytesPerLine();
        m_width = image.width();
        if (qint64(image.width()) * image.height() >= kThreadPixels &&
            std::thread::hardware_concurrency() > 1) {
            m_worker = std::thread([this] { work(); });
        }
    }

    // Rows [0, rows) are written.
    void decoded(int rows) {
        if (!m_convert) {
            return;
        }
        if (!m_worker.joinable()) {
            if (rows - m_converted >= kBand) {
                convert(m_converted, rows);
                m_converted = rows;
            }
            return;
        }
        if (rows - m_published >= kBand) {
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_ready = rows;
            }
            m_published = rows;
            m_wake.notify_one();
        }
    }

    // Converts every row written up to `rows` and ends the second thread.
    void finish(int rows = 0) {
        if (!m_convert) {
            return;
        }
        if (m_worker.joinable()) {
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_ready = std::max(m_ready, rows);
                m_finished = true;
            }
            m_wake.notify_one();
            m_worker.join();
        } else if (rows > m_converted) {
            convert(m_converted, rows);
            m_converted = rows;
        }
        m_convert = {};
    }

private:
    static constexpr int kBand = 64;
    static constexpr qint64 kThreadPixels = qint64(1) << 20;

    void convert(int first, int last) {
        for (int y = first; y < last; ++y) {
            m_convert(reinterpret_cast<QRgb*>(m_bits + y * m_bytesPerLine), m_width);
        }
    }

    void work() {
        int done = 0;
        for (;;) {
            int ready = 0;
            bool finished = false;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_wake.wait(guard, [&] { return m_ready > done || m_finished; });
                ready = m_ready;
                finished = m_finished;
            }
            if (ready > done) {
                convert(done, ready);
                done = ready;
            } else if (finished) {
                return;
            }
        }
    }

    ColourConverter::RowConversion m_convert;
    uchar* m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_converted = 0;
    int m_published = 0;
    std::thread m_worker;
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_ready = 0;
    bool m_finished = false;
};

// Everything the decode writes lives here, not in locals of the function that calls setjmp,
// whose values are indeterminate after a longjmp.
struct Job {
    const QByteArray* data = nullptr;
    QSize maxSize;
    qint64 maxBytes = 0;
    QImage image;
    std::vector<JSAMPROW> rows;
    std::vector<JSAMPLE> cmykRow;
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    int bitsPerPixel = 0;
    QSize fullSize;
    bool tooLarge = false;
    std::shared_ptr<const ColourConverter> colours;
    QByteArray profile;
    bool grey = false;
    RowPipeline pipeline;
};

bool decode(Job* job, ErrorManager* errors) {
    jpeg_decompress_struct cinfo;
    ProgressManager progress;
    cinfo.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = onError;
    errors->pub.emit_message = onMessage;
    errors->pub.output_message = onOutput;
    errors->message[0] = '\0';
    errors->truncated = false;
    errors->dataEndsEarly = false;
    errors->tooManyScans = false;
    progress.pub.progress_monitor = onProgress;
    progress.errors = errors;

    if (setjmp(errors->jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress.pub;
    cinfo.mem->max_memory_to_use = long(job->maxBytes);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job->data->constData()),
                 static_cast<unsigned long>(job->data->size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            job->transformation = ExifTransformation(QByteArrayView(
                reinterpret_cast<const char*>(marker->data), qsizetype(marker->data_length)));
            if (job->transformation != QImageIOHandler::TransformationNone) {
                break;
            }
        }
    }
    job->bitsPerPixel = cinfo.data_precision * cinfo.num_components;
    job->fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));

    const bool turned = job->transformation & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? job->fullSize.transposed() : job->fullSize;
    const int reduction = reductionFor(shown, job->maxSize);
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(reduction);
    if (reduction > 1) {
        // A reduced decode is a preview: the fast paths are good enough and much cheaper.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }

    QImage::Format format = QImage::Format_RGB32;
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (gray) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        cinfo.out_color_space = JCS_EXT_BGRX;
#else
        cinfo.out_color_space = JCS_EXT_XRGB;
#endif
    }
    jpeg_calc_output_dimensions(&cinfo);
    const qint64 bytes = qint64(cinfo.output_width) * cinfo.output_height * (gray ? 1 : 4);
    if (bytes > job->maxBytes) {
        job->tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    job->image = allocateImage(int(cinfo.output_width), int(cinfo.output_height), format);
    if (job->image.isNull()) {
        job->tooLarge = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Colour pictures are converted to the display's colours as they are decoded, grey ones by
    // the codec layer afterwards. One statement each, so that no object with a destructor lives
    // in this frame across a longjmp.
    job->profile = iccProfile(cinfo.marker_list);
    job->grey = gray;
    if (!gray) {
        job->pipeline.start(job->colours->RowConverter(job->profile), job->image);
    }

    jpeg_start_decompress(&cinfo);
    const int height = int(cinfo.output_height);
    if (cmyk) {
        job->cmykRow.resize(size_t(cinfo.output_width) * 4);
        JSAMPROW row = job->cmykRow.data();
        while (int(cinfo.output_scanline) < height) {
            const int y = int(cinfo.output_scanline);
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
                break;
            }
            // Adobe writes CMYK inverted, which makes this product the plain RGB value.
            auto* out = reinterpret_cast<QRgb*>(job->image.scanLine(y));
            const JSAMPLE* in = row;
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x, in += 4) {
                const int k = in[3];
                out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
            job->pipeline.decoded(y + 1);
        }
    } else {
        job->rows.resize(size_t(height));
        for (int y = 0; y < height; ++y) {
            job->rows[size_t(y)] = job->image.scanLine(y);
        }
        while (int(cinfo.output_scanline) < height) {
            const JDIMENSION done = cinfo.output_scanline;
            if (jpeg_read_scanlines(&cinfo, job->rows.data() + done, JDIMENSION(height) - done) ==
                0) {
                break;
            }
            job->pipeline.decoded(int(cinfo.output_scanline));
        }
    }
    const bool complete = int(cinfo.output_scanline) == height;
    if (complete) {
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

}  // namespace

DecodedImage DecodeJpeg(const QByteArray& data, QSize maxSize, qint64 maxBytes) {
    DecodedImage result;
    result.format = ImageFormat::Jpeg;
    Job job;
    job.data = &data;
    job.maxSize = maxSize;
    job.maxBytes = maxBytes;
    job.colours = ColourConverter::Output();
    ErrorManager errors;
    const bool decoded = decode(&job, &errors);
    job.pipeline.finish(decoded ? job.image.height() : 0);
    result.bitsPerPixel = job.bitsPerPixel;
    if (job.tooLarge) {
        result.reason = QStringLiteral("The image is too large to open (%1 x %2 pixels)")
                            .arg(job.fullSize.width())
                            .arg(job.fullSize.height());
    } else if (errors.tooManyScans) {
        result.reason = QStringLiteral("The file is damaged (too many image scans)");
    } else if (errors.truncated) {
        result.reason = QStringLiteral("The file is truncated");
    } else if (errors.dataEndsEarly) {
        result.reason = QStringLiteral("The file is damaged (its picture data ends early)");
    } else if (!decoded) {
        result.reason = QStringLiteral("The file is damaged or is not a valid JPEG image");
    } else {
        result.frames.append(job.image);
        result.transformation = job.transformation;
        result.iccProfile = job.grey ? job.profile : job.colours->TargetProfile();
    }
    return result;
}

}  // namespace lorvane
