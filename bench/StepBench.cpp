/*
 * Times stepping from one image to the next, in the viewer window (runStep) and in the browser's
 * preview pane (runPreviewStep), and prints the figures through report. Each run first strips its
 * --steps and --pause options with takeOption, so that the folder is the only argument left. Steps
 * are timed in two ways: after a pause in which the event loop keeps running, and back to back
 * with no pause at all. reportSteps turns both lists of milliseconds into median, 90th percentile
 * and maximum figures, and adds the resident memory read from /proc.
 */
#include "StepBench.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>

#include "BenchUtil.h"
#include "browser/frmMain.h"
#include "common/FakeServices.h"
#include "components/ImgX.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"
#include "explorer/ImageExplore.h"
#include "viewer/frmViwer.h"

namespace lorvane::bench {

namespace {

// Removes the option and its value so that the caller's size check sees only the folder. For
// example, ["dir", "--steps", "7"] returns 7 and leaves ["dir"]. An option given last with no
// value stays in the list and gives the fallback, so that size check then fails. A value that is
// not a number becomes 0 through toInt.
int takeOption(QStringList& arguments, const QString& name, int fallback) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    const int value = arguments.at(at + 1).toInt();
    arguments.remove(at, 2);
    return value;
}

// Keeps the event loop running for the whole span instead of sleeping, so timers, queued signals
// and finished background work are all handled. Each processEvents call is capped at 5 ms, so the
// deadline is overshot only slightly.
void processEventsFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The VmRSS line is in kB. For example, "VmRSS:   123456 kB" gives 123456 / 1024 ≈ 120.6 MiB. The
// function returns 0 when /proc is not there or the line is missing.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Nearest rank by rounding the index. The list is taken by value, so the sort leaves the caller's
// list alone. With 20 values and p = 0.9, the index is 0.9 × 19 + 0.5 = 17.6, which truncates to
// 17. With p = 1.0 the index is the last one, the maximum.
double percentile(QList<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<qsizetype>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values.at(std::clamp<qsizetype>(at, 0, values.size() - 1));
}

// The figures of a stepping run, each name starting with prefix.
void reportSteps(const QString& prefix, int images, const QList<double>& prefetched,
                 const QList<double>& immediate) {
    // With the prefix "step", "prefetched_median" becomes "step_prefetched_median".
    const auto name = [&prefix](const char* figure) {
        return prefix + QLatin1Char('_') + QLatin1String(figure);
    };
    report(name("images"), images, QStringLiteral("count"));
    report(name("prefetched_median"), percentile(prefetched, 0.5), QStringLiteral("ms"));
    report(name("prefetched_p90"), percentile(prefetched, 0.9), QStringLiteral("ms"));
    report(name("prefetched_max"), percentile(prefetched, 1.0), QStringLiteral("ms"));
    report(name("immediate_median"), percentile(immediate, 0.5), QStringLiteral("ms"));
    report(name("resident_memory"), residentMegabytes(), QStringLiteral("MiB"));
}

// One step as the key handler runs it, then a synchronous paint of the image area.
double timedStep(frmViwer& viewer) {
    // The step and a synchronous repaint are timed together, so the figure includes getting the
    // image ready as well as drawing it. repaint is used rather than update because update would
    // only schedule the paint, outside the timer.
    QElapsedTimer timer;
    timer.start();
    viewer.ShowNextImage();
    viewer.imgX().repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int runStep(QStringList arguments) {
    // A folder with 10 images and --steps 20 gives 9 timed steps, because count is capped at the
    // number of images after the first.
    const int steps = takeOption(arguments, QStringLiteral("--steps"), 20);
    const int pause = takeOption(arguments, QStringLiteral("--pause"), 600);
    if (arguments.size() != 1) {
        QTextStream(stderr) << "usage: lorvane-bench step FOLDER [--steps N] [--pause MS]"
                            << Qt::endl;
        return 2;
    }
    const QStringList images = GetImageList(QString(ExplorerExtensions).toLower(),
                                            arguments.first(), QStringLiteral("*.*"));
    if (images.size() < 3) {
        QTextStream(stderr) << "step: the folder needs at least three images" << Qt::endl;
        return 1;
    }

    // Services of its own (settings in memory), so that the user's are neither read nor changed.
    FakeServices fakes;
    // Collects the messages the viewer shows, and each one is counted at the end as an image that
    // could not be shown.
    const ScriptedPrompts& prompts = fakes.prompts;
    frmViwer viewer(fakes.services(), nullptr, fakes.host);

    int index = 0;
    // The zoom is fixed before the first image, so every timed paint uses the same scale.
    viewer.imgX().setZoom(1.0);
    // The first image is shown and painted untimed, so its cost stays out of the figures.
    viewer.ViewImage(images, index);
    viewer.imgX().repaint();

    QList<double> prefetched;
    const int count = std::min<int>(steps, static_cast<int>(images.size()) - 1);
    for (int i = 0; i < count; ++i) {
        processEventsFor(pause);  // the user looks at the image; the neighbour decodes meanwhile
        prefetched.append(timedStep(viewer));
    }

    // A held key: the next step comes at once, before any decode ahead could finish.
    index = 0;
    viewer.ViewImage(images, index);
    QList<double> immediate;
    for (int i = 0; i < std::min(count, 5); ++i)
        immediate.append(timedStep(viewer));

    reportSteps(QStringLiteral("step"), int(images.size()), prefetched, immediate);
    if (prompts.messages().size() > 0)
        QTextStream(stderr) << "step: " << prompts.messages().size() << " images could not be shown"
                            << Qt::endl;
    return 0;
}

// Builds a real main window of a fixed size and shows it, so the preview is painted at a real
// size. The image list comes from the explorer's own listing of the folder.
int runPreviewStep(QStringList arguments) {
    const int steps = takeOption(arguments, QStringLiteral("--steps"), 20);
    const int pause = takeOption(arguments, QStringLiteral("--pause"), 600);
    if (arguments.size() != 1) {
        QTextStream(stderr) << "usage: lorvane-bench preview-step FOLDER [--steps N] [--pause MS]"
                            << Qt::endl;
        return 2;
    }
    FakeServices fakes;
    frmMain window(fakes.services(), fakes.skin);
    window.resize(1600, 1000);
    window.show();
    ImageExplore& explorer = window.ImageExplore1();
    explorer.SetExt(QString(ExplorerExtensions));
    explorer.ExplorePath(arguments.first());  // returns once the thumbnails are all made
    const QStringList images = explorer.ImagePaths();
    if (images.size() < 3) {
        QTextStream(stderr) << "preview-step: the folder needs at least three images" << Qt::endl;
        return 1;
    }
    // What an arrow key does: the next item selected and previewed, then painted.
    const auto timedStepTo = [&](const QString& path) {
        QElapsedTimer timer;
        timer.start();
        explorer.SetSelectedFocus(path);
        window.ShowPreview(path);
        window.preview().repaint();
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };
    // The first image's preview is untimed, like the first view in runStep.
    window.ShowPreview(images.first());
    window.preview().repaint();
    QList<double> prefetched;
    const int count = std::min<int>(steps, static_cast<int>(images.size()) - 1);
    // The paused steps go forward from images[1] to images[count].
    for (int i = 1; i <= count; ++i) {
        processEventsFor(pause);  // the user looks at the preview; the neighbour decodes meanwhile
        prefetched.append(timedStepTo(images.at(i)));
    }
    QList<double> immediate;
    // The unpaused steps walk back from images[count - 1], at most five of them. With count = 20
    // they visit 19 down to 15; with count = 2 they visit 1 and 0.
    for (int i = count - 1; i >= std::max(0, count - 5); --i)
        immediate.append(timedStepTo(images.at(i)));

    reportSteps(QStringLiteral("preview_step"), int(images.size()), prefetched, immediate);
    return 0;
}

}  // namespace lorvane::bench
