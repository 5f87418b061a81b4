/*
 * Builds the window suites' services on a temporary folder. The constructor makes the wallpaper
 * and program folders and binds `loader` to the given image loader or to one the fixture owns. The
 * shell is handed out through a forwarding member, so useDesktopShell redirects windows that
 * services() has already served.
 */
#include "common/FakeServices.h"

#include <QDir>

#include "components/ImageLoader.h"
#include "explorer/ExtensionLists.h"
#include "platform/XdgShellFileOperation.h"
#include "platform/XdgTrash.h"

namespace lorvane {

namespace {

// Makes a loader only when none is given; for a given one it returns null, and `loader` binds to
// the caller's instead.
std::unique_ptr<ImageLoader> ownLoaderUnless(ImageLoader* given) {
    if (given != nullptr)
        return nullptr;
    ImageLoader::Options options;
    options.usesPictureLoader = UsesPictureLoader;
    return std::make_unique<ImageLoader>(options);
}

}  // namespace

FakeServices::FakeServices(ImageLoader* givenLoader)
    : m_ownLoader(ownLoaderUnless(givenLoader)),
      wallpaper(m_folder.filePath(QStringLiteral("wallpaper/"))),
      programFolder(m_folder.filePath(QStringLiteral("program"))),
      loader(givenLoader != nullptr ? *givenLoader : *m_ownLoader) {
    QDir().mkpath(m_folder.filePath(QStringLiteral("wallpaper")));
    QDir().mkpath(programFolder);
    m_shellInUse.target = &shell;
}

FakeServices::~FakeServices() = default;

void FakeServices::useDesktopShell(const QString& dataHome) {
    m_desktopShell = std::make_unique<XdgShellFileOperation>(prompts, XdgTrash(dataHome));
    // Only the forwarder's target changes, so the Services copies already given out follow it.
    m_shellInUse.target = m_desktopShell.get();
}

Services FakeServices::services() {
    return Services{registry, prompts,      specialFolders, m_shellInUse,  picker, wallpaper,
                    launcher, printDialogs, notifier,       programFolder, loader};
}

}  // namespace lorvane
