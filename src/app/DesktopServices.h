#pragma once

#include <QString>

#include "app/Services.h"
#include "components/Skin.h"
#include "fileops/DestinationPicker.h"
#include "fileops/ShellWithProgress.h"
#include "platform/HiveFileRegistry.h"
#include "platform/QtPrompts.h"
#include "platform/SpecialFolders.h"
#include "platform/XdgAssociationNotifier.h"
#include "platform/XdgAssociationRegistry.h"
#include "platform/XdgLauncher.h"
#include "platform/XdgLocations.h"
#include "platform/XdgShellFileOperation.h"
#include "platform/XdgWallpaper.h"
#include "tools/QtPrintDialogs.h"

#include <memory>

namespace lorvane {

class frmFile;
class ImageLoader;

// The destination folder picker as a window of the program is: made on its first use, then only
// hidden between uses, and gone with the program.
class FolderPickerOnFirstUse : public DestinationPicker {
public:
    FolderPickerOnFirstUse(SpecialFolders& specialFolders, Skin& skin);
    ~FolderPickerOnFirstUse() override;

    QString ShowFileForm(int opType, const QString& sSource) override;

private:
    SpecialFolders& m_specialFolders;
    Skin& m_skin;
    std::unique_ptr<frmFile> m_form;
};

// The desktop's own services for one run of the program, and the skin engine every window
// wears. The settings hive is the user's (or $LORVANE_REGISTRY); the class keys of the image
// types are mirrored to the desktop's associations. Needs the QApplication.
class DesktopServices {
public:
    // `programFolder` holds the program and the files beside it; `programIcon` is the icon the
    // desktop entry names. The loader is made before the QApplication (see main).
    DesktopServices(const QString& programFolder, const QString& programIcon, ImageLoader& loader);

    Services services();
    Skin& skin() { return m_skin; }

private:
    QString m_programFolder;
    Skin m_skin;
    HiveFileRegistry m_hive;
    XdgLocations m_xdg;
    XdgAssociationRegistry m_registry;
    XdgAssociationNotifier m_notifier;
    QtPrompts m_prompts;
    XdgSpecialFolders m_specialFolders;
    XdgShellFileOperation m_desktopShell;
    ShellWithProgress m_shell;
    FolderPickerOnFirstUse m_picker;
    XdgWallpaper m_wallpaper;
    XdgLauncher m_launcher;
    QtPrintDialogs m_printDialogs;
    ImageLoader& m_loader;
};

}  // namespace lorvane
