#include "common/FakeServices.h"

#include <QDir>

#include "platform/XdgShellFileOperation.h"
#include "platform/XdgTrash.h"

namespace lorvane {

FakeServices::FakeServices()
    : wallpaper(m_folder.filePath(QStringLiteral("wallpaper/"))),
      programFolder(m_folder.filePath(QStringLiteral("program"))) {
    QDir().mkpath(m_folder.filePath(QStringLiteral("wallpaper")));
    QDir().mkpath(programFolder);
    m_shellInUse.target = &shell;
}

FakeServices::~FakeServices() = default;

void FakeServices::useDesktopShell(const QString& dataHome) {
    m_desktopShell = std::make_unique<XdgShellFileOperation>(prompts, XdgTrash(dataHome));
    m_shellInUse.target = m_desktopShell.get();
}

Services FakeServices::services() {
    return Services{registry,  prompts,  specialFolders, m_shellInUse, picker,
                    wallpaper, launcher, printDialogs,   notifier,     programFolder};
}

}  // namespace lorvane
