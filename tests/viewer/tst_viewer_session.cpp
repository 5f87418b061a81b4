/*
 * Tests ViewerSession, the viewer's state without a window, through FakeWindow. FakeWindow
 * connects to each of the session's signals and logs them in order as short strings. It also
 * answers every showRequested by calling shown back, failing any path that contains "bad", and it
 * can run whileLoading inside that answer to act like an event loop that runs while a decode is
 * awaited. Each test builds a session on a FakeRegistry, seeds it with view or open, clears the
 * log, acts, and then compares the log, the list's paths and position, the slide position and the
 * settings read back through CRegister.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "fileops/ViewerFileOperation.h"
#include "platform/fakes/FakeRegistry.h"
#include "settings/CRegister.h"
#include "settings/ViewerSettings.h"
#include "viewer/ViewerSession.h"

using namespace lorvane;

namespace {

// Stands in for the window: records what the session asks of it, in order, and answers every
// show as the window does, failing the paths that contain "bad".
//   "zoom"         the next image starts at 100 %
//   "show N"       image N put on screen as a new image; "slide N" as a slide
//   "clear"        the image area emptied
//   "title NAME"   the title names NAME ("title " for an empty title)
//   "emptied"      nothing is left to show
//   "show on/off"  the slide show's state
struct FakeWindow {
    // Keeps a reference to the session so that each show request can be answered straight away
    // with shown, as the window does once its image is ready.
    explicit FakeWindow(ViewerSession& session) : m_session(session) {
        QObject::connect(
            &session, &ViewerSession::showRequested,
            [this](int position, const QString& path, ViewerSession::Show how) {
                // The Show value tells slides apart from ordinary steps, so the log can show which
                // path the session took.
                const bool slide = how == ViewerSession::Show::Slide;
                events.append(QStringLiteral("%1 %2")
                                  .arg(slide ? QLatin1String("slide") : QLatin1String("show"))
                                  .arg(position));
                // Runs before shown is called, while the session is still waiting for the answer;
                // this is how the tests make calls that re-enter the session in the middle of a
                // step.
                if (whileLoading)
                    whileLoading();
                // The position, path and kind are echoed back unchanged; success is decided only
                // by whether the path contains "bad", so the files need not exist.
                m_session.shown(position, path, how, !path.contains(QLatin1String("bad")));
            });
        QObject::connect(&session, &ViewerSession::clearRequested,
                         [this] { events.append(QStringLiteral("clear")); });
        QObject::connect(&session, &ViewerSession::zoomReset,
                         [this] { events.append(QStringLiteral("zoom")); });
        // Keeps only the part of the title before the program-name suffix, so the title for /p/c
        // is logged as "title c"; a title without that suffix is logged whole.
        QObject::connect(&session, &ViewerSession::titleChanged, [this](const QString& title) {
            events.append(QStringLiteral("title ") +
                          title.section(QLatin1String("- Lorvane"), 0, 0));
        });
        QObject::connect(&session, &ViewerSession::listEmptied,
                         [this] { events.append(QStringLiteral("emptied")); });
        QObject::connect(&session, &ViewerSession::slideShowChanged, [this](bool on) {
            events.append(on ? QStringLiteral("show on") : QStringLiteral("show off"));
        });
    }

    // The ordered log of the session's requests; tests clear it after seeding so that only the
    // action under test is compared.
    QStringList events;
    // Runs while an image is being loaded, as an event loop that awaits a decode runs timers.
    std::function<void()> whileLoading;

private:
    // Held by reference, so the session must outlive this fake.
    ViewerSession& m_session;
};

// Reads a value from the viewer's settings key; "<absent>" is returned when nothing was stored,
// which tells "never written" apart from any stored text.
QString setting(Registry& registry, QLatin1StringView name) {
    return CRegister(registry).REGGetSetting(SettingsRoot, QString(SettingsKey), QString(name),
                                             QStringLiteral("<absent>"));
}

}  // namespace

// The viewer's state below the window: what comes on screen, the list after file operations,
// the slide show, the full-screen intent and the settings the session keeps.
class ViewerSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void steppingAndShowing_data();
    void steppingAndShowing();
    void theListFollowsFileOperations_data();
    void theListFollowsFileOperations();
    void aListFromAnotherWindowStartsAt100Percent();
    void droppedImagesBecomeTheList();
    void openedFilesGoAfterTheList_data();
    void openedFilesGoAfterTheList();
    void ticksLoopAndSkipWhatCannotBeShown_data();
    void ticksLoopAndSkipWhatCannotBeShown();
    void aTickWhileASlideIsAwaitedIsDropped();
    void nothingMovesOnWhileTheWindowWaitsForAnImage();
    void aShortIntervalTicksAndZeroNeverDoes_data();
    void aShortIntervalTicksAndZeroNeverDoes();
    void theSlideDelayPrompt_data();
    void theSlideDelayPrompt();
    void fullScreenIntentIsStoredOnClose_data();
    void fullScreenIntentIsStoredOnClose();
};

void ViewerSessionTest::steppingAndShowing_data() {
    // The list given to view before the action, and the position it starts at.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");  // "next", "previous" or "view N"
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("position");
    const QStringList abc{"/p/a", "/p/b", "/p/c"};
    // A step from position 1 resets the zoom, shows position 2 and names it, in that order.
    QTest::newRow("next, from 100 %")
        << abc << 1 << "next" << QStringList{"zoom", "show 2", "title c"} << 2;
    QTest::newRow("previous, from 100 %")
        << abc << 1 << "previous" << QStringList{"zoom", "show 0", "title a"} << 0;
    // Stepping does not wrap from the last image to the first, or from the first to the last;
    // nothing is logged and the position stays.
    QTest::newRow("no next after the last") << abc << 2 << "next" << QStringList{} << 2;
    QTest::newRow("no previous before the first") << abc << 0 << "previous" << QStringList{} << 0;
    QTest::newRow("one image: neither") << QStringList{"/p/a"} << 0 << "next" << QStringList{} << 0;
    // Empty entries are stepped over: from a, next skips the blank and reaches c at position 2.
    QTest::newRow("an empty entry is stepped over")
        << QStringList{"/p/a", "", "/p/c"} << 0 << "next"
        << QStringList{"zoom", "show 2", "title c"} << 2;
    // From b, the only later entry is empty, and next goes round to a at position 0; compare "no
    // next after the last", where a real last image gives no next.
    QTest::newRow("past an empty last entry comes the first")
        << QStringList{"/p/a", "/p/b", ""} << 1 << "next"
        << QStringList{"zoom", "show 0", "title a"} << 0;
    QTest::newRow("before an empty first entry comes the last")
        << QStringList{"", "/p/b", "/p/c"} << 1 << "previous"
        << QStringList{"zoom", "show 2", "title c"} << 2;
    // view with one past the end wraps to the first image and, unlike a step, sends no zoom reset.
    QTest::newRow("one past the end shows the first, at its zoom")
        << abc << 1 << "view 3" << QStringList{"show 0", "title a"} << 0;
    QTest::newRow("one before the start shows the last")
        << abc << 1 << "view -1" << QStringList{"show 2", "title c"} << 2;
    // view of an empty entry only clears the image area; the position is not moved to it and stays
    // 0.
    QTest::newRow("an empty entry only clears the image area")
        << QStringList{"/p/a", "", "/p/c"} << 0 << "view 1" << QStringList{"clear"} << 0;
    // Only one step outside the list wraps; 5 in a three-entry list shows nothing and leaves the
    // position at 1.
    QTest::newRow("further outside the list nothing is shown")
        << abc << 1 << "view 5" << QStringList{} << 1;
    // A failed show still moves the position to the entry and sends its title, so the list keeps
    // its place.
    QTest::newRow("an image that cannot be shown keeps its place and is named")
        << QStringList{"/p/a", "/p/bad"} << 0 << "next"
        << QStringList{"zoom", "show 1", "title bad"} << 1;
}

void ViewerSessionTest::steppingAndShowing() {
    QFETCH(QStringList, paths);
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(QStringList, events);
    QFETCH(int, position);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    // Seeds the list first; its own show and title events are then cleared so they do not count.
    session.view(paths, start);
    window.events.clear();

    if (action == QLatin1String("next"))
        session.showNext();
    else if (action == QLatin1String("previous"))
        session.showPrevious();
    else
        session.view(paths, action.section(QLatin1Char(' '), 1).toInt());

    QCOMPARE(window.events, events);
    QCOMPARE(session.list().position(), position);
    // No row changes the list itself, only what is shown and the position.
    QCOMPARE(session.list().paths(), paths);
}

void ViewerSessionTest::theListFollowsFileOperations_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("opType");
    // Whether the file shown is gone from disk after the operation; a move or delete that happened
    // sets it, and a declined one or a copy does not.
    QTest::addColumn<bool>("gone");  // the file shown is gone from disk afterwards
    QTest::addColumn<bool>("slideShowOn");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("position");
    const QStringList abc{"/p/a", "/p/b", "/p/c"};
    // Deleting b from a, b, c leaves a, c; position 1 is now c, which is shown without a zoom
    // reset.
    QTest::newRow("deleting the image shown shows the next, at its zoom")
        << abc << 1 << int(kDeleteToTrash) << true << false << QStringList{"show 1", "title c"}
        << QStringList{"/p/a", "/p/c"} << 1;
    // Moving away the last image wraps to the first, leaving position 0.
    QTest::newRow("moving the last image away shows the first")
        << abc << 2 << int(kMoveTo) << true << false << QStringList{"show 0", "title a"}
        << QStringList{"/p/a", "/p/b"} << 0;
    // With nothing left the title is just the program name and the emptied signal follows.
    QTest::newRow("deleting the only image leaves an empty viewer")
        << QStringList{"/p/a"} << 0 << int(kDeleteToTrash) << true << false
        << QStringList{"title Lorvane", "emptied"} << QStringList{} << 0;
    // An empty list turns the slide show off, and that is logged before the title and emptied
    // events.
    QTest::newRow("an emptied viewer stops its slide show")
        << QStringList{"/p/a"} << 0 << int(kDeleteToTrash) << true << true
        << QStringList{"show off", "title Lorvane", "emptied"} << QStringList{} << 0;
    // The rename's target /p/new takes b's place at the same position; only the title is resent,
    // and nothing is shown again.
    QTest::newRow("a rename names the new file in its place")
        << abc << 1 << int(kRename) << true << false << QStringList{"title new"}
        << QStringList{"/p/a", "/p/new", "/p/c"} << 1;
    // A rename whose file is still there resends b's title and leaves the list as it was.
    QTest::newRow("a rename that did not happen names the image again")
        << abc << 1 << int(kRename) << false << false << QStringList{"title b"} << abc << 1;
    QTest::newRow("a declined delete changes nothing")
        << abc << 1 << int(kDeleteToTrash) << false << false << QStringList{} << abc << 1;
    QTest::newRow("a copy changes nothing")
        << abc << 1 << int(kCopyTo) << false << false << QStringList{} << abc << 1;
}

void ViewerSessionTest::theListFollowsFileOperations() {
    QFETCH(QStringList, paths);
    QFETCH(int, shown);
    QFETCH(int, opType);
    QFETCH(bool, gone);
    QFETCH(bool, slideShowOn);
    QFETCH(QStringList, events);
    QFETCH(QStringList, left);
    QFETCH(int, position);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    session.view(paths, shown);
    if (slideShowOn) {
        // An interval of 0 keeps the show on without a timer, so no tick can fire during the test.
        session.setSlideInterval(0);
        session.toggleSlideShow();
    }
    window.events.clear();

    FileOperationOutcome outcome;
    // Every row reports the operation as sent; only the rename row gives a target path.
    outcome.sent = true;
    outcome.focusedGone = gone;
    outcome.target = opType == kRename ? QStringLiteral("/p/new") : QString();
    // ViewerFileOperation::apply works out the change from the outcome and the current list, and
    // applyFileOperation carries it out on the session.
    session.applyFileOperation(opType,
                               ViewerFileOperation::apply(opType, outcome, session.list(), false));

    QCOMPARE(window.events, events);
    QCOMPARE(session.list().paths(), left);
    QCOMPARE(session.list().position(), position);
    // Whenever the list ends empty the slide show must be off.
    QVERIFY(!session.slideShowOn() || !left.isEmpty());
}

void ViewerSessionTest::aListFromAnotherWindowStartsAt100Percent() {
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    // A list handed over whole keeps its own position, and the first thing sent is a zoom reset.
    session.open(ImageList({"/p/a", "/p/b"}, 1));
    QCOMPARE(window.events, (QStringList{"zoom", "show 1", "title b"}));
    QCOMPARE(session.list(), ImageList({"/p/a", "/p/b"}, 1));
}

void ViewerSessionTest::droppedImagesBecomeTheList() {
    QTemporaryDir dir;
    // A directory named with an image extension must still be rejected, because it is not a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    // Creates an empty file; its content does not matter, because FakeWindow succeeds for any path
    // without "bad".
    const auto file = [&dir](const char* name) {
        QFile created(dir.filePath(QLatin1String(name)));
        created.open(QIODevice::WriteOnly);
        return created.fileName();
    };
    const QString a = file("a.png");
    const QString notes = file("notes.txt");
    // An upper-case extension is still taken as an image.
    const QString b = file("b.JPG");
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);

    // A drop of nothing the viewer shows changes nothing.
    session.openDropped({notes, dir.filePath(QStringLiteral("folder.png"))});
    QVERIFY(window.events.isEmpty());
    QVERIFY(session.list().isEmpty());

    // Only a and b are kept, in their drop order, and the first is shown from position 0 with a
    // zoom reset.
    session.openDropped({notes, a, dir.filePath(QStringLiteral("folder.png")), b});
    QCOMPARE(session.list(), ImageList({a, b}, 0));
    QCOMPARE(window.events, (QStringList{"zoom", "show 0", "title a.png"}));
}

void ViewerSessionTest::openedFilesGoAfterTheList_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("position");
    // Opened files are appended and the current position stays where it was.
    QTest::newRow("after the list; the position stays")
        << QStringList{"/p/a", "/p/b"} << 1 << QStringList{"/p/a", "/p/b", "/p/c", "/p/d"} << 1;
    // With nothing listed, the opened files become the whole list starting at 0.
    QTest::newRow("an empty viewer starts at them")
        << QStringList{} << 0 << QStringList{"/p/c", "/p/d"} << 0;
}

void ViewerSessionTest::openedFilesGoAfterTheList() {
    QFETCH(QStringList, listed);
    QFETCH(int, shown);
    QFETCH(QStringList, list);
    QFETCH(int, position);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    session.view(listed, shown);
    window.events.clear();
    session.opened({"/p/c", "/p/d"});
    QCOMPARE(session.list(), ImageList(list, position));
    // In both rows the only event is a title naming the first opened file; nothing is shown again.
    QCOMPARE(window.events, QStringList{"title c"});
}

void ViewerSessionTest::ticksLoopAndSkipWhatCannotBeShown_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("events");
    // The slide position after the ticks, that is the index the next tick starts from.
    QTest::addColumn<int>("nextSlide");
    QTest::addColumn<int>("position");  // the current image afterwards
    const QStringList abc{"a", "b", "c"};
    // From position 0, two ticks show 1 and 2; the slide position is then 3, one past the end.
    QTest::newRow("starts after the current image")
        << abc << 0 << 2 << QStringList{"slide 1", "title b", "slide 2", "title c"} << 3 << 2;
    // From position 1, three ticks show 2, then wrap to 0, then 1, leaving the slide position at
    // 2.
    QTest::newRow("loops after the last")
        << abc << 1 << 3
        << QStringList{"slide 2", "title c", "slide 0", "title a", "slide 1", "title b"} << 2 << 1;
    // A slide that fails gets no title, and the same tick goes on to the next entry, so one tick
    // logs slide 1 and then slide 2.
    QTest::newRow("skips an entry it cannot show")
        << QStringList{"a", "bad", "c"} << 0 << 1 << QStringList{"slide 1", "slide 2", "title c"}
        << 3 << 2;
    // An empty entry is passed over without a show request, unlike a bad file, which is tried.
    QTest::newRow("skips an empty entry without loading it")
        << QStringList{"a", "", "c"} << 0 << 1 << QStringList{"slide 2", "title c"} << 3 << 2;
    // With every entry failing, one tick tries each entry once (1, then 0), stops, and leaves the
    // position at 0.
    QTest::newRow("nothing to show: once round, then stops trying")
        << QStringList{"bad", "bad"} << 0 << 1 << QStringList{"slide 1", "slide 0"} << 1 << 0;
    // A one-image list shows that image again on every tick.
    QTest::newRow("one image shows itself again")
        << QStringList{"a"} << 0 << 2 << QStringList{"slide 0", "title a", "slide 0", "title a"}
        << 1 << 0;
}

void ViewerSessionTest::ticksLoopAndSkipWhatCannotBeShown() {
    QFETCH(QStringList, paths);
    QFETCH(int, current);
    QFETCH(int, ticks);
    QFETCH(QStringList, events);
    QFETCH(int, nextSlide);
    QFETCH(int, position);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    session.view(paths, current);
    // Interval 0 means only the explicit tick calls below move the show on.
    session.setSlideInterval(0);
    session.toggleSlideShow();
    window.events.clear();

    // Ticks are called directly instead of through a timer, so the number of slides is exact.
    for (int i = 0; i < ticks; ++i)
        session.tick();

    QCOMPARE(window.events, events);
    QCOMPARE(session.slidePosition(), nextSlide);
    // The current position follows the show, so that file commands act on the image on screen.
    QCOMPARE(session.list().position(), position);
}

void ViewerSessionTest::aTickWhileASlideIsAwaitedIsDropped() {
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    session.view({"a", "b", "c", "d"}, 0);
    session.setSlideInterval(0);
    session.toggleSlideShow();
    window.events.clear();
    // The decode of the slide is awaited in an event loop, where the timer fires again.
    window.whileLoading = [&session] { session.tick(); };
    session.tick();
    // Only one slide is shown, and the slide position has moved on once, so the inner tick was
    // dropped and not queued.
    QCOMPARE(window.events, (QStringList{"slide 1", "title b"}));
    QCOMPARE(session.slidePosition(), 2);
    // With the hook removed, the next tick shows the following slide as normal.
    window.whileLoading = nullptr;
    session.tick();
    QCOMPARE(window.events, (QStringList{"slide 1", "title b", "slide 2", "title c"}));
}

void ViewerSessionTest::nothingMovesOnWhileTheWindowWaitsForAnImage() {
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    bool waiting = false;
    // The session asks this predicate whether the window is waiting for an image; while it returns
    // true, the calls below must change nothing.
    session.setBusy([&waiting] { return waiting; });
    session.view({"a", "b", "c", "d"}, 0);
    session.setSlideInterval(0);
    session.toggleSlideShow();
    window.events.clear();
    // The step's image is awaited in an event loop, where the slide-show timer, other timers
    // and other windows' calls run.
    window.whileLoading = [&] {
        waiting = true;
        session.tick();
        session.showNext();
        session.showPrevious();
        session.view({"x"}, 0);
        session.open(ImageList(QStringList{"y"}));
        // Reset before the outer step finishes, so the session sees the window as free again
        // afterwards.
        waiting = false;
    };
    session.showNext();
    // Only the outer step's own events appear: no slide, no second step and no new list.
    QCOMPARE(window.events, (QStringList{"zoom", "show 1", "title b"}));
    QCOMPARE(session.list().paths(), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(session.list().position(), 1);
    // The slide position also stays at the outer step's result.
    QCOMPARE(session.slidePosition(), 1);
}

void ViewerSessionTest::aShortIntervalTicksAndZeroNeverDoes_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("ticking");
    // An interval of 5 runs a real timer; 0 keeps the show on with no timer at all.
    QTest::newRow("a short interval ticks") << 5 << true;
    QTest::newRow("0 never ticks, the show stays on") << 0 << false;
}

void ViewerSessionTest::aShortIntervalTicksAndZeroNeverDoes() {
    QFETCH(int, interval);
    QFETCH(bool, ticking);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    session.view({"a", "b"}, 0);
    session.setSlideInterval(interval);
    session.toggleSlideShow();
    QVERIFY(session.slideShowOn());
    // ticking reports whether the timer is running, which is separate from whether the show is on.
    QCOMPARE(session.ticking(), ticking);
    if (ticking)
        QTRY_VERIFY_WITH_TIMEOUT(window.events.contains(QStringLiteral("slide 1")), 5000);
    session.toggleSlideShow();
    // Switching the show off stops the timer in both rows.
    QVERIFY(!session.slideShowOn());
    QVERIFY(!session.ticking());
}

void ViewerSessionTest::theSlideDelayPrompt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("stored");
    // 1500.5 is rounded to 1500, and a delay that is taken turns the running show off.
    QTest::newRow("a fraction is rounded, the running show stops")
        << "1500.5" << true << 1500 << "1500";
    // Halves round to even: 2.5 becomes 2, not 3.
    QTest::newRow("halves go to even") << "2.5" << true << 2 << "2";
    // Exponent notation is taken: 1e3 gives 1000.
    QTest::newRow("an exponent") << "1e3" << true << 1000 << "1000";
    QTest::newRow("0 is a delay") << "0" << true << 0 << "0";
    // An empty answer is a cancel: the interval stays 750, nothing is stored and the show keeps
    // running.
    QTest::newRow("Cancel changes nothing") << "" << false << 750 << "<absent>";
    QTest::newRow("no number changes nothing") << "soon" << false << 750 << "<absent>";
    // 40000 is refused like text that is not a number, while 1500 is taken.
    QTest::newRow("past a 16-bit delay changes nothing") << "40000" << false << 750 << "<absent>";
}

void ViewerSessionTest::theSlideDelayPrompt() {
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(int, interval);
    QFETCH(QString, stored);
    FakeRegistry registry;
    ViewerSession session(registry);
    FakeWindow window(session);
    // The interval is set before the show starts; setSlideInterval stores no setting, so the rows
    // that refuse the input read "<absent>".
    session.setSlideInterval(750);
    session.view({"a", "b"}, 0);
    session.toggleSlideShow();

    QCOMPARE(session.setSlideDelay(typed), taken);
    QCOMPARE(session.slideInterval(), interval);
    QCOMPARE(setting(registry, SlideShowDelaySetting), stored);
    // The show stays on exactly when the typed delay was refused.
    QCOMPARE(session.slideShowOn(), !taken);
}

void ViewerSessionTest::fullScreenIntentIsStoredOnClose_data() {
    QTest::addColumn<QString>("storedBefore");
    // The full-screen state the session reports after loadSettings.
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("toggled");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("nothing stored: full screen, stored as it is")
        << "<absent>" << true << false << QStringList{} << "-1";
    QTest::newRow("left: the title is emptied, normal is stored")
        << "-1" << true << true << QStringList{"title "} << "0";
    QTest::newRow("entered: stored") << "0" << false << true << QStringList{} << "-1";
}

void ViewerSessionTest::fullScreenIntentIsStoredOnClose() {
    QFETCH(QString, storedBefore);
    QFETCH(bool, loaded);
    QFETCH(bool, toggled);
    QFETCH(QStringList, events);
    QFETCH(QString, storedAfter);
    FakeRegistry registry;
    if (storedBefore != QLatin1String("<absent>"))
        QVERIFY(CRegister(registry).REGSaveSetting(SettingsRoot, QString(SettingsKey),
                                                   QString(FullScreenSetting), storedBefore));
    ViewerSession session(registry);
    FakeWindow window(session);
    session.loadSettings();
    QCOMPARE(session.fullScreen(), loaded);
    if (toggled)
        session.setFullScreen(!session.fullScreen());
    session.view({"a"}, 0);
    // Drops the usual show and title events for "a", so that only the extra events caused by the
    // full-screen state remain.
    window.events.removeAll(QStringLiteral("show 0"));
    window.events.removeAll(QStringLiteral("title a"));
    QCOMPARE(window.events, events);

    // Close writes the full-screen intent and empties the list.
    session.close();
    QCOMPARE(setting(registry, FullScreenSetting), storedAfter);
    QVERIFY(session.list().isEmpty());
}

QTEST_GUILESS_MAIN(ViewerSessionTest)
#include "tst_viewer_session.moc"
