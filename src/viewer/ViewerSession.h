#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/ImageList.h"
#include "settings/ViewerSettings.h"

namespace lorvane {

class Registry;
struct ViewerFileOperationResult;

// The viewer's state without the window: its own copy of the image list and the position of the
// image on screen, the slide show (its own position, interval and timer), the full-screen intent,
// the title, and the settings it keeps. It decides what comes on screen and tells the window
// through signals; the window loads, sizes and draws, and answers through shown(). UI thread.
class ViewerSession : public QObject {
    Q_OBJECT

public:
    // How an image comes on screen.
    enum class Show {
        Image,  // a new image: the window is sized around it (full screen again), then shown
        Slide,  // a slide show tick: loaded into the window as it is
    };

    // The "Slide Show Delay" and "FullScreen" settings are read from and written to `registry`.
    explicit ViewerSession(Registry& registry, QObject* parent = nullptr);

    // True while the window waits for an image to be decoded (the image of a step, a slide).
    using Busy = std::function<bool()>;
    // Meanwhile nothing comes on screen and nothing moves on: a view, a step, an opened list or
    // a tick that arrives then (a timer, or another window's call, inside the wait) is dropped,
    // since it would load a second image and advance twice.
    void setBusy(Busy busy) { m_busy = std::move(busy); }

    const ImageList& list() const { return m_list; }

    // Reads the three settings and takes the delay and the full-screen intent; smoothing is the
    // display's, so it is only handed back.
    ViewerSettings loadSettings();

    // Keeps its own copy of `paths` and shows the entry at `index`, one step outside the list
    // wrapping to the other end, which is returned. An empty entry only asks for the image area
    // to be cleared: the position and the title stay. Any other position outside the list
    // changes nothing more.
    int view(const QStringList& paths, int index);
    // A list from another window, the command line or a drop: its entry at its position, from
    // 100 %.
    void open(const ImageList& list);
    // Dropped files: the supported images among them (folders are skipped), in the order given,
    // become the list and the first is shown. A drop without one changes nothing.
    void openDropped(const QStringList& paths);
    // Next and previous, from 100 %: nothing at either end; one empty entry is stepped over.
    void showNext();
    void showPrevious();
    // Files the open dialog chose, of which the window shows the first: they go after the list
    // (an empty list starts at them) and the title names the first. The position stays.
    void opened(const QStringList& paths);
    // The list after a file operation on the image shown, `opType` its code: a rename is named
    // in the title (also one that did not happen, to bring back a title full screen emptied);
    // a removed image makes way for its neighbour; the last one leaves an empty viewer.
    void applyFileOperation(int opType, const ViewerFileOperationResult& result);
    // The window's answer to showRequested, once it tried to load the image. A slide that
    // cannot be shown is skipped; one that is shown becomes the current image, so that the
    // file commands act on what is on screen.
    void shown(int position, const QString& path, Show how, bool ok);
    // The close sequence's part: stores the full-screen intent, erases the list, stops the show.
    void close();

    bool fullScreen() const { return m_fullScreen; }
    // Leaving full screen empties the title; the next image names itself again.
    void setFullScreen(bool on);

    bool slideShowOn() const { return m_on; }
    // Whether ticks come: the show is on with an interval above 0.
    bool ticking() const { return m_timer.isActive(); }
    // The entry the next tick tries first.
    int slidePosition() const { return m_slidePosition; }
    int slideInterval() const { return m_interval; }
    // Milliseconds; 0 never ticks. A new interval applies from the next start.
    void setSlideInterval(int milliseconds) { m_interval = milliseconds; }
    // On: the first slide, the one after the current image, comes one interval later.
    void toggleSlideShow();
    // The typed delay: a valid one stops a running show, becomes the interval and is stored;
    // false, and nothing changed, for any other text (Cancel included).
    bool setSlideDelay(const QString& text);
    // Shows the next slide, after the last the first, skipping quietly entries that cannot be
    // shown (a running show must not stop on a message), at most once round the list. A tick
    // that arrives while a slide is still being put on screen (its decode awaited in an event
    // loop) is dropped: it would load a second image and advance twice.
    void tick();

Q_SIGNALS:
    // Put the entry on screen and answer through shown().
    void showRequested(int position, const QString& path, ViewerSession::Show how);
    void clearRequested();
    // The next image starts at 100 %.
    void zoomReset();
    void titleChanged(const QString& title);
    // Nothing is left to show or to step to until another image is opened.
    void listEmptied();
    void slideShowChanged(bool on);

private:
    void stopSlideShow();
    void nameInTitle(const QString& path);
    void step(std::optional<int> position);
    bool busy() const { return m_busy && m_busy(); }

    Registry& m_registry;
    Busy m_busy;
    ImageList m_list;
    bool m_fullScreen = true;
    QString m_titledPath;  // the image the title last named
    QTimer m_timer;
    int m_slidePosition = 0;
    int m_interval = 2000;
    bool m_on = false;
    bool m_showingSlide = false;
    bool m_slideShown = false;
};

}  // namespace lorvane
