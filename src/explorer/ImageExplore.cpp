/*
 * A control that shows one folder's images and folders, and turns the list's key and mouse reports
 * into selection changes, path reports and file-operation requests for its host. An ExplorerScan
 * owns the item model and fills it; the ExplorerListView shows that model through an
 * ExplorerItemDelegate and passes its visible rows back to the scan, so on-screen thumbnails are
 * made first. ExplorePath refuses to run until SetExt has stored a non-empty list, then runs the
 * scan and shows the "no items" note when it ends with nothing. The selection is read from the
 * list's current index and reported through CurrSelectedImage.
 */
#include "explorer/ImageExplore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "explorer/ExplorerItemDelegate.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExplorerListView.h"
#include "explorer/ExplorerScan.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"
#include "explorer/SelectionRules.h"
#include "platform/Prompts.h"

namespace lorvane {

namespace {

const QString kCaption = QStringLiteral("Lorvane");

// The control's layout, in twips.
constexpr int kMinimumWidthTwips = 1600;
constexpr int kNoteLeftTwips = 285;
constexpr int kNoteTopTwips = 1155;
constexpr int kNoteHeightTwips = 270;
constexpr int kNoteWidthShortfallTwips = 400;

// The list's background, and the note's.
const QColor kListBackground(224, 224, 224);

}  // namespace

// The order of steps matters: the model is taken from the scan before the list is given it, the
// cell size is read from the delegate once it is installed, and applySizing runs last because it
// lays out both the list and the note.
ImageExplore::ImageExplore(Prompts& prompts, QWidget* parent)
    : QWidget(parent),
      m_prompts(prompts),
      m_keyState([] { return QGuiApplication::queryKeyboardModifiers(); }) {
    setObjectName(QStringLiteral("ImageExplore"));

    m_scan = new ExplorerScan(this);
    m_model = m_scan->model();
    // SelectItem counts from 1, so position 1 selects and reports row 0.
    connect(m_scan, &ExplorerScan::firstItemFilled, this, [this] { SelectItem(1, true); });

    m_lv = new ExplorerListView(this);
    QPalette palette = m_lv->palette();
    palette.setColor(QPalette::Base, kListBackground);
    palette.setColor(QPalette::Text, Qt::black);
    m_lv->setPalette(palette);
    m_delegate = new ExplorerItemDelegate(m_lv);
    m_lv->setItemDelegate(m_delegate);
    m_lv->setModel(m_model);
    m_lv->setCellSize(m_delegate->cellSize());
    // Focus given to the control passes to the list, which draws its selection only while it has
    // focus.
    setFocusProxy(m_lv);

    m_Text1 = new QLabel(QStringLiteral("there are no items to show."), this);
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_Text1->setAutoFillBackground(true);
    QPalette notePalette = m_Text1->palette();
    notePalette.setColor(QPalette::Window, kListBackground);
    m_Text1->setPalette(notePalette);
    // Hidden at start; ExplorePath hides it before every scan and shows it only when the scan
    // ended with no items.
    m_Text1->hide();

    buildMenu();

    connect(m_lv, &ExplorerListView::deletePressed, this, &ImageExplore::onDeleteChosen);
    connect(
        m_lv, &ExplorerListView::keyReleased, this,
        [this](int key, Qt::KeyboardModifiers modifiers) { onKeyReleased(key, modifiers, true); });
    connect(m_lv, &ExplorerListView::mouseReleased, this, &ImageExplore::onMouseReleased);
    // Each scroll or resize tells the scan which rows are on screen, so their thumbnails move to
    // the front of the queue.
    connect(m_lv, &ExplorerListView::visibleRowsChanged, m_scan, &ExplorerScan::setVisibleRows);

    applySizing();
}

ImageExplore::~ImageExplore() = default;

void ImageExplore::buildMenu() {
    m_mnuMenu = new QMenu(QStringLiteral("MENU"), this);
    m_mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    const auto addEntry = [this](const char* name, const QString& caption) {
        QAction* action = m_mnuMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction* copyImage = addEntry("mnuCopyImage", QStringLiteral("Copy Image"));
    m_mnuMenu->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
    QAction* copyTo = addEntry("mnuCopyTo", QStringLiteral("Copy To"));
    QAction* moveTo = addEntry("mnuMoveTo", QStringLiteral("Move To"));
    QAction* remove = addEntry("mnuDelete", QStringLiteral("Delete"));
    QAction* rename = addEntry("mnuRename", QStringLiteral("Rename"));

    connect(copyImage, &QAction::triggered, this,
            [this] { Q_EMIT CopyImageRequested(SelectedPath()); });
    connect(copyTo, &QAction::triggered, this,
            [this] { Q_EMIT FileOperationRequested(int(FileOperation::CopyTo)); });
    connect(moveTo, &QAction::triggered, this,
            [this] { Q_EMIT FileOperationRequested(int(FileOperation::MoveTo)); });
    // A menu choice carries no key event, so the held modifiers are asked of m_keyState at that
    // moment, making the delete kind follow the keys as a Delete press would.
    connect(remove, &QAction::triggered, this, [this] { onDeleteChosen(m_keyState()); });
    connect(rename, &QAction::triggered, this,
            [this] { Q_EMIT FileOperationRequested(int(FileOperation::Rename)); });
}

void ImageExplore::setThumbnailMaker(ThumbnailQueue::Maker maker, int threads) {
    m_scan->setThumbnailMaker(std::move(maker), threads);
}

void ImageExplore::setLoader(ImageLoader* loader) {
    m_scan->setLoader(loader);
}

void ImageExplore::setKeyStateQuery(std::function<Qt::KeyboardModifiers()> query) {
    m_keyState = std::move(query);
}

QListView* ImageExplore::lv() const {
    return m_lv;
}

void ImageExplore::SetExt(const QString& s) {
    // An empty list is warned about but still stored, so ExplorePath keeps refusing until a
    // non-empty list is set.
    if (s.isEmpty()) {
        m_prompts.messageBox(QString(kEmptyExtListMessage), MessageButtons::Ok,
                             MessageIcon::Exclamation, kCaption);
    }
    m_extList = NormalizedExtList(s);
}

QStringList ImageExplore::GetImageList(const QString& path, const QString& SearchStr) const {
    return lorvane::GetImageList(m_extList, path, SearchStr);
}

void ImageExplore::ExplorePath(const QString& path) {
    if (m_extList.isEmpty()) {
        m_prompts.messageBox(QStringLiteral("You must call function 'SetExt' first"),
                             MessageButtons::Ok, MessageIcon::Exclamation, kCaption);
        return;
    }
    const QPointer<ImageExplore> self(this);
    // The empty report clears the host's current image; the host may destroy the control while
    // handling it, hence the check on self.
    Q_EMIT CurrSelectedImage(QString());
    if (!self) {
        return;
    }
    m_Text1->hide();
    // An overtaken scan ends at once: the list shows the newer folder, which made its own
    // reports (and the control may be gone).
    if (m_scan->run(m_extList, path) == ExplorerScan::Outcome::Overtaken || !self) {
        return;
    }
    if (m_scan->ItemCount() == 0) {
        m_Text1->show();
    }
}

const QStringList& ImageExplore::ImagePaths() const {
    return m_scan->ImagePaths();
}

int ImageExplore::ItemCount() const {
    return m_scan->ItemCount();
}

bool ImageExplore::StopScan() const {
    return m_scan->StopScan();
}

int ImageExplore::selectedRow() const {
    const QModelIndex current = m_lv->currentIndex();
    // A current index that is not selected, as after SetAllSelected(false), counts as no selection
    // and gives -1.
    if (!current.isValid() || !m_lv->selectionModel()->isSelected(current)) {
        return -1;
    }
    return current.row();
}

void ImageExplore::reportSelected() {
    const int row = selectedRow();
    if (row >= 0) {
        Q_EMIT CurrSelectedImage(m_model->pathAt(row));
    }
}

void ImageExplore::SelectItem(int position, bool notify) {
    // position is 1-based: 1 selects row 0; 0, negatives and anything past the row count do
    // nothing.
    if (position <= 0 || position > m_model->rowCount()) {
        return;
    }
    const QModelIndex index = m_model->index(position - 1);
    // Select adds the row to the existing selection instead of replacing it.
    m_lv->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
    m_lv->scrollTo(index);
    if (notify) {
        Q_EMIT CurrSelectedImage(m_model->pathAt(position - 1));
    }
    m_lv->setFocus();
}

void ImageExplore::SetAllSelected(bool flag) {
    if (m_model->rowCount() == 0) {
        return;
    }
    if (flag) {
        m_lv->selectAll();
    } else {
        m_lv->clearSelection();
    }
    m_lv->setFocus();
}

int ImageExplore::SelectedIndex() const {
    return selectedRow();
}

QString ImageExplore::SelectedPaths() const {
    QModelIndexList selected = m_lv->selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString paths;
    for (const QModelIndex& index : std::as_const(selected)) {
        paths += m_model->pathAt(index.row());
        // Every path, the last included, ends with a NUL character, so three selected items give
        // three terminated paths and no selection gives an empty string.
        paths += QChar(u'\0');
    }
    return paths;
}

QString ImageExplore::SelectedPath() const {
    return m_model->pathAt(selectedRow());
}

void ImageExplore::SendArrowKey(int key) {
    // Posted, not sent: the list handles it later like a typed key, after this call has returned.
    QCoreApplication::postEvent(m_lv, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(m_lv, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void ImageExplore::NextItem() {
    if (m_model->rowCount() == 0) {
        return;
    }
    m_lv->setFocus();
    // The key is only posted, so reportSelected below still reads the selection as it was before
    // the move.
    SendArrowKey(Qt::Key_Right);
    reportSelected();
}

void ImageExplore::PrevItem() {
    if (m_model->rowCount() == 0) {
        return;
    }
    m_lv->setFocus();
    SendArrowKey(Qt::Key_Left);
    reportSelected();
}

void ImageExplore::SetSelectedFocus(const QString& sPath) {
    // Matching ignores letter case; the old selection is cleared even when the path is not found,
    // leaving nothing selected.
    const int row = m_model->findPath(sPath, Qt::CaseInsensitive);
    SetAllSelected(false);
    if (row < 0) {
        return;
    }
    const QModelIndex index = m_model->index(row);
    // Unlike SelectItem, nothing is reported and the focus is left where it is.
    m_lv->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_lv->scrollTo(index);
}

void ImageExplore::RemoveSelectedItem(int p) {
    // A placeholder has no file of its own to have lost.
    if (p < 0 || p >= m_model->rowCount() || m_model->pathAt(p).isEmpty()) {
        return;
    }
    QList<int> gone;
    const QModelIndexList selected = m_lv->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        const QString path = m_model->pathAt(index.row());
        // Row p is passed on its own; of the other selected rows, only those whose file no longer
        // exists are handed on as gone.
        if (index.row() != p && !path.isEmpty() && !QFileInfo::exists(path)) {
            gone.push_back(index.row());
        }
    }
    const RemovalPlan plan = PlanRemoval(p, gone);

    // The list is brought up to date before anything is reported, so a host that reacts to the
    // report (even by exploring another folder) meets a list without the removed items.
    SetAllSelected(false);
    QString toSelect;
    if (plan.rowToSelect >= 0) {
        // The path is read before any removal, while rowToSelect still counts rows of the old
        // list.
        toSelect = m_model->pathAt(plan.rowToSelect);
    }
    // Walking the plan backwards keeps each later row number valid as long as the plan lists rows
    // in rising order.
    for (auto row = plan.rows.crbegin(); row != plan.rows.crend(); ++row) {
        m_scan->removeItem(*row);
    }
    if (plan.rowToSelect >= 0) {
        // Example: rows 2 and 5 removed and rowToSelect 7: two removed rows lie before it, so it
        // is now row 5 and SelectItem gets position 6.
        const auto removedBefore =
            std::count_if(plan.rows.cbegin(), plan.rows.cend(),
                          [&plan](int row) { return row < plan.rowToSelect; });
        SelectItem(plan.rowToSelect - int(removedBefore) + 1, true);
    }
    m_lv->setFocus();
}

void ImageExplore::RenameSelectedItem(const QString& newPath) {
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    m_scan->renameItem(row, newPath);
}

void ImageExplore::UpdateAfterOperation(const QString& path, const QString& pathTO) {
    // The path is matched without regard to letter case; an empty pathTO means the file left the
    // folder, otherwise the item follows its new name and keeps its picture.
    const int row = m_model->findPath(path, Qt::CaseInsensitive);
    if (row < 0) {
        return;
    }
    if (!pathTO.isEmpty()) {
        m_scan->renameItem(row, pathTO);
    } else {
        m_scan->removeItem(row);
    }
    m_lv->viewport()->update();
}

void ImageExplore::onDeleteChosen(Qt::KeyboardModifiers modifiers) {
    // The modifiers decide which delete operation is asked for.
    Q_EMIT FileOperationRequested(int(DeleteOperationFor(modifiers)));
    update();
}

void ImageExplore::onKeyReleased(int key, Qt::KeyboardModifiers modifiers, bool fromList) {
    switch (KeyReleaseActionFor(key, modifiers)) {
        case KeyReleaseAction::Nothing:
            break;
        case KeyReleaseAction::ReportSelected:
            reportSelected();
            break;
        case KeyReleaseAction::SelectAndReport:
            // selectedRow() + 1 is the selected row's 1-based position, so the row is reselected
            // and reported; with no selection it is 0 and SelectItem does nothing.
            SelectItem(selectedRow() + 1, true);
            break;
    }
    // Only releases that came through the list pull the focus back to it; releases on the control
    // itself leave the focus alone.
    if (fromList) {
        m_lv->setFocus();
    }
}

void ImageExplore::onMouseReleased(Qt::MouseButton button, QPoint position) {
    const MouseReleaseAction action =
        MouseReleaseActionFor(m_model->rowCount() > 0, button, m_lv->indexAt(position).isValid());
    if (action.reportSelected) {
        reportSelected();
    }
    if (action.showMenu) {
        // The position is in the list's viewport coordinates, so it is mapped from there to the
        // screen.
        m_mnuMenu->popup(m_lv->viewport()->mapToGlobal(position));
    }
}

void ImageExplore::keyPressEvent(QKeyEvent* event) {
    // A Delete press that reaches the control itself is consumed here; auto-repeated presses are
    // swallowed, so holding the key asks for a single operation.
    if (KeyPressActionFor(event->key()) == KeyPressAction::Delete) {
        event->accept();
        if (!event->isAutoRepeat()) {
            onDeleteChosen(event->modifiers());
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageExplore::keyReleaseEvent(QKeyEvent* event) {
    // Every release is accepted, so none travels on to the parent widget.
    event->accept();
    if (!event->isAutoRepeat()) {
        onKeyReleased(event->key(), event->modifiers(), false);
    }
}

double ImageExplore::twipsPerPixel() const {
    const QScreen* where = screen();
    const double dpi = where != nullptr ? where->logicalDotsPerInchX() : 96.0;
    // A twip is 1/1440 inch: at 96 dpi, also the fallback with no screen or no positive dpi, a
    // pixel is 1440 / 96 = 15 twips.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

void ImageExplore::applySizing() {
    const double tpp = twipsPerPixel();
    // At 15 twips a pixel, 1600 / 15 = 106.67, rounded up to 107 pixels.
    setMinimumWidth(int(std::ceil(kMinimumWidthTwips / tpp)));
    m_lv->setGeometry(0, 0, width(), height());
    // The note is 400 twips narrower than the control: a 500-pixel control at 15 twips a pixel
    // gives lround((7500 - 400) / 15) = 473; max keeps a narrow control from getting a negative
    // width.
    const int noteWidth = int(std::lround((width() * tpp - kNoteWidthShortfallTwips) / tpp));
    m_Text1->setGeometry(int(std::lround(kNoteLeftTwips / tpp)),
                         int(std::lround(kNoteTopTwips / tpp)), std::max(0, noteWidth),
                         int(std::lround(kNoteHeightTwips / tpp)));
}

void ImageExplore::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applySizing();
}

void ImageExplore::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The delegate's cell size is read again after a font or style change, so the grid follows
        // it.
        m_lv->setCellSize(m_delegate->cellSize());
    }
}

}  // namespace lorvane
