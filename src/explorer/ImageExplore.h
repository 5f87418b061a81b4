#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "explorer/ThumbnailQueue.h"

class QLabel;
class QMenu;
class QListView;

namespace lorvane {

class ExplorerItemDelegate;
class ExplorerItemModel;
class ExplorerScan;
class ImageLoader;
class ExplorerListView;
class Prompts;

// The folder explorer control: the subfolders and image files of one folder as an icon list of
// thumbnails, the selection reports that drive the host's preview, and the item context menu.
//
// The control reports every selection with CurrSelectedImage. The scan itself (ExplorerScan) has
// no window: the control gives it the rows on screen, whose thumbnails come first, and selects
// and reports the first item when the scan says it is filled. Thumbnails are made on worker
// threads while the UI thread waits in an event loop and so stays responsive; ExplorePath still
// returns only when its scan has ended. UI thread only.
class ImageExplore : public QWidget {
    Q_OBJECT

public:
    explicit ImageExplore(Prompts& prompts, QWidget* parent = nullptr);
    ~ImageExplore() override;

    // Installs the extension list ("bmp jpg gif"); an empty one is refused with a warning and
    // leaves the control without a list.
    void SetExt(const QString& s);
    QString ExtList() const { return m_extList; }

    // The image files of a folder, in the program's name order; needs SetExt first.
    QStringList GetImageList(const QString& path, const QString& SearchStr) const;

    // Shows the folder: its subfolders, then its image files, each group in name order. The list
    // takes its full length at once with placeholders; then every item gets its name (an image
    // with the loading picture), and the thumbnails replace the loading pictures, those on screen
    // first.
    // Reports "" at the start and, when the folder has items, selects and reports the first one
    // as soon as it has its name, before any thumbnail is waited for. Returns when the scan has
    // ended. A call made while a scan runs (also from a slot called
    // during that scan) ends the older scan before it changes anything more.
    void ExplorePath(const QString& path);

    // The browser's next and previous buttons: the list moves as by the arrow keys. Reports the
    // item selected at once, and the newly selected one when the list has moved.
    void NextItem();
    void PrevItem();

    // Selects the item of sPath (letter case ignored) without reporting it; with no such item
    // nothing stays selected.
    void SetSelectedFocus(const QString& sPath);

    // After the viewer renamed (pathTO the new path), deleted or moved (pathTO "") a file of
    // this folder. Neither changes the selection nor reports anything.
    void UpdateAfterOperation(const QString& path, const QString& pathTO);

    // For the file operations started from the menu.
    // The 0-based position of the list's selected item; -1 when nothing is selected.
    int SelectedIndex() const;
    // The paths of all selected items in list order, each followed by one NUL character.
    QString SelectedPaths() const;
    // The path of the list's selected item; "" when nothing is selected.
    QString SelectedPath() const;
    // After a delete or move: the item at p leaves the list and ImagePaths, and so does every
    // other selected item whose file is gone. The nearest remaining item before p is selected
    // and reported.
    void RemoveSelectedItem(int p);
    // After a rename: the selected item shows newPath's name and carries newPath.
    void RenameSelectedItem(const QString& newPath);

    // The image files shown (not the folders), in item order.
    const QStringList& ImagePaths() const;
    // Items filled by the current scan so far.
    int ItemCount() const;
    // True when no scan runs.
    bool StopScan() const;

    QListView* lv() const;
    ExplorerItemModel* items() const { return m_model; }
    QLabel* Text1() const { return m_Text1; }
    QMenu* mnuMenu() const { return m_mnuMenu; }

    // The key state read when a menu entry is chosen (Delete is permanent with Shift held).
    // Defaults to the platform's; tests script it.
    void setKeyStateQuery(std::function<Qt::KeyboardModifiers()> query);
    // What makes each thumbnail, on how many worker threads (MakeThumbnail through the shared
    // cache, one thread per core, unless set). Tests slow it down.
    void setThumbnailMaker(ThumbnailQueue::Maker maker, int threads = 0);
    // The program's image loader, whose workers make the thumbnails; without one the control
    // has a loader of its own.
    void setLoader(ImageLoader* loader);

Q_SIGNALS:
    // The path of the item now selected, or "" when a new folder starts to show.
    void CurrSelectedImage(const QString& path);
    // Declared for the host, which is ready for it; the control does not raise it.
    void OpenItem(const QStringList& ImagePaths, int Index, const QString& sFolderPath);
    // A menu entry or the Delete key chose a file operation on the selected items: 1 copy to a
    // folder, 2 delete to the recycle bin, 3 delete permanently, 4 move to a folder, 5 rename.
    void FileOperationRequested(int opType);
    // "Copy Image" was chosen for the item at path.
    void CopyImageRequested(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenu();
    void applySizing();
    double twipsPerPixel() const;

    int selectedRow() const;
    void reportSelected();
    void SelectItem(int position, bool notify);
    void SetAllSelected(bool flag);
    void SendArrowKey(int key);

    void onKeyReleased(int key, Qt::KeyboardModifiers modifiers, bool fromList);
    void onMouseReleased(Qt::MouseButton button, QPoint position);
    void onDeleteChosen(Qt::KeyboardModifiers modifiers);

    Prompts& m_prompts;
    QString m_extList;

    ExplorerScan* m_scan = nullptr;
    ExplorerItemModel* m_model = nullptr;
    ExplorerListView* m_lv = nullptr;
    ExplorerItemDelegate* m_delegate = nullptr;
    QLabel* m_Text1 = nullptr;
    QMenu* m_mnuMenu = nullptr;

    std::function<Qt::KeyboardModifiers()> m_keyState;
};

}  // namespace lorvane
