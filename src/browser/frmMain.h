#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/ImageList.h"
#include "app/Services.h"
#include "components/Skin.h"
#include "fileops/FileOperationRunner.h"
#include "viewer/ViewerHost.h"

class QSplitter;
class QToolButton;

namespace lorvane {

class FolderTree;
class ImageExplore;
class ImgX;
class frmViwer;

// The browser window: the program's main window, alive for the whole process, hidden while the
// viewer runs from the command line. The folder tree on the left chooses the folder the explorer
// shows; the explorer's selection is previewed above it, under a bar of six buttons.
class frmMain : public QMainWindow, public ViewerHost {
    Q_OBJECT

public:
    // The services and the skin engine serve every window of the program and outlive them.
    frmMain(const Services& services, Skin& skin, QWidget* parent = nullptr);
    ~frmMain() override;

    Skin& Skin1() { return m_skin; }
    ImageExplore& ImageExplore1() { return *m_imageExplore; }
    FolderTree& TV1() { return *m_TV1; }
    ImgX& preview() { return *m_ImgX; }
    QSplitter* Splitter1() const { return m_Splitter1; }
    QSplitter* Splitter2() const { return m_Splitter2; }
    QWidget* container() const { return m_container; }
    QWidget* Toolbar() const { return m_Toolbar; }
    QToolButton* cmdPrev() const { return m_cmdPrev; }
    QToolButton* cmdNext() const { return m_cmdNext; }
    QToolButton* cmdZoomIn() const { return m_cmdZoomIn; }
    QToolButton* cmdZoomOut() const { return m_cmdZoomOut; }
    QToolButton* cmdWallPaper() const { return m_cmdWallPaper; }
    QToolButton* cmdView() const { return m_cmdView; }

    // The viewer window, created on first use.
    frmViwer& viewer();
    bool hasViewer() const { return m_viewer != nullptr; }

    // Skins the window's parts in the skin engine's order; the skin file must be open.
    void ApplySkin();

    // Makes the program the opener of its image types, asking about types another program has
    // taken since; gives them back to their former openers.
    void AssociateImageTypes();
    void DeassociateImageTypes();

    // Unloads the viewer and ends the process; the folder picker ends with the services.
    void EndMe();

    // True once a click in the tree has explored a folder; from then on every selection change
    // of the tree explores too.
    bool FollowSelection() const { return m_FollowSelection; }
    // The user's special folder by its shell id (0, the Desktop), with a trailing separator.
    QString SpecialFolderPath(int id) const;

    // The explorer's selection reports: an empty path or a folder empties the preview, a file
    // is loaded into it (an undecodable one leaves it empty, without a message).
    void ShowPreview(const QString& path);
    // The explorer's Copy Image: the item's file, decoded afresh, onto the clipboard. A folder,
    // a missing or an undecodable file leaves the clipboard as it was, without a message.
    void CopyItemImage(const QString& path);
    // Hands the previewed file to the viewer as a one-image list. Some window of the program
    // stays visible whatever happens.
    void OpenPreviewInViewer();
    void PreviewZoomIn();
    void PreviewZoomOut();
    // The explorer's request to open a folder or a list of images.
    void OpenItem(const QStringList& ImagePaths, int Index, const QString& sFolderPath);
    // Hides the browser and shows the list in the viewer (made on first use), from 100 %;
    // `bCommand`, when given, says whether the viewer now runs for the command line. Some
    // window of the program stays on screen whatever happens.
    void ShowInViewer(const ImageList& list, std::optional<bool> bCommand = std::nullopt);

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    // The "Set as wallpaper" button: the preview's image as the desktop wallpaper.
    void SetPreviewAsWallpaper();

    // ViewerHost
    void showBrowser() override;
    void CheckPath(const QString& s) override;
    // A previewed file that is gone leaves the preview: empty after a delete or move, the new
    // file after a rename.
    void RefreshImages(const QString& p, const QString& pTo) override;
    void viewerUnloaded() override;
    void endProgram() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFileOperationRequested(int opType);
    void buildLayout();
    void buildToolbar();
    QToolButton* addButton(const QString& iconKey, const QString& tooltip, int leftTwips);
    void layoutWindow();
    void layoutContainer();
    void updatePreviewMouseTool();
    void onTreeClick();
    void onFolderNotification();
    void onRootSelected();
    int toPixelsX(double twips) const;
    int toPixelsY(double twips) const;

    const Services m_services;
    Skin& m_skin;
    // The explorer's file operations; the viewer has its own engine over the same services.
    FileOperationRunner m_fileOperations;
    ImageExplore* m_imageExplore = nullptr;
    FolderTree* m_TV1 = nullptr;
    QSplitter* m_Splitter2 = nullptr;
    QSplitter* m_Splitter1 = nullptr;
    QWidget* m_container = nullptr;
    QWidget* m_Toolbar = nullptr;
    ImgX* m_ImgX = nullptr;
    // The next and previous image of the explorer's list, decoded ahead so that arrowing
    // through large photos is quick.
    void wantPreviewNeighbours(const QString& path);
    // ExplorePath, then the previewed file's neighbours in the list now complete.
    void explore(const QString& path);
    QString m_previewedPath;
    // A file reported while the viewer waited for its image, previewed once it has it.
    std::optional<QString> m_pendingPreview;
    QToolButton* m_cmdPrev = nullptr;
    QToolButton* m_cmdNext = nullptr;
    QToolButton* m_cmdZoomIn = nullptr;
    QToolButton* m_cmdZoomOut = nullptr;
    QToolButton* m_cmdWallPaper = nullptr;
    QToolButton* m_cmdView = nullptr;
    std::unique_ptr<frmViwer> m_viewer;
    bool m_FollowSelection = false;
    bool m_ending = false;
};

}  // namespace lorvane
