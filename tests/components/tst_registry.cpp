// The registry of formats as a whole: one table over every handler (recognised, decoded,
// agreed with by Qt's image I/O), and every writer read back.
#include <QDir>
#include <QFile>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

#include "FormatSamples.h"
#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/ImageDocument.h"
#include "components/formats/FormatRegistry.h"
#include "components/sandbox/SandboxedDecoder.h"

using namespace lorvane;
namespace ti = testimages;
namespace fs = formatsamples;

namespace {

// One file of one format, and what the codec layer must make of it.
struct Sample {
    QByteArray row;
    QString file;
    QByteArray handler;  // the name of the handler that must recognise it
    int frames = 1;
    QSize size;
    int bits = 0;
    QImage expected;    // null: pixels not compared
    int tolerance = 0;  // per channel
    QString refusal;    // a word of the reason, for files that must fail
};

QImage solid(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// How each written format is read back: per-channel tolerance (-1: lossy, quadrant centres
// only), and whether it holds black and white only.
struct WriterCheck {
    const char* suffix;
    int tolerance;
    bool mono;
};

const QHash<QByteArray, WriterCheck>& writerChecks() {
    static const QHash<QByteArray, WriterCheck> checks = {
        {"JPEG", {"jpg", -1, false}}, {"PNG", {"png", 0, false}}, {"TIFF", {"tif", 0, false}},
        {"PCX", {"pcx", 0, false}},   {"TGA", {"tga", 0, false}}, {"BMP", {"bmp", 0, false}},
        {"WMF", {"wmf", 0, false}},   {"EMF", {"emf", 2, false}}, {"PSD", {"psd", 0, false}},
        {"WBMP", {"wbmp", 0, true}},
    };
    return checks;
}

QImageIOPlugin* ourPlugin() {
    for (QObject* instance : QPluginLoader::staticInstances()) {
        if (QByteArray(instance->metaObject()->className()) == "LorvaneFormatPlugin") {
            return qobject_cast<QImageIOPlugin*>(instance);
        }
    }
    return nullptr;
}

}  // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<Sample> m_samples;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        if (!ti::writeFile(file, bytes)) {
            qFatal("cannot write test file %s", qPrintable(file));
        }
        return file;
    }
    void add(Sample sample) { m_samples.append(std::move(sample)); }
    // The picture written by one of the Debian tools (heif-enc, avifenc, cjxl), which take a
    // PNG and the output's name.
    QString writtenBy(const QString& tool, QStringList options, const QImage& picture,
                      const QString& name) {
        const QString input = path(name + QStringLiteral(".png"));
        const QString output = path(name);
        if (!picture.save(input)) {
            qFatal("cannot write test file %s", qPrintable(input));
        }
        options << input;
        if (tool == QLatin1String("heif-enc")) {
            options << QStringLiteral("-o");
        }
        options << output;
        QProcess process;
        process.start(tool, options);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            qWarning("%s failed (setup.sh installs it): %s", qPrintable(tool),
                     process.readAllStandardError().constData());
        }
        return output;
    }
    void makeSamples();
    const Sample* sampleOf(const QByteArray& handler) const {
        for (const Sample& sample : m_samples) {
            if (sample.handler == handler && sample.refusal.isEmpty()) {
                return &sample;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        Magick::InitializeMagick(nullptr);
        makeSamples();
    }

    // First: it needs a helper nobody has started yet.
    void riskyFormatsReadThroughQtStillDecodeInTheHelper();
    void everyFormatHasASample();
    void recognisesAndDecodesEveryFormat_data();
    void recognisesAndDecodesEveryFormat();
    void plainImageReaderReadsOurFormatsAsTheViewerDoes_data();
    void plainImageReaderReadsOurFormatsAsTheViewerDoes();
    void qtKeepsItsOwnFormats();
    void everyWriterReadsBack_data();
    void everyWriterReadsBack();
};

void RegistryTest::makeSamples() {
    const QImage picture = ti::quadrants(40, 30);
    auto row = [&](const char* name, const QString& file, const char* handler, int frames,
                   QSize size, int bits, const QImage& expected = {}, int tolerance = 0) {
        add({name, file, handler, frames, size, bits, expected, tolerance, {}});
    };
    row("png rgb", write("rgb.png", ti::encode(picture, "png")), "PNG", 1, {40, 30}, 24, picture);
    row("png rgba",
        write("rgba.png", ti::encode(picture.convertToFormat(QImage::Format_ARGB32), "png")), "PNG",
        1, {40, 30}, 32);
    // A full palette, so that writers keep 8 bits (Qt writes 4-bit BMPs for up to 16 colours).
    QImage indexed(40, 30, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    for (int i = 0; i < 256; ++i) {
        indexed.setColor(i, qRgb(i, 255 - i, (i * 7) & 0xFF));
    }
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            indexed.setPixel(x, y, uint((x * 31 + y * 17) & 0xFF));
        }
    }
    row("png palette", write("palette.png", ti::encode(indexed, "png")), "PNG", 1, {40, 30}, 8,
        indexed);
    row("jpeg colour", write("colour.jpg", ti::encode(picture, "jpeg")), "JPEG", 1, {40, 30}, 24);
    row("jpeg grey",
        write("grey.jpg", ti::encode(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg")),
        "JPEG", 1, {40, 30}, 8);
    row("bmp 8", write("eight.bmp", ti::encode(indexed, "bmp")), "BMP", 1, {40, 30}, 8, indexed);
    row("bmp 4",
        write("four.bmp", ti::encode(picture.convertToFormat(QImage::Format_Indexed8), "bmp")),
        "BMP", 1, {40, 30}, 4, picture);
    row("bmp 24", write("rgb.bmp", ti::encode(picture, "bmp")), "BMP", 1, {40, 30}, 24, picture);
    row("gif three frames", write("anim.gif", ti::gif({6, 4}, 3)), "GIF", 3, {6, 4}, 8,
        solid({6, 4}, qRgb(255, 0, 0)));
    row("tiff two pages", write("pages.tif", ti::tiff({{16, 12}, {8, 6}})), "TIFF", 2, {16, 12}, 24,
        solid({16, 12}, qRgb(200, 100, 20)));
    row("webp lossless", write("picture.webp", ti::encode(picture, "webp", 100)), "WEBP", 1,
        {40, 30}, 24, picture);
    row("heic", writtenBy("heif-enc", {"-L", "-p", "chroma=444"}, picture, "q.heic"), "HEIF", 1,
        {40, 30}, 24, picture, 3);
    row("avif", writtenBy("avifenc", {"-l"}, picture, "q.avif"), "AVIF", 1, {40, 30}, 24, picture,
        1);
    row("jxl", writtenBy("cjxl", {"-d", "0"}, picture, "q.jxl"), "JXL", 1, {40, 30}, 24, picture);
    // The largest entry comes first, wherever the file keeps it.
    row("ico three sizes", write("multi.ico", ti::icon({{16, 16}, {48, 48}, {32, 32}})), "ICO", 3,
        {48, 48}, 32, solid({48, 48}, qRgb(0x80, 0xC0, 0x40)));
    row("cur", write("pointer.cur", ti::icon({{32, 32}}, true)), "CUR", 1, {32, 32}, 32);
    for (const int bits : {24, 32}) {
        for (const bool rle : {false, true}) {
            const QByteArray name =
                QByteArray("tga ") + QByteArray::number(bits) + (rle ? " rle" : " plain");
            row(name.constData(),
                write(QStringLiteral("q%1%2.tga").arg(bits).arg(rle), ti::tga(picture, bits, rle)),
                "TGA", 1, {40, 30}, bits, picture);
        }
    }
    row("wbmp",
        write("mono.wbmp", ti::encode(picture.convertToFormat(QImage::Format_Mono), "wbmp")),
        "WBMP", 1, {40, 30}, 1,
        picture.convertToFormat(QImage::Format_Mono).convertToFormat(QImage::Format_RGB32));
    const QImage odd = ti::quadrants(37, 23);
    row("psd rgb rle", write("rgb.psd", fs::psd(odd, fs::PsdMode::Rgb, 8, true)), "PSD", 1,
        {37, 23}, 24, odd, 1);
    row("pcx 8", write("eight.pcx", fs::pcx(odd, 8)), "PCX", 1, {37, 23}, 8, odd, 1);
    ImageDocument document;
    document.LoadFromPicture(odd);
    QVERIFY(document.SaveFile(path("saved.wmf"), int(ImageFormat::Wmf)).ok);
    QVERIFY(document.SaveFile(path("saved.emf"), int(ImageFormat::Emf)).ok);
    row("wmf", path("saved.wmf"), "WMF", 1, {37, 23}, 24, odd);
    row("emf", path("saved.emf"), "EMF", 1, {37, 23}, 24, odd, 2);
    // Photo CD stores a fixed ladder of sizes; the base one is 768 x 512.
    QVERIFY(fs::writeWithMagick(path("photo.pcd"), odd, "PCD", MagickCore::NoCompression, 8));
    row("pcd base resolution", path("photo.pcd"), "PCD", 1, {768, 512}, 24);
    row("svg",
        write("box.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
              "<rect width='40' height='30' fill='#ff0000'/></svg>"),
        "SVG", 1, {40, 30}, 32, solid({40, 30}, qRgb(255, 0, 0)));
    // Contents decide, not the name: a PNG called .jpg, a BMP called .dib, the splash shipped as
    // .spl.
    row("png named jpg", write("png.jpg", ti::encode(picture, "png")), "PNG", 1, {40, 30}, 24,
        picture);
    row("bmp named dib", write("bitmap.dib", ti::encode(picture, "bmp")), "BMP", 1, {40, 30}, 24,
        picture);
    row("splash shipped as .spl", QStringLiteral(LORVANE_RESOURCES_DIR "/viewer.spl"), "PNG", 1,
        {480, 270}, 24);
    add({"tla",
         write("picture.tla", QByteArray("TLA\x01\x02\x03", 6)),
         "TLA",
         0,
         {},
         0,
         {},
         0,
         "TLA"});
}

void RegistryTest::riskyFormatsReadThroughQtStillDecodeInTheHelper() {
    QVERIFY(SandboxedDecoder::Shared().Available());
    QCOMPARE(SandboxedDecoder::Shared().HelperPid(), 0);
    QImageReader reader(path("rgb.psd"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(37, 23));
    QVERIFY(SandboxedDecoder::Shared().HelperPid() > 0);
}

void RegistryTest::everyFormatHasASample() {
    for (const FormatHandler* handler : FormatHandlers()) {
        const bool sampled = std::any_of(
            m_samples.begin(), m_samples.end(),
            [handler](const Sample& sample) { return sample.handler == handler->name(); });
        QVERIFY2(sampled, handler->name());
    }
}

void RegistryTest::recognisesAndDecodesEveryFormat_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_samples.size(); ++i) {
        QTest::newRow(m_samples[i].row.constData()) << i;
    }
}

void RegistryTest::recognisesAndDecodesEveryFormat() {
    QFETCH(int, index);
    const Sample& sample = m_samples.at(index);
    QFile file(sample.file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Sniffed sniffed = SniffFormat(file.read(64 * 1024), QFileInfo(sample.file).suffix());
    QVERIFY(sniffed.handler != nullptr);
    QCOMPARE(QByteArray(sniffed.handler->name()), sample.handler);

    const DecodedImage decoded = DecodeImageFile(sample.file);
    if (!sample.refusal.isEmpty()) {
        QVERIFY(!decoded.ok());
        QVERIFY(decoded.frames.isEmpty());
        QVERIFY2(decoded.reason.contains(sample.refusal), qPrintable(decoded.reason));
        return;
    }
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), int(sniffed.handler->format()));
    QCOMPARE(QByteArray(ImageFormatName(decoded.format)), sample.handler);
    QCOMPARE(decoded.frames.size(), sample.frames);
    QCOMPARE(decoded.frames.first().size(), sample.size);
    QCOMPARE(decoded.bitsPerPixel, sample.bits);
    QCOMPARE(decoded.transformation, QImageIOHandler::TransformationNone);
    if (!sample.expected.isNull()) {
        const int difference = fs::maxDifference(decoded.frames.first(), sample.expected);
        QVERIFY2(difference <= sample.tolerance, qPrintable(QString::number(difference)));
    }

    // A reduced decode is one frame that still covers the request.
    const DecodedImage reduced = DecodeImageFile(sample.file, QSize(8, 8));
    QVERIFY2(reduced.ok(), qPrintable(reduced.reason));
    QCOMPARE(reduced.frames.size(), 1);
    QVERIFY(reduced.frames.first().width() >= std::min(8, sample.size.width()));
    QVERIFY(reduced.frames.first().height() >= std::min(8, sample.size.height()));

    // The size read ahead (for thumbnails) is the size shown, where the header tells it.
    const QSize shown = ReadShownSize(sample.file);
    const bool headerTellsNot = QSet<QByteArray>{"WMF", "EMF", "PCD"}.contains(sample.handler);
    QVERIFY2(shown == sample.size || (headerTellsNot && !shown.isValid()),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
}

void RegistryTest::plainImageReaderReadsOurFormatsAsTheViewerDoes_data() {
    QTest::addColumn<QString>("file");
    for (const FormatHandler* handler : FormatHandlers()) {
        if (!handler->offeredToQt()) {
            continue;
        }
        const Sample* sample = sampleOf(handler->name());
        QVERIFY2(sample != nullptr, handler->name());
        // Qt's own TGA reader comes first for the name: it claims plain true-colour files (and
        // reads those with a footer) and leaves the run-length encoded and colour-mapped ones,
        // which it cannot read, to ours. The program itself reads every TGA through the codec
        // layer (ReadShownSize and DecodeImageFile).
        const QString file =
            handler->format() == ImageFormat::Tga ? path(QStringLiteral("q241.tga")) : sample->file;
        QTest::newRow(handler->name()) << file;
        // Listed among Qt's formats, so that QImageReader::supportedImageFormats() tells.
        QVERIFY2(QImageReader::supportedImageFormats().contains(handler->qtNames().value(0)),
                 handler->name());
    }
    QTest::newRow("TGA, colour-mapped") << path("mapped.tga");
    QVERIFY(fs::writeWithMagick(path("mapped.tga"), ti::quadrants(40, 30), "TGA",
                                MagickCore::NoCompression, 8, MagickCore::PaletteType));
}

void RegistryTest::plainImageReaderReadsOurFormatsAsTheViewerDoes() {
    QFETCH(QString, file);
    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QImageReader reader(file);
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(read, decoded.frames.first());
}

void RegistryTest::qtKeepsItsOwnFormats() {
    QImageIOPlugin* plugin = ourPlugin();
    QVERIFY(plugin != nullptr);
    for (const FormatHandler* handler : FormatHandlers()) {
        for (const QByteArray& name : handler->qtNames()) {
            const bool offered = plugin->capabilities(nullptr, name) & QImageIOPlugin::CanRead;
            QCOMPARE(offered, handler->offeredToQt());
        }
    }
    // Asked by contents, it does not claim Qt's types either.
    for (const char* name : {"rgb.png", "colour.jpg", "anim.gif", "rgb.bmp", "pages.tif"}) {
        QFile file(path(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(plugin->capabilities(&file, QByteArray()), QImageIOPlugin::Capabilities());
    }
    QFile psd(path("rgb.psd"));
    QVERIFY(psd.open(QIODevice::ReadOnly));
    QCOMPARE(plugin->capabilities(&psd, QByteArray()), QImageIOPlugin::CanRead);
}

void RegistryTest::everyWriterReadsBack_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("tolerance");  // per channel; 0 = lossless; -1 = quadrant centres only
    QTest::addColumn<bool>("mono");      // compare against the black-and-white picture
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("refused");

    // An odd size, so that row padding and rounding show, and sides either side of the points
    // where a field or a run needs one more byte (WBMP's seven-bit groups, PackBits, RLE runs).
    const QSize sizes[] = {{41, 27}, {127, 129}, {128, 128}, {16384, 1}};
    for (const FormatHandler* handler : FormatHandlers()) {
        if (!handler->canEncode()) {
            continue;
        }
        QVERIFY2(writerChecks().contains(handler->name()), handler->name());
        const WriterCheck check = writerChecks().value(handler->name());
        const int code = int(handler->format());
        for (QSize size : sizes) {
            // WMF is read back through ImageMagick, which stops at the policy's side. An EMF
            // that wide does not come back through libemf2svg and Qt SVG, a fault of that
            // reader kept apart from this table of writers.
            if (size.width() > fs::kMagickPolicySide) {
                if (handler->format() == ImageFormat::Emf) {
                    continue;
                }
                if (handler->format() == ImageFormat::Wmf) {
                    size.setWidth(fs::kMagickPolicySide);
                }
            }
            // ImageMagick, behind the PCX, TGA and PSD writers, stops at Debian's policy of
            // 16000 pixels a side: those refuse with a reason instead.
            const bool refused =
                size.width() > fs::kMagickPolicySide &&
                QSet<ImageFormat>{ImageFormat::Pcx, ImageFormat::Tga, ImageFormat::Psd}.contains(
                    handler->format());
            QTest::addRow("%d %s %dx%d", code, handler->name(), size.width(), size.height())
                << code << QString::fromLatin1(check.suffix) << check.tolerance << check.mono
                << size << refused;
        }
    }
}

void RegistryTest::everyWriterReadsBack() {
    QFETCH(int, code);
    QFETCH(QString, suffix);
    QFETCH(int, tolerance);
    QFETCH(bool, mono);
    QFETCH(QSize, size);
    QFETCH(bool, refused);

    const QImage picture = ti::quadrants(size.width(), size.height());
    ImageDocument document;
    document.LoadFromPicture(picture);
    const QString file = path(QStringLiteral("saved%1-%2x%3.%4")
                                  .arg(code)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(suffix));
    const SaveResult saved = document.SaveFile(file, code, 0, true);
    if (refused) {
        QVERIFY(!saved.ok);
        QVERIFY(!saved.reason.isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QVERIFY2(saved.ok, qPrintable(saved.reason));

    const DecodedImage decoded = DecodeImageFile(file);
    QVERIFY2(decoded.ok(), qPrintable(decoded.reason));
    QCOMPARE(int(decoded.format), code);
    QCOMPARE(decoded.frames.first().size(), picture.size());
    const QImage expected =
        mono ? picture.convertToFormat(QImage::Format_Mono).convertToFormat(QImage::Format_RGB32)
             : picture;
    if (tolerance >= 0) {
        const int difference = fs::maxDifference(decoded.frames.first(), expected);
        QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
    } else {
        // Lossy: edges blur, but each quadrant keeps its colour.
        const int w = size.width();
        const int h = size.height();
        for (const QPoint centre : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                                    QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
            const QRgb got = decoded.frames.first().pixel(centre);
            const QRgb want = expected.pixel(centre);
            QVERIFY(std::abs(qRed(got) - qRed(want)) < 24 &&
                    std::abs(qGreen(got) - qGreen(want)) < 24 &&
                    std::abs(qBlue(got) - qBlue(want)) < 24);
        }
    }

    // And through a reader that is not ours, where its policy lets it read the size.
    if (std::max(size.width(), size.height()) > fs::kMagickPolicySide) {
        return;
    }
    bool ran = false;
    if (code == int(ImageFormat::Emf)) {
        // ImageMagick has no EMF reader on Linux; libemf2svg's converter states the size.
        const QString svg = path(QStringLiteral("saved%1.svg").arg(code));
        const QString message =
            fs::runTool(QStringLiteral("emf2svg-conv"), {"-i", file, "-o", svg}, &ran);
        QVERIFY2(ran, qPrintable(message));
        QFile out(svg);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray text = out.readAll();
        // The embedded bitmap at full size. (The drawing's own size comes out one pixel short:
        // libemf2svg takes the header's inclusive bounds for exclusive ones.)
        const QByteArray image = QStringLiteral("<image width=\"%1.0000\" height=\"%2.0000\"")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .toLatin1();
        QVERIFY2(text.contains(image), text.left(400));
    } else {
        // Metafiles are measured at the 96 DPI they are written for.
        QStringList arguments = {"-format", "%w %h\\n"};
        if (code == int(ImageFormat::Wmf)) {
            arguments.prepend(QStringLiteral("96"));
            arguments.prepend(QStringLiteral("-density"));
        }
        const QString output = fs::runTool(QStringLiteral("identify"), arguments << file, &ran);
        QVERIFY2(ran, qPrintable(output));
        QCOMPARE(output.split(QLatin1Char('\n')).first(),
                 QStringLiteral("%1 %2").arg(size.width()).arg(size.height()));
    }
}

QTEST_MAIN(RegistryTest)
#include "tst_registry.moc"
