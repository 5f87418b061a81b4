#include <QApplication>
#include <QIcon>
#include <QScopeGuard>
#include <QScreen>

#include <cstdio>

#include "app/DesktopServices.h"
#include "app/DisplayColours.h"
#include "app/FileNames.h"
#include "app/IconTheme.h"
#include "app/LoadSequence.h"
#include "app/Startup.h"
#include "browser/frmMain.h"
#include "components/ImageLoader.h"
#include "explorer/ExtensionLists.h"
#include "platform/SingleInstance.h"
#include "platform/X11DisplayProfile.h"

int main(int argc, char* argv[]) {
    using namespace lorvane;
    // A file manager hands over file names as bytes, UTF-8 or not: every one is kept.
    const auto argumentsOf = [](int count, char** values) {
        QStringList arguments;
        for (int i = 1; i < count; ++i)
            arguments.append(NameFromNative(QByteArray(values[i])));
        return arguments;
    };
    const QStringList rawArguments = argumentsOf(argc, argv);
    // Answered even while another copy runs, and without a display.
    if (AsksForVersion(rawArguments)) {
        std::fputs(qPrintable(VersionLine() + QLatin1Char('\n')), stdout);
        return 0;
    }

    // Decided before any window exists: a second copy ends at once and shows nothing.
    FileLockSingleInstance instance(QStringLiteral("TallowinLorvane"));
    if (!instance.tryAcquire())
        return 0;

    // Pictures are decoded in the display's colours, the first one included.
    X11DisplayProfile display;
    UseDisplayColours(display);

    // One loader decodes for every window. It is made before Qt starts, so that a photo to show
    // is its first request and is decoded on the other core while Qt and the windows start.
    // (Qt's own options are not taken out yet; with any of them the text names no file and
    // nothing starts early.)
    ImageLoader::Options loading;
    loading.usesPictureLoader = UsesPictureLoader;
    ImageLoader loader(loading);
    const QString earlyPhoto = EarlyPhotoPath(CommandTextFromArguments(rawArguments));
    if (!earlyPhoto.isEmpty())
        loader.want(LoadPurpose::OnScreen, {earlyPhoto});

    QApplication app(argc, argv);
    // A decode still running must not outlive the application object.
    const auto stopLoader = qScopeGuard([&loader] { loader.stop(); });
    // Now that the screen is known, a photo it will show reduced is also decoded reduced, on the
    // other core, to be painted first.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        loader.setDisplaySize(screen->size() * screen->devicePixelRatio());
    QApplication::setApplicationVersion(QStringLiteral(LORVANE_VERSION_TEXT));
    UseFallbackIconTheme();
    const QString programFolder = QApplication::applicationDirPath();
    const QString programIcon = programFolder + QStringLiteral("/icons/lorvane.svg");
    // Every window shows the program's icon, and the desktop matches them to its entry.
    QApplication::setWindowIcon(QIcon(programIcon));
    QGuiApplication::setDesktopFileName(QStringLiteral("lorvane"));
    // Every service the windows use is chosen here, once.
    DesktopServices desktop(programFolder, programIcon, loader);
    frmMain window(desktop.services(), desktop.skin());
    // Qt has taken its own options out of argv by now (QApplication::arguments() would turn a
    // name that is not UTF-8 into another name).
    const QString commandText = CommandTextFromArguments(argumentsOf(argc, argv));
    const StartOutcome outcome = RunLoadSequence(window, commandText, programFolder);
    // The viewer holds what it shows; an early photo the start did not show is let go.
    loader.want(LoadPurpose::OnScreen, {});
    if (outcome == StartOutcome::Ended)
        return 0;
    return QApplication::exec();
}
