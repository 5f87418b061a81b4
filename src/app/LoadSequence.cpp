/*
 * Runs the program's start in order: the application name, a splash, the skin from the program
 * folder, the explorer's extensions, then the start plan from the command text. The association
 * switches end the run after their work. A path leads to the viewer when its folder holds listed
 * images; every other case shows the browser window.
 */
#include "app/LoadSequence.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include "app/Startup.h"
#include "browser/frmMain.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"
#include "explorer/ImageExplore.h"

namespace lorvane {

namespace {

constexpr int kSplashMilliseconds = 1200;

// The splash goes by itself after a moment and never holds up the start.
void showSplash(const QString& picturePath) {
    QPixmap picture(picturePath);
    // A missing or unreadable splash picture just skips the splash.
    if (picture.isNull())
        return;
    auto* splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // The timer is tied to the splash, so if the splash is gone first the close is never called;
    // closing deletes it through WA_DeleteOnClose.
    QTimer::singleShot(kSplashMilliseconds, splash, &QWidget::close);
}

}  // namespace

StartOutcome RunLoadSequence(frmMain& window, const QString& commandText,
                             const QString& programFolder) {
    QApplication::setApplicationName(QStringLiteral("Lorvane"));
    const bool associationSwitch =
        commandText == QLatin1String("/Associate") || commandText == QLatin1String("/DeAssociate");
    if (!associationSwitch)
        showSplash(programFolder + QStringLiteral("/viewer.spl"));

    Skin& skin = window.Skin1();
    skin.OpenSkinFile(programFolder + QStringLiteral("/LorvaneMain.skn"));
    window.ApplySkin();

    window.ImageExplore1().SetExt(QString(ExplorerExtensions));

    const StartPlan plan = PlanStart(commandText);
    if (plan.runsAssociateImageTypes())
        window.AssociateImageTypes();
    else
        window.DeassociateImageTypes();
    if (plan.endsAfterAssociation())
        return StartOutcome::Ended;

    if (plan.kind == StartKind::OpenViewer) {
        const QString path = ViewerStartPath(plan);
        const QStringList imagePaths = GetImageList(NormalizedExtList(QString(ExplorerExtensions)),
                                                    ParentFolderOf(path), QStringLiteral("*.*"));
        // A non-image file in a folder without images: nothing to view, so browse instead.
        if (!imagePaths.isEmpty()) {
            // FindImageIndex gives 0 when the path is not in the list, so a file that is not an
            // image opens the viewer on the folder's first image.
            window.ShowInViewer(ImageList(imagePaths, FindImageIndex(imagePaths, path)),
                                /*bCommand=*/true);
            for (int pass = 0; pass < 9; ++pass)
                QCoreApplication::processEvents();
            return StartOutcome::ViewerShown;
        }
    }
    window.show();
    return StartOutcome::BrowserShown;
}

}  // namespace lorvane
