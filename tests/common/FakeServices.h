#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "app/Services.h"
#include "common/RecordingViewerHost.h"
#include "common/ScriptedPicker.h"
#include "common/ScriptedPrintDialogs.h"
#include "components/Skin.h"
#include "platform/fakes/CountingAssociationNotifier.h"
#include "platform/fakes/FakeRegistry.h"
#include "platform/fakes/FakeShellFileOperation.h"
#include "platform/fakes/FakeSpecialFolders.h"
#include "platform/fakes/RecordingLauncher.h"
#include "platform/fakes/RecordingWallpaper.h"
#include "platform/fakes/ScriptedPrompts.h"

namespace lorvane {

class XdgShellFileOperation;
class ImageLoader;

// Every service a window takes, each a scripted or recording fake, with the viewer's host and a
// skin engine: what the window suites build their windows from. The wallpaper folder and the
// program folder are empty temporary folders of the fixture's own; set `programFolder` before
// the window is made, which keeps the services it was given.
class FakeServices {
    QTemporaryDir m_folder;  // first: the members below live in it
    // Before `loader`, which refers to it; the windows' loader routes the picture loader's
    // files as the program's does.
    std::unique_ptr<ImageLoader> m_ownLoader;

public:
    // The windows decode through `loader` when one is given (made before the application
    // object, as the program makes its own), otherwise through one of the fixture's.
    explicit FakeServices(ImageLoader* givenLoader = nullptr);
    ~FakeServices();

    FakeRegistry registry;
    ScriptedPrompts prompts;
    FakeSpecialFolders specialFolders;
    FakeShellFileOperation shell;  // records the requests, answers from its script
    ScriptedPicker picker;
    RecordingWallpaper wallpaper;
    RecordingLauncher launcher;
    ScriptedPrintDialogs printDialogs;
    CountingAssociationNotifier notifier;
    QString programFolder;
    RecordingViewerHost host;
    Skin skin;
    ImageLoader& loader;

    // From now on the windows, also those made before, work through the program's own shell,
    // on the test's files, deleting into the trash under `dataHome`, in place of `shell`.
    void useDesktopShell(const QString& dataHome);

    Services services();

private:
    // The shell the windows are given: `shell`, or the desktop's once asked for.
    class ShellInUse : public ShellFileOperation {
    public:
        ShellFileOperation* target = nullptr;
        ShellFileOperationResult run(const ShellFileOperationRequest& request) override {
            return target->run(request);
        }
    };
    std::unique_ptr<XdgShellFileOperation> m_desktopShell;
    ShellInUse m_shellInUse;
};

}  // namespace lorvane
