#include "app/DesktopServices.h"

#include "fileops/frmFile.h"

namespace lorvane {

namespace {

// Today's photo types: the program opens them, and its desktop entry says so, but it does not
// take them over as it does the fifteen types of its association table.
const QStringList kOpenedMimeTypes{QStringLiteral("image/heif"), QStringLiteral("image/heic"),
                                   QStringLiteral("image/avif"), QStringLiteral("image/webp"),
                                   QStringLiteral("image/jxl")};

}  // namespace

FolderPickerOnFirstUse::FolderPickerOnFirstUse(SpecialFolders& specialFolders, Skin& skin)
    : m_specialFolders(specialFolders), m_skin(skin) {}

FolderPickerOnFirstUse::~FolderPickerOnFirstUse() = default;

QString FolderPickerOnFirstUse::ShowFileForm(int opType, const QString& sSource) {
    if (!m_form)
        m_form = std::make_unique<frmFile>(m_specialFolders, &m_skin);
    return m_form->ShowFileForm(opType, sSource);
}

DesktopServices::DesktopServices(const QString& programFolder, const QString& programIcon,
                                 ImageLoader& loader)
    : m_programFolder(programFolder),
      m_hive(HiveFileRegistry::defaultPath()),
      m_xdg(XdgLocations::fromEnvironment()),
      m_registry(m_hive, m_xdg, programIcon, kOpenedMimeTypes),
      m_notifier(m_xdg),
      // Message boxes, input boxes and file dialogs wear the program's skin, owned or not.
      m_prompts([this](QWidget* dialog) { m_skin.SkinTopWindow(dialog); }),
      m_desktopShell(m_prompts),
      m_shell(m_desktopShell),
      m_picker(m_specialFolders, m_skin),
      m_loader(loader) {}

Services DesktopServices::services() {
    return Services{m_registry, m_prompts,       m_specialFolders, m_shell,
                    m_picker,   m_wallpaper,     m_launcher,       m_printDialogs,
                    m_notifier, m_programFolder, m_loader};
}

}  // namespace lorvane
