// lorvane-bench COMMAND [ARGUMENTS]: performance figures, one "name value unit" line each.

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <memory>

#include "ExplorerBench.h"
#include "OpenBench.h"
#include "PaintBench.h"
#include "StartBench.h"
#include "StepBench.h"
#include "components/ImageLoader.h"

namespace {

// One subcommand. run receives the arguments that follow the command name.
struct Command {
    const char* name;
    const char* usage;
    bool needsGui;  // commands that build windows need a QApplication (and a platform plugin)
    int (*run)(QStringList arguments);
};

// main looks up argv[1] here by exact name, and usage lists the entries in this order.
const Command kCommands[] = {
    {"open", "open FILE [--runs N]   decode times of one file against djpeg", false,
     lorvane::bench::runOpen},
    {"paint", "paint FILE [--runs N]  ImgX paint times on a 1920x1080 control", true,
     lorvane::bench::runPaint},
    {"start", "start FILE [--runs N]  process start to the image shown in the viewer", false,
     lorvane::bench::runStart},
    {"show-once", "show-once FILE  (used by start) show FILE in the viewer once and exit", true,
     lorvane::bench::runShowOnce},
    {"step", "step FOLDER [--steps N] [--pause MS]  next-image times in the viewer window", true,
     lorvane::bench::runStep},
    {"preview-step",
     "preview-step FOLDER [--steps N] [--pause MS]  browser preview times, item to item", true,
     lorvane::bench::runPreviewStep},
    {"thumbnails",
     "thumbnails FOLDER [--runs N]  explorer thumbnails of a folder, first and second visit, "
     "memory",
     true, lorvane::bench::runThumbnails},
    {"thumbnails-once", "thumbnails-once FOLDER  (used by thumbnails) one visit in this process",
     true, lorvane::bench::runThumbnailsOnce},
    {"list", "list FOLDER  explorer list at full length, scrolling through it", true,
     lorvane::bench::runList},
};

// Exits with 2, the same code the subcommands use for their own usage errors.
int usage() {
    QTextStream err(stderr);
    err << "usage: lorvane-bench COMMAND [ARGUMENTS]" << Qt::endl;
    for (const Command& command : kCommands) {
        err << "  " << command.usage << Qt::endl;
    }
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        return usage();
    }
    for (const Command& command : kCommands) {
        if (qstrcmp(argv[1], command.name) != 0) {
            continue;
        }
        // Only show-once with a file argument gets a loader, built from the last argv before any
        // application object exists.
        std::unique_ptr<lorvane::ImageLoader> earlyLoader;
        if (qstrcmp(command.name, "show-once") == 0 && argc >= 3) {
            // As the program does: the photo is decoded while Qt starts.
            earlyLoader = lorvane::bench::StartEarlyLoader(QString::fromLocal8Bit(argv[argc - 1]));
        }
        std::unique_ptr<QCoreApplication> app;
        // Forcing offscreen happens only when no platform was chosen and there is neither an X11
        // nor a Wayland display.
        if (command.needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            // Figures need no screen; without one, draw off screen rather than fail.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // Widget commands get a QApplication; the others get a QCoreApplication.
        if (command.needsGui) {
            app = std::make_unique<QApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        // Drops the program name and the command name.
        QStringList arguments = QCoreApplication::arguments().mid(2);
        const int result = command.run(arguments);
        // Its workers end before the application object.
        earlyLoader.reset();
        return result;
    }
    // An unknown command name prints the usage too.
    return usage();
}
