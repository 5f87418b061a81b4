#pragma once

#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <map>

#include "about/frmAbout.h"
#include "app/FileNames.h"
#include "app/ImageList.h"
#include "app/Services.h"
#include "components/ImageDocument.h"
#include "fileops/FileOperationRunner.h"
#include "platform/Launcher.h"
#include "tools/MyPrinter.h"
#include "tools/SaveAs.h"
#include "tools/SetWallpaper.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ViewerGeometry.h"
#include "viewer/ViewerLogic.h"
#include "viewer/ViewerSession.h"

class QAction;
class QFrame;
class QToolBar;

namespace lorvane {

class ImgX;
class Skin;
class ViewerHost;
class ViewerStatusBar;

// The viewer window: one image of a list at a time, with zoom, rotation, smoothing, full screen,
// next/previous and a looping slide show. What is shown, the list and the slide show are the
// session's (ViewerSession); the window keeps the menus, the buttons, the layout and the drawing.
// Created by the browser window on first use; closing it ends the program when it was opened
// from the command line.
class frmViwer : public QMainWindow, public ViewerOperations {
    Q_OBJECT

public:
    // `skin` may be null (no skin); the services and `host` must outlive the viewer.
    frmViwer(const Services& services, Skin* skin, ViewerHost& host, QWidget* parent = nullptr);
    ~frmViwer() override;

    // State shared with the other windows.
    const QStringList& ImagePaths() const { return m_session.list().paths(); }
    int CurrentIndex() const { return m_session.list().position(); }
    const ImageList& imageList() const { return m_session.list(); }
    bool IsFullScreen() const { return m_session.fullScreen(); }
    bool bCommand() const { return m_bCommand; }
    void setBCommand(bool on) { m_bCommand = on; }
    ImgX& imgX() { return *m_imgX; }
    // The window rectangle saved on entering full screen, in pixels.
    QRect savedGeometry() const { return m_savedGeometry; }

    // Shows FilePaths[Index] (one step outside the list wraps) and keeps its own copy of the list.
    // Index may be rewritten by the wrap. A file that cannot be shown gets a message and an empty
    // image area; the list and position are kept.
    void ViewImage(const QStringList& FilePaths, int& Index) {
        Index = m_session.view(FilePaths, Index);
    }
    // A list from another window, the command line or a drop: its image at its position is
    // shown from 100 %.
    void OpenImageList(const ImageList& list) { m_session.open(list); }
    void ReloadCurrentImage();

    // The open dialog: the chosen files are appended to the list and the first of them is shown
    // and named in the title; the position in the list stays. False when the user cancelled.
    bool LoadImage() override;
    // The save dialog, on the filter of the shown image's format; writes the image as it is
    // now. The list, title and image stay as they were; a failed save is reported.
    void SaveAs() override { m_saveAs.SaveAs(document(), m_session.list().current()); }
    // The image as it is now, onto the clipboard; nothing without an image.
    void CopyImage() override;
    // The image shown as the desktop wallpaper (Tools menu and context menu).
    void SetAsWallpaper() override {
        SetWallpaper(document(), m_services.wallpaper, m_services.prompts);
    }
    // Opens the help beside the program: "lorvane.chm" where one is installed, otherwise the
    // help page shipped with the program.
    void HelpIndex() override {
        m_services.launcher.openDocument(HelpDocumentIn(m_services.programFolder));
    }
    // Starts "update/update" beside the program when it is there.
    void StartUpdate() override;
    // The printing companion: one printer whose settings last while the viewer is loaded.
    const MyPrinter& printer() const { return m_printer; }
    void ShowPageSetup() override { m_printer.ShowPageSetup(this); }
    // Prints the held image: mode 0 at the top left, 1 centred, 2 centred and fit to the page.
    void PrintCurrent(int mode) override { m_printer.PrintDocument(this, document(), mode); }
    // The About box, without blocking; one at a time.
    void ShowAbout() override;
    frmAbout* aboutBox() const { return m_about; }
    // File operations on the image shown: 1 copy, 2 delete to the trash, 4 move, 5 rename.
    void RunFileOperation(int opType) override;
    void DeleteCurrentImage() override { RunFileOperation(kDeleteToTrash); }
    static bool IsFolder(const QString& path) { return LeadsToFolder(path); }

    void LoadSettings();
    void ReturnToBrowser() override;
    // The close sequence without ending the program or showing the browser: used while the
    // program shuts down.
    void unloadForShutdown() { runCloseSequence(/*endingProgram=*/true); }

    // Navigation and slide show
    void ShowNextImage() override { m_session.showNext(); }
    void ShowPreviousImage() override { m_session.showPrevious(); }
    void ToggleSlideShow() override;
    void AskSlideShowDelay() override;
    void SlideShowTick() { m_session.tick(); }
    bool isSlideShowOn() const { return m_session.slideShowOn(); }
    int SlidePosition() const { return m_session.slidePosition(); }
    int slideShowInterval() const { return m_session.slideInterval(); }

    // Zoom, panning, rotation, smoothing
    void ZoomIn() override { zoomTo(ZoomInStep(zoom())); }
    void ZoomOut() override { zoomTo(ZoomOutStep(zoom())); }
    void UpdateMouseTool();
    void RotatePlus90() override { document().Rotate(90.0); }
    void RotateMinus90() override { document().Rotate(-90.0); }
    void ToggleAntiAlias() override;

    // Layout and full screen
    void ToggleFullScreen() override;
    void layoutChildren();

    void UpdateStatusBar();
    QStringList statusPanels() const;

    void CloseViewer() override { close(); }
    void Pan(QPoint step) override;
    // The one key handler, for keys of the window and of the image area.
    void handleKey(int key, Qt::KeyboardModifiers modifiers);
    // The wheel over the image: scrolls an image larger than the window, Ctrl zooms.
    void handleWheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers);

    TwipsPerPixel twipsPerPixel() const;
    QAction* antiAliasAction() const { return m_actAntiAlias; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The image control's document, and its zoom.
    ImageDocument& document() const;
    double zoom() const;
    void zoomTo(double zoom);
    void buildMenus();
    void buildToolbar();
    void applySkin();
    QSize toTwips(QSize pixels) const;
    // Puts the file on screen through the loader.
    LoadResult loadIntoControl(const QString& path);
    // The loader waits for a decode: every command that would load or move on is turned away.
    bool waitingForAnImage() const;
    // Puts what the session asked for on screen and answers it.
    void putOnScreen(int position, const QString& path, ViewerSession::Show how);
    void reportUnshownImage(const QString& path, const QString& reason);
    // The images the user goes to next, decoded ahead (the loader starts them once the image
    // shown has been painted): the next and previous one, or the next slide while the show runs.
    void wantNeighbours();
    // The loader lets go of what this window shows and wished for.
    void releaseImages();
    void sizeWindowForImage();
    void fitLargeImage();
    void enterFullScreen(bool saveRectangle, bool reload);
    void leaveFullScreen();
    // The menus, the bars and the menus' shortcuts, which full screen hides.
    void showBars(bool shown);
    void runCloseSequence(bool endingProgram);
    void showContextMenu(int x, int y);

    const Services m_services;
    Skin* m_skin;
    ViewerHost& m_host;
    FileOperationRunner m_fileOperations;
    MyPrinter m_printer;
    SaveAsDialog m_saveAs;
    QPointer<frmAbout> m_about;
    ViewerSession m_session;

    bool m_bCommand = false;
    QRect m_savedGeometry;
    bool m_fullScreenShown = false;  // the window is presented full screen now

    WheelMapper m_wheel;

    bool m_slideShowSizing = false;
    bool m_closing = false;

    QWidget* m_client = nullptr;
    QToolBar* m_toolbar = nullptr;
    QFrame* m_menuContainer = nullptr;
    ImgX* m_imgX = nullptr;
    ViewerStatusBar* m_statusBar = nullptr;
    QList<QPair<QAction*, QKeySequence>> m_shortcuts;  // of the menus full screen hides
    std::map<ViewerCommand, QAction*> m_buttons;
    QAction* m_actAntiAlias = nullptr;
};

}  // namespace lorvane
