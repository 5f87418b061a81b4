/*
 * Times opening one image file, each figure being the median of the given number of runs. runOpen
 * first times a full decode, and without one it stops, since every later figure depends on it. It
 * then times a decode reduced to the screen size and reports both. After that come two optional
 * comparisons, each returning silently when it does not apply: sandboxed against in-process
 * decoding, and decoding with against without colour conversion. Last comes an external djpeg
 * reference. The conversion check swaps the shared output profile of ColourConverter and puts it
 * back afterwards.
 */
#include "OpenBench.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include "BenchUtil.h"
#include "colour/ColourConverter.h"
#include "components/ImageCodecs.h"
#include "components/formats/FormatRegistry.h"
#include "components/sandbox/SandboxedDecoder.h"

namespace lorvane::bench {

namespace {

// Target size for the reduced decode. It is also named in the reported key, so change both
// together.
const QSize kScreen(1920, 1080);

// The library decode of a type the sandboxed helper serves, in process and through the helper
// (already started: the untimed warm-up starts it), and what starting one costs.
void reportSandboxCost(const QString& file, int runs) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = input.readAll();
    // Only the first 64 KiB and the suffix are used to pick the handler.
    const FormatHandler* handler =
        SniffFormat(bytes.left(64 * 1024), QFileInfo(file).suffix()).handler;
    // Only risky types served by an available helper are compared; otherwise nothing is reported.
    if (handler == nullptr || !handler->risky() || !SandboxedDecoder::Shared().Available()) {
        return;
    }
    const auto local = medianMs(runs, [&] { return DecodeWithHandler(*handler, bytes).ok(); });
    const auto sandboxed =
        medianMs(runs, [&] { return SandboxedDecoder::Shared().Decode(bytes, *handler).ok(); });
    // A new decoder is built on the shared helper's path in each run, so its timing covers
    // starting that decoder as well as decoding.
    const auto started = medianMs(runs, [&] {
        SandboxedDecoder fresh(SandboxedDecoder::Shared().HelperPath());
        return fresh.Decode(bytes, *handler).ok();
    });
    // A failed helper-start timing only drops its own figure, not the two above.
    if (!local || !sandboxed) {
        return;
    }
    report(QStringLiteral("open.in_process_library_decode"), *local, QStringLiteral("ms"));
    report(QStringLiteral("open.sandboxed_library_decode"), *sandboxed, QStringLiteral("ms"));
    // Difference of medians: 40 ms local and 55 ms sandboxed report 15 ms.
    report(QStringLiteral("open.sandbox_cost"), *sandboxed - *local, QStringLiteral("ms"));
    if (started) {
        report(QStringLiteral("open.sandboxed_decode_with_helper_start"), *started,
               QStringLiteral("ms"));
    }
}

// The colour profile the file carries, as Qt's reader finds it; empty for none or sRGB.
QByteArray embeddedProfile(const QString& file) {
    QImageReader reader(file);
    const QSize size = reader.size();
    // Reading at most 256×256 keeps this cheap; a 4000×3000 file is read at 256×192 when the
    // format supports scaling.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(size.scaled(QSize(256, 256), Qt::KeepAspectRatio));
    }
    const QColorSpace space = reader.read().colorSpace();
    return space.isValid() && space != QColorSpace::SRgb ? space.iccProfile() : QByteArray();
}

// For a file whose profile is converted to the output's colours: the same full decode with the
// file's own profile made the output, which converts nothing, and the ratio of the two.
void reportConversionCost(const QString& file, int runs, double converted) {
    const QByteArray profile = embeddedProfile(file);
    const std::shared_ptr<const ColourConverter> output = ColourConverter::Output();
    // With no profile, or one the output already matches, nothing would be converted, so there is
    // nothing to compare.
    if (profile.isEmpty() || output->Unchanged(profile)) {
        return;
    }
    // With the file's own profile as the output, the decode converts nothing.
    ColourConverter::SetOutput(profile);
    const auto unconverted = medianMs(runs, [&] { return DecodeImageFile(file).ok(); });
    // The previous output is restored before the result is checked, so a failed decode still
    // leaves the shared output as it was.
    ColourConverter::SetOutput(output->TargetProfile());
    if (!unconverted) {
        return;
    }
    report(QStringLiteral("open.unconverted_decode"), *unconverted, QStringLiteral("ms"));
    // For example, 120 ms converted over 100 ms unconverted reports 1.2x.
    report(QStringLiteral("open.converted_vs_unconverted"), converted / *unconverted,
           QStringLiteral("x"));
}

}  // namespace

int runOpen(QStringList arguments) {
    const int runs = takeRuns(arguments);
    QTextStream err(stderr);
    if (arguments.size() != 1 || !QFileInfo(arguments.first()).isFile()) {
        err << "usage: lorvane-bench open FILE [--runs N]" << Qt::endl;
        return 2;
    }
    const QString file = arguments.first();

    QSize fullSize;
    // Each run overwrites fullSize, so the reported size comes from the last run.
    const auto full = medianMs(runs, [&] {
        const DecodedImage image = DecodeImageFile(file);
        fullSize = image.ok() ? image.frames.first().size() : QSize();
        return image.ok();
    });
    if (!full) {
        // One more decode is made only to fetch its failure reason.
        err << "cannot decode " << file << ": " << DecodeImageFile(file).reason << Qt::endl;
        return 1;
    }
    QSize reducedSize;
    const auto reduced = medianMs(runs, [&] {
        const DecodedImage image = DecodeImageFile(file, kScreen);
        reducedSize = image.ok() ? image.frames.first().size() : QSize();
        return image.ok();
    });

    // Megapixels: 6000×4000 reports 24 MP.
    report(QStringLiteral("open.pixels"), double(fullSize.width()) * fullSize.height() / 1e6,
           QStringLiteral("MP"));
    report(QStringLiteral("open.full_decode"), *full, QStringLiteral("ms"));
    if (reduced) {
        report(QStringLiteral("open.reduced_decode_1920x1080"), *reduced, QStringLiteral("ms"));
        report(QStringLiteral("open.reduced_width"), reducedSize.width(), QStringLiteral("px"));
    }

    reportSandboxCost(file, runs);
    // The full-decode median serves as the converted time, since the normal decode already
    // converts.
    reportConversionCost(file, runs, *full);

    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    // The reference is optional; the figures above are kept and the exit code stays 0.
    if (djpeg.isEmpty()) {
        err << "djpeg not found (Debian: libjpeg-turbo-progs); no reference figure" << Qt::endl;
        return 0;
    }
    const auto reference = medianMs(runs, [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        // Output goes to /dev/null; only the time and the exit status count.
        process.start(djpeg, {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), file});
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    });
    if (!reference) {
        err << "djpeg failed on " << file << Qt::endl;
        return 0;
    }
    report(QStringLiteral("open.djpeg_full_decode"), *reference, QStringLiteral("ms"));
    // For example, 300 ms here against 100 ms for djpeg reports 3x.
    report(QStringLiteral("open.full_vs_djpeg"), *full / *reference, QStringLiteral("x"));
    if (reduced) {
        report(QStringLiteral("open.reduced_vs_djpeg"), *reduced / *reference, QStringLiteral("x"));
    }
    return 0;
}

}  // namespace lorvane::bench
