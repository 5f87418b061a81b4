/*
 * The viewer's main window. It builds the menus, the toolbar, the status bar and the ImgX image
 * control, and sends every menu, button, key and context-menu choice to RunViewerCommand. A
 * ViewerSession decides what comes on screen: its showRequested reaches putOnScreen, which loads
 * through the shared ImageLoader, answers with shown(), sizes or fits the window and asks the
 * loader for the neighbours. Window and layout sizes are worked out in twips and turned into
 * pixels with the screen's twips per pixel. Closing runs runCloseSequence once, which stores
 * state, withdraws the loader's work and hands control back to the host.
 */
#include "viewer/frmViwer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "components/ImageLoader.h"
#include "components/ImgX.h"
#include "components/Skin.h"
#include "fileops/ViewerFileOperation.h"
#include "platform/Prompts.h"
#include "settings/CRegister.h"
#include "settings/ViewerSettings.h"
#include "viewer/FileDialogFilters.h"
#include "viewer/ToolIcons.h"
#include "viewer/ViewerHost.h"
#include "viewer/ViewerStatusBar.h"

namespace lorvane {

using namespace viewerDesign;

namespace {

// Each processEvents call handles what is queued at that moment, so a second pass also reaches the
// events the first pass posted.
void processPendingEvents(int passes) {
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

frmViwer::frmViwer(const Services& services, Skin* skin, ViewerHost& host, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_skin(skin),
      m_host(host),
      m_fileOperations(services.shell, services.prompts, services.picker),
      m_printer(services.printDialogs),
      m_saveAs(services.prompts),
      m_session(services.registry) {
    setObjectName(QStringLiteral("frmViwer"));
    setWindowTitle(QStringLiteral("Caption will be set at run time.."));
    // Closing does not delete the window, so the same window can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ViewerClient"));
    // The strips above and below the image area (full screen keeps them) match the image's
    // surroundings.
    QPalette clientPalette = m_client->palette();
    clientPalette.setColor(QPalette::Window, QColor(0x1f, 0x1f, 0x21));
    m_client->setPalette(clientPalette);
    m_client->setAutoFillBackground(true);
    setCentralWidget(m_client);

    m_imgX = new ImgX(m_client);
    m_imgX->setObjectName(QStringLiteral("ImgX"));
    m_imgX->setDropEnabled(true);
    // Images decoded ahead of time come with a screen-sized copy, so that showing a large
    // photo scaled down needs no full-image scale on the UI thread.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        m_services.loader.setDisplaySize(s->size() * s->devicePixelRatio());

    m_menuContainer = new QFrame(m_client);
    m_menuContainer->setObjectName(QStringLiteral("MenuContainer"));

    m_statusBar = new ViewerStatusBar(this);
    setStatusBar(m_statusBar);
    // The menus are built before LoadSettings, which checks m_actAntiAlias. The toolbar is built
    // before the slideShowChanged connection below, which looks up its button.
    buildMenus();
    buildToolbar();

    connect(m_imgX, &ImgX::KeyDown, this, &frmViwer::handleKey);
    connect(m_imgX, &ImgX::DblClick, this, &frmViwer::ReturnToBrowser);
    connect(m_imgX, &ImgX::MouseWheel, this, &frmViwer::handleWheel);
    connect(m_imgX, &ImgX::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                if (button == Qt::RightButton)
                    showContextMenu(x, y);
            });
    connect(m_imgX, &ImgX::ImageChanged, this, [this] {
        UpdateMouseTool();
        UpdateStatusBar();
    });
    // The image shown has been painted: the decodes ahead may use the cores now.
    connect(m_imgX, &ImgX::Painted, this, [this] { m_services.loader.settle(); });
    // The sharp picture takes the place of the reduced copy painted first, unless the user has
    // moved on to another image meanwhile.
    connect(&m_services.loader, &ImageLoader::fullImageDecoded, this,
            [this](const LoadedImage& full) {
                // The decode arrived after the user moved on, so it is dropped.
                if (!document().standsInFor(full.path))
                    return;
                const LoadResult sharpened = document().CompleteStandIn(full);
                if (!sharpened)
                    reportUnshownImage(full.path, sharpened.reason);
            });
    connect(m_imgX, &ImgX::OLEDragDrop, this, [this](bool hasFileList, const QStringList& paths) {
        if (hasFileList)
            m_session.openDropped(paths);
    });

    // The session's busy check is the loader's wait, so a view, step or tick that arrives during a
    // decode is dropped.
    m_session.setBusy([this] { return waitingForAnImage(); });
    connect(&m_session, &ViewerSession::showRequested, this, &frmViwer::putOnScreen);
    connect(&m_session, &ViewerSession::clearRequested, this,
            [this] { m_imgX->document().Clear(); });
    connect(&m_session, &ViewerSession::zoomReset, this, [this] { m_imgX->setZoom(1.0); });
    connect(&m_session, &ViewerSession::titleChanged, this, &QWidget::setWindowTitle);
    // The toolbar button's pressed state follows the session's slide-show state.
    connect(&m_session, &ViewerSession::slideShowChanged, m_buttons.at(ViewerCommand::SlideShow),
            &QAction::setChecked);
    connect(&m_session, &ViewerSession::listEmptied, this, [this] {
        m_imgX->document().Clear();
        m_statusBar->clearPanels();
    });

    // Placed, then skinned, then given the stored settings; applySkin also refits the status
    // panels in the skin's font.
    setGeometry(CreatedWindowRect(twipsPerPixel()));
    applySkin();
    LoadSettings();
}

frmViwer::~frmViwer() {
    releaseImages();
}

void frmViwer::releaseImages() {
    // Both kinds of load are withdrawn: the images decoded ahead and the image on screen.
    m_services.loader.withdraw(LoadPurpose::Neighbour);
    m_services.loader.withdraw(LoadPurpose::OnScreen);
}

void frmViwer::Pan(QPoint step) {
    // Only with the hand tool, which ImgX uses when the image is larger than the window.
    if (m_imgX->mouseTool() != ImgX::MouseHand)
        return;
    m_imgX->setScrollX(m_imgX->scrollX() + step.x());
    m_imgX->setScrollY(m_imgX->scrollY() + step.y());
}

void frmViwer::buildMenus() {
    QMap<QString, QMenu*> menus;
    for (const ViewerMenuItem& item : ViewerMenuItems()) {
        // Menus are keyed by name and submenus by "menu/submenu", so each is created once, in the
        // order its first item appears.
        QMenu*& menu = menus[item.menu];
        if (!menu)
            menu = menuBar()->addMenu(item.menu);
        QMenu* owner = menu;
        if (!item.submenu.isEmpty()) {
            QMenu*& submenu = menus[item.menu + QLatin1Char('/') + item.submenu];
            if (!submenu)
                submenu = menu->addMenu(item.submenu);
            owner = submenu;
        }
        QAction* action = owner->addAction(item.caption);
        connect(action, &QAction::triggered, this,
                [this, command = item.command] { RunViewerCommand(command, *this); });
        action->setShortcut(item.shortcut);
        // Shortcuts of menus hidden in full screen are remembered so that showBars can take them
        // away and give them back.
        if (!item.shortcut.isEmpty() && HiddenInFullScreen(item.menu))
            m_shortcuts.append({action, item.shortcut});
        if (item.command == ViewerCommand::AntiAlias) {
            m_actAntiAlias = action;
            m_actAntiAlias->setCheckable(true);
        }
    }
}

void frmViwer::buildToolbar() {
    m_toolbar = new QToolBar(m_client);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFocusPolicy(Qt::NoFocus);
    m_toolbar->setIconSize(QSize(24, 24));
    // Fifteen positions: buttons at the odd ones, separators between them.
    for (const ViewerButton& button : ViewerButtons()) {
        // A separator goes before every button except the first.
        if (!m_toolbar->actions().isEmpty())
            m_toolbar->addSeparator();
        QAction* action = m_toolbar->addAction(ToolIcon(button.key), button.tooltip);
        action->setObjectName(button.key);
        action->setToolTip(button.tooltip);
        connect(action, &QAction::triggered, this,
                [this, command = button.command] { RunViewerCommand(command, *this); });
        m_buttons[button.command] = action;
    }
    // The button's pressed state shows the slide show's on/off state.
    m_buttons.at(ViewerCommand::SlideShow)->setCheckable(true);
    // The tool buttons never take focus, so keys keep reaching the image control.
    for (QToolButton* tb : m_toolbar->findChildren<QToolButton*>())
        tb->setFocusPolicy(Qt::NoFocus);
}

void frmViwer::applySkin() {
    // Without a skin the status panels also keep their widths from construction.
    if (!m_skin)
        return;
    m_skin->SkinTopWindow(this);
    m_skin->SkinControlWindow(QStringLiteral("StatusBar"), statusBar());
    m_skin->SkinControlWindow(QStringLiteral("Toolbar"), m_menuContainer);
    m_statusBar->fitPanels(m_session.list().count());
}

TwipsPerPixel frmViwer::twipsPerPixel() const {
    return TwipsPerPixelOf(screen() ? screen() : QGuiApplication::primaryScreen());
}

QSize frmViwer::toTwips(QSize pixels) const {
    return ToTwips(pixels, twipsPerPixel());
}

LoadResult frmViwer::loadIntoControl(const QString& path) {
    return m_imgX->document().Load(m_services.loader.load(path, LoadPurpose::OnScreen));
}

bool frmViwer::waitingForAnImage() const {
    return m_services.loader.isWaiting();
}

void frmViwer::putOnScreen(int position, const QString& path, ViewerSession::Show how) {
    // The session hears the result before any sizing, so a failed slide lets its tick go on to the
    // next entry.
    const LoadResult loaded = loadIntoControl(path);
    m_session.shown(position, path, how, bool(loaded));
    if (how == ViewerSession::Show::Slide) {
        if (!loaded)
            return;
        if (!m_session.fullScreen()) {
            // The window is not hidden for a slide, and laid out once it has its size.
            m_slideShowSizing = true;
            sizeWindowForImage();
            m_slideShowSizing = false;
            layoutChildren();
        }
        fitLargeImage();
        UpdateStatusBar();
        wantNeighbours();
        return;
    }
    if (!m_session.fullScreen())
        sizeWindowForImage();
    fitLargeImage();
    // The rectangle is saved only when the window is not already shown full screen; otherwise the
    // full-screen geometry would become the one to return to. The image has just been loaded, so
    // there is no reload.
    if (m_session.fullScreen())
        enterFullScreen(/*saveRectangle=*/!m_fullScreenShown, /*reload=*/false);
    show();
    raise();
    activateWindow();
    m_imgX->setFocus();
    wantNeighbours();
    // The window is up first, so that the message has an owner and a program window stays
    // visible whatever the user answers.
    if (!loaded)
        reportUnshownImage(path, loaded.reason);
}

void frmViwer::reportUnshownImage(const QString& path, const QString& reason) {
    m_services.prompts.messageBox(QStringLiteral("The image \"%1\" cannot be shown.\n\n%2")
                                      .arg(QDir::toNativeSeparators(path), reason),
                                  MessageButtons::Ok, MessageIcon::Exclamation,
                                  QStringLiteral("Lorvane"));
}

void frmViwer::sizeWindowForImage() {
    const ImageDocument& doc = m_imgX->document();
    // An empty document is sized as 0×0; a missing screen falls back to a 1024×768 work area.
    const QSize imagePixels = doc.Count() > 0 ? doc.ItemSize(0) : QSize(0, 0);
    const TwipsPerPixel tpp = twipsPerPixel();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowShowState state = isMinimized()   ? WindowShowState::Minimized
                                  : isMaximized() ? WindowShowState::Maximized
                                                  : WindowShowState::Normal;
    const ImageWindowPlan plan =
        PlanWindowForImage(imagePixels, tpp, kToolbarHeight, state, toTwips(available.size()));
    if (!plan.resizeWindow) {
        layoutChildren();
        return;
    }
    const QRect outer = PlaceOnScreen(plan.windowSize, tpp, available);
    // PlaceOnScreen gives the outer rectangle, but resize() sets the inner size, so the frame's
    // extra size is taken off. Example: an outer 1000×700 with a 16×39 frame becomes resize(984,
    // 661).
    resize(outer.size() - (frameGeometry().size() - geometry().size()));
    move(outer.topLeft());
    layoutChildren();
}

void frmViwer::fitLargeImage() {
    const ImageDocument& doc = m_imgX->document();
    if (doc.isEmpty())
        return;
    // The window may not be laid out for its new size yet (it is sized while hidden, or full
    // screen is entered after the fit), so the image area is worked out from the size it is
    // getting: in full screen the screen with no bars, otherwise the window less its menu and
    // status bars.
    QSize outer = frameGeometry().size();
    QSize client = size();
    if (m_session.fullScreen()) {
        outer = screen() ? screen()->geometry().size() : size();
        client = outer;
    } else {
        if (!menuBar()->isHidden())
            client.rheight() -= menuBar()->sizeHint().height();
        if (!statusBar()->isHidden())
            client.rheight() -= statusBar()->sizeHint().height();
    }
    const TwipsPerPixel tpp = twipsPerPixel();
    const QSize area = ImageAreaPixels(toTwips(outer), client, kToolbarHeight, tpp);
    const double zoom =
        FitZoom(QSize(doc.Width(), doc.Height()), tpp, toTwips(outer), area, m_imgX->zoom());
    // The zoom is only set when it changes.
    if (zoom != m_imgX->zoom())
        m_imgX->setZoom(zoom);
}

void frmViwer::ReloadCurrentImage() {
    if (waitingForAnImage())
        return;
    const ImageList& list = m_session.list();
    // The position is wrapped first, so a position one past the end reloads the first entry; an
    // empty entry loads nothing.
    const QString path = list.at(list.wrap(list.position()));
    if (!path.isEmpty())
        loadIntoControl(path);
}

bool frmViwer::LoadImage() {
    // The dialog opens where the image on screen lives: the likeliest place for its neighbours.
    const QString shown = m_session.list().current();
    if (waitingForAnImage())
        return false;
    const QStringList chosen = m_services.prompts.openFileNames(
        kOpenFilter, shown.isEmpty() ? QString() : QFileInfo(shown).path());
    if (chosen.isEmpty())
        return false;
    // Loading replaces the control's image, so of several files only the first, the one the
    // title names, needs loading.
    m_imgX->document().Clear();
    loadIntoControl(chosen.constFirst());
    // Select(0) only when the load produced an item. The method reports true even when that load
    // failed, because files were still chosen.
    if (m_imgX->document().Count() > 0)
        m_imgX->document().Select(0);
    m_session.opened(chosen);
    UpdateStatusBar();
    return true;
}

void frmViwer::StartUpdate() {
    const QString program = UpdateProgramIn(m_services.programFolder);
    // With no update program found, nothing is started.
    if (!program.isEmpty())
        m_services.launcher.startProgram(program, {});
}

void frmViwer::ShowAbout() {
    // The About window is made once, owned by this window, and shown again on each later call.
    if (!m_about)
        m_about = new frmAbout(m_services.registry, m_services.prompts, m_services.launcher, m_skin,
                               this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

ImageDocument& frmViwer::document() const {
    return m_imgX->document();
}

double frmViwer::zoom() const {
    return m_imgX->zoom();
}

QStringList frmViwer::statusPanels() const {
    return m_statusBar->texts();
}

void frmViwer::CopyImage() {
    const ImageDocument& doc = m_imgX->document();
    if (!doc.isEmpty())
        QGuiApplication::clipboard()->setImage(doc.activeImage());
}

void frmViwer::wantNeighbours() {
    QStringList wanted;
    // Entries outside the list are skipped, so no wrap happens at either end outside a slide show.
    const auto want = [&](int index) {
        if (m_session.list().contains(index))
            wanted.append(m_session.list().at(index));
    };
    if (isSlideShowOn()) {
        const int slide = m_session.slidePosition();
        // Mirrors tick()'s wrap: the next slide past the end is entry 0.
        want(slide >= m_session.list().count() ? 0 : slide);
    } else {
        want(m_session.list().position() + 1);
        want(m_session.list().position() - 1);
    }
    m_services.loader.want(LoadPurpose::Neighbour, wanted);
}

void frmViwer::LoadSettings() {
    const ViewerSettings settings = m_session.loadSettings();
    m_imgX->setAntiAliasDisplay(settings.antiAlias);
    m_actAntiAlias->setChecked(settings.antiAlias);
}

void frmViwer::ReturnToBrowser() {
    hide();
    // The image shown stays in the window; what was decoded ahead of it makes room for the
    // browser's.
    m_services.loader.withdraw(LoadPurpose::Neighbour);
    m_host.showBrowser();
    if (!m_session.list().current().isEmpty())
        m_host.CheckPath(m_session.list().current());
}

void frmViwer::runCloseSequence(bool endingProgram) {
    // The flag is never cleared, so the sequence runs at most once for this window.
    if (m_closing)
        return;
    m_closing = true;
    m_session.close();
    releaseImages();
    // Two event passes after the loads are withdrawn, before the host takes over.
    processPendingEvents(2);
    // A program that is already ending needs no browser or unload step from here.
    if (endingProgram)
        return;
    if (m_bCommand) {
        m_host.endProgram();
        return;
    }
    m_host.viewerUnloaded();
    m_host.showBrowser();
}

void frmViwer::closeEvent(QCloseEvent* event) {
    event->accept();
    runCloseSequence(/*endingProgram=*/false);
}

void frmViwer::RunFileOperation(int opType) {
    if (m_session.list().isEmpty())
        return;
    const ViewerFileOperationResult result =
        ViewerFileOperation::Run(m_fileOperations, opType, m_session.list(), m_bCommand, this);
    // The browser is refreshed first, then the session takes the new list.
    if (result.refreshBrowser)
        m_host.RefreshImages(result.refreshFrom, result.refreshTo);
    m_session.applyFileOperation(opType, result);
    // A renamed image keeps its place on screen: only its name changed.
    if (result.change == ViewerFileOperationResult::Change::Renamed)
        UpdateStatusBar();
}

void frmViwer::ToggleSlideShow() {
    m_session.toggleSlideShow();
    // Turning the show on asks ahead for its first slide.
    if (m_session.slideShowOn())
        wantNeighbours();
}

void frmViwer::AskSlideShowDelay() {
    // The current interval is the default text; Cancel or invalid text leaves the interval and the
    // show unchanged.
    m_session.setSlideDelay(m_services.prompts.inputBox(
        QStringLiteral("Delay in Milliseconds(1000=1 Second):"), QStringLiteral("Slide Show Delay"),
        QString::number(m_session.slideInterval())));
}

void frmViwer::zoomTo(double zoom) {
    // An equal zoom changes nothing, not even the mouse tool.
    if (zoom == m_imgX->zoom())
        return;
    m_imgX->setZoom(zoom);
    UpdateMouseTool();
}

void frmViwer::UpdateMouseTool() {
    const ImageDocument& doc = m_imgX->document();
    // The tool depends on the zoom, the image size and the window's outer size in twips.
    m_imgX->setMouseTool(MouseToolFor(m_imgX->zoom(), QSize(doc.Width(), doc.Height()),
                                      twipsPerPixel(), toTwips(frameGeometry().size())));
}

void frmViwer::ToggleAntiAlias() {
    const bool on = !m_imgX->antiAliasDisplay();
    m_imgX->setAntiAliasDisplay(on);
    m_actAntiAlias->setChecked(on);
    // The display, the menu check and the stored setting change together.
    SaveAntiAlias(CRegister(m_services.registry), on);
}

void frmViwer::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutChildren();
}

void frmViwer::layoutChildren() {
    // The children are not laid out during a slide's resize, or before the image control exists.
    if (m_slideShowSizing || !m_imgX)
        return;
    const TwipsPerPixel tpp = twipsPerPixel();
    const QSize outer = toTwips(frameGeometry().size());
    const ViewerLayout layout = LayoutForWindow(outer, kToolbarHeight);
    // Twips become pixels here: at 15 twips per pixel a 30-twip container is 2 pixels high, and
    // never less than 1.
    const int top = static_cast<int>(kImageAreaTop / tpp.y);
    m_imgX->setGeometry(
        QRect(QPoint(0, top), ImageAreaPixels(outer, m_client->size(), kToolbarHeight, tpp)));
    m_toolbar->setGeometry(0, 0, static_cast<int>(layout.toolbarWidth / tpp.x),
                           static_cast<int>(kToolbarHeight / tpp.y) + 2);
    m_menuContainer->setGeometry(0, 0, m_client->width(),
                                 std::max(1, static_cast<int>(30 / tpp.y)));
    UpdateMouseTool();
}

void frmViwer::ToggleFullScreen() {
    if (m_session.fullScreen())
        leaveFullScreen();
    else
        enterFullScreen(/*saveRectangle=*/true, /*reload=*/true);
}

void frmViwer::enterFullScreen(bool saveRectangle, bool reload) {
    // The session is told first, so fitLargeImage and layoutChildren work out sizes for full
    // screen.
    m_session.setFullScreen(true);
    // The rectangle is saved before the geometry changes below.
    if (saveRectangle)
        m_savedGeometry = geometry();
    if (reload)
        ReloadCurrentImage();
    showBars(false);
    // Cover the screen first: without a window manager the full-screen state below is not acted
    // on, and with one the state takes over from this geometry.
    if (const QScreen* s = screen())
        setGeometry(s->geometry());
    showFullScreen();
    m_fullScreenShown = true;
    layoutChildren();
}

void frmViwer::leaveFullScreen() {
    // The session empties the title here; the next image names itself again.
    m_session.setFullScreen(false);
    m_fullScreenShown = false;
    showNormal();
    // The skin is applied again and the status panels refitted before the bars come back.
    applySkin();
    showBars(true);
    // Exactly the rectangle the window had before full screen.
    if (m_savedGeometry.isValid())
        setGeometry(m_savedGeometry);
    ReloadCurrentImage();
    layoutChildren();
}

void frmViwer::showBars(bool shown) {
    menuBar()->setVisible(shown);
    m_toolbar->setVisible(shown);
    statusBar()->setVisible(shown);
    m_menuContainer->setVisible(shown);
    // Hidden menus take their shortcuts with them.
    for (const auto& [action, shortcut] : m_shortcuts)
        action->setShortcut(shown ? shortcut : QKeySequence());
}

void frmViwer::UpdateStatusBar() {
    const ImageList& list = m_session.list();
    // Nothing is refreshed when the position is outside the list, as with an empty list.
    if (!list.contains(list.position()))
        return;
    const ImageDocument& doc = m_imgX->document();
    // The current position follows the slide show, so it is the image on screen either way.
    m_statusBar->refresh({list.position() + 1, list.count(), list.current(), doc.ShortName(),
                          doc.FileName(), doc.Width(), doc.Height(), doc.BitsPerPixel(),
                          m_imgX->zoom()});
}

void frmViwer::keyPressEvent(QKeyEvent* event) {
    handleKey(event->key(), event->modifiers());
    // Every key is accepted, whether or not it maps to a command.
    event->accept();
}

void frmViwer::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const ViewerCommand command = ViewerKeyCommand(key, modifiers, m_session.fullScreen());
    RunViewerCommand(command, *this);
    // How many event passes follow depends on the command.
    processPendingEvents(PendingEventPassesAfterKey(command));
}

void frmViwer::handleWheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
    const WheelCommand command =
        m_wheel.map(angleDelta, modifiers.testFlag(Qt::ControlModifier),
                    modifiers.testFlag(Qt::ShiftModifier), m_imgX->mouseTool() == ImgX::MouseHand);
    for (int step = 0; step < command.zoomSteps; ++step)
        ZoomIn();
    // Negative steps zoom out: -2 runs the loop for 0 and -1, which is two ZoomOut calls.
    for (int step = 0; step > command.zoomSteps; --step)
        ZoomOut();
    if (command.scrollX != 0)
        m_imgX->setScrollX(m_imgX->scrollX() + command.scrollX);
    if (command.scrollY != 0)
        m_imgX->setScrollY(m_imgX->scrollY() + command.scrollY);
}

void frmViwer::showContextMenu(int x, int y) {
    // The menu is built anew on every right click, so its checks and enabled states are current.
    QMenu menu(this);
    for (const ViewerContextItem& item : ViewerContextItems()) {
        if (item.caption.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.caption);
        action->setData(static_cast<int>(item.command));
        // An item with a toolbar button takes that button's enabled state.
        if (const auto button = m_buttons.find(item.command); button != m_buttons.end())
            action->setEnabled(button->second->isEnabled());
        if (item.command == ViewerCommand::SlideShow || item.command == ViewerCommand::AntiAlias) {
            action->setCheckable(true);
            action->setChecked(item.command == ViewerCommand::SlideShow
                                   ? isSlideShowOn()
                                   : m_actAntiAlias->isChecked());
        }
    }
    // The choice runs once the menu has gone; dismissing it chooses nothing.
    if (const QAction* chosen = menu.exec(m_imgX->mapToGlobal(QPoint(x, y))))
        RunViewerCommand(static_cast<ViewerCommand>(chosen->data().toInt()), *this);
}

}  // namespace lorvane
