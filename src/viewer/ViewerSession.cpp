/*
 * Decides what the viewer puts on screen without touching the window. It keeps its own ImageList,
 * the slide-show position and timer, the full-screen intent and the title. Navigation (view, open,
 * step) and the timer's tick emit showRequested. The window loads the entry and answers through
 * shown(), which for a slide moves the list position. Each entry point that would load an image
 * first asks busy(), the predicate the window supplies, and drops the call while a decode is
 * awaited. Settings are read in loadSettings and written in close and setSlideDelay through
 * CRegister over the registry.
 */
#include "viewer/ViewerSession.h"

#include <QFileInfo>

#include "explorer/ExtensionLists.h"
#include "fileops/ViewerFileOperation.h"
#include "viewer/ViewerLogic.h"

namespace lorvane {

ViewerSession::ViewerSession(Registry& registry, QObject* parent)
    : QObject(parent), m_registry(registry) {
    // Repeating: every interval fires tick() until stopSlideShow stops the timer.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &ViewerSession::tick);
}

ViewerSettings ViewerSession::loadSettings() {
    const ViewerSettings settings = LoadViewerSettings(CRegister(m_registry));
    m_interval = settings.slideShowDelay;
    m_fullScreen = settings.fullScreen;
    return settings;
}

int ViewerSession::view(const QStringList& paths, int index) {
    // While busy the old list stays in place and the index comes back as given.
    if (busy())
        return index;
    // The list is replaced before the index is checked, so a call whose index falls outside the
    // list still leaves the new paths behind.
    m_list.setPaths(paths);
    // One step outside wraps to the other end: with 5 paths, 5 gives 0 and -1 gives 4.
    index = m_list.wrap(index);
    if (!m_list.contains(index))
        return index;
    const QString path = m_list.at(index);
    if (path.isEmpty()) {
        Q_EMIT clearRequested();
        return index;
    }
    // The position is set before the signal because the window's handler runs inside the emit and
    // reads list().position() to pick the neighbours and the status text.
    m_list.setPosition(index);
    Q_EMIT showRequested(index, path, Show::Image);
    return index;
}

void ViewerSession::open(const ImageList& list) {
    // Checked here as well as in view(), because zoomReset would otherwise already have reset the
    // zoom of the image on screen.
    if (busy())
        return;
    Q_EMIT zoomReset();
    view(list.paths(), list.position());
}

void ViewerSession::openDropped(const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir() && IsSupportedImage(path))
            kept.append(path);
    }
    if (!kept.isEmpty())
        open(ImageList(kept));
}

// next() and previous() give nothing at the ends of the list, so nothing happens there.
void ViewerSession::step(std::optional<int> position) {
    if (!position || busy())
        return;
    Q_EMIT zoomReset();
    view(m_list.paths(), *position);
}

void ViewerSession::showNext() {
    step(m_list.next());
}

void ViewerSession::showPrevious() {
    step(m_list.previous());
}

void ViewerSession::opened(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // With nothing listed (the only image was deleted) the opened files become the list, so
    // that stepping and the file commands act on the image on screen.
    if (m_list.isEmpty())
        m_list.setPosition(0);
    // A failed append ends the loop, so the paths after it are not listed.
    for (const QString& path : paths) {
        if (!m_list.append(path))
            break;
    }
    nameInTitle(paths.constFirst());
}

void ViewerSession::applyFileOperation(int opType, const ViewerFileOperationResult& result) {
    using Change = ViewerFileOperationResult::Change;
    switch (result.change) {
        case Change::None:
            // A rename that did not happen still renames the title with the last named path, which
            // brings back a title that leaving full screen emptied.
            if (opType == kRename && !m_titledPath.isEmpty())
                nameInTitle(m_titledPath);
            return;
        case Change::Renamed:
            // The list is replaced whole, so the current entry now carries the new name.
            m_list = result.list;
            nameInTitle(m_list.current());
            return;
        case Change::Removed:
            // Re-shown through view(), whose wrap turns a position one past the new end into 0.
            view(result.list.paths(), result.list.position());
            return;
        case Change::Emptied:
            stopSlideShow();
            m_list.clear();
            m_titledPath.clear();
            Q_EMIT titleChanged(QStringLiteral("Lorvane"));
            Q_EMIT listEmptied();
            return;
    }
}

void ViewerSession::shown(int position, const QString& path, Show how, bool ok) {
    // An image names the title whether or not it loaded.
    if (how == Show::Image) {
        nameInTitle(path);
        return;
    }
    // A failed slide leaves m_slideShown false, so tick()'s loop goes on to the next entry.
    if (!ok)
        return;
    // This runs inside tick()'s emit, so the flag is already set when the loop tests it and the
    // loop stops after one shown slide.
    m_slideShown = true;
    m_list.setPosition(position);
    nameInTitle(path);
}

void ViewerSession::close() {
    SaveFullScreen(CRegister(m_registry), m_fullScreen);
    m_list.setPaths({});
    stopSlideShow();
}

void ViewerSession::setFullScreen(bool on) {
    // Only the change from on to off empties the title; entering full screen keeps it.
    const bool leaving = m_fullScreen && !on;
    m_fullScreen = on;
    if (leaving)
        Q_EMIT titleChanged(QString());
}

void ViewerSession::toggleSlideShow() {
    if (m_on) {
        stopSlideShow();
        return;
    }
    m_on = true;
    // This may be one past the end, for example 5 in a list of 5; tick() then starts again at 0.
    m_slidePosition = m_list.position() + 1;
    // With an interval of 0 the show counts as on, and the button shows it pressed, but no tick
    // ever comes.
    if (m_interval > 0)
        m_timer.start(m_interval);
    Q_EMIT slideShowChanged(true);
}

void ViewerSession::stopSlideShow() {
    // The timer is stopped in every case, but the signal goes out only on a real change, so
    // repeated calls uncheck the button once.
    m_timer.stop();
    if (!m_on)
        return;
    m_on = false;
    Q_EMIT slideShowChanged(false);
}

bool ViewerSession::setSlideDelay(const QString& text) {
    const std::optional<int> delay = ParseSlideShowDelay(text);
    if (!delay)
        return false;
    // A valid delay turns a running show off, so it never keeps ticking at the old interval.
    stopSlideShow();
    m_interval = *delay;
    SaveSlideShowDelay(CRegister(m_registry), m_interval);
    return true;
}

void ViewerSession::tick() {
    // m_showingSlide drops a tick that arrives while a slide's decode is awaited inside this same
    // tick.
    if (m_list.isEmpty() || m_showingSlide || busy())
        return;
    m_showingSlide = true;
    m_slideShown = false;
    // There are at most count() attempts, one round of the list. Example with 3 entries and
    // m_slidePosition 3: it wraps to 0, shows entry 0 and leaves 1 for the next tick. An empty
    // entry is passed over without any request.
    for (int attempt = 0; attempt < m_list.count() && !m_slideShown; ++attempt) {
        if (!m_list.contains(m_slidePosition))
            m_slidePosition = 0;
        const int position = m_slidePosition++;
        const QString path = m_list.at(position);
        if (!path.isEmpty())
            Q_EMIT showRequested(position, path, Show::Slide);
    }
    m_showingSlide = false;
}

void ViewerSession::nameInTitle(const QString& path) {
    // Kept so that applyFileOperation can name this path again.
    m_titledPath = path;
    Q_EMIT titleChanged(ViewerTitle(path));
}

}  // namespace lorvane
