#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/X11DisplayProfile.h"

using namespace lorvane;

namespace {

// Sets (or with an empty value, deletes) a property of the root window of an X display.
bool setRootProperty(const QByteArray& display, const char* name, const QByteArray& value,
                     quint8 format = 8) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    const xcb_void_cookie_t cookie =
        value.isEmpty() ? xcb_delete_property_checked(connection, root, property)
                        : xcb_change_property_checked(
                              connection, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_CARDINAL,
                              format, quint32(value.size() / (format / 8)), value.constData());
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return ok;
}

}  // namespace

// The display profile read from a real X server (Xvfb), whose root window the test gives an
// _ICC_PROFILE of its own.
class TestDisplayProfile : public QObject {
    Q_OBJECT

private:
    QProcess m_server;
    QByteArray m_display;

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            QFAIL("Xvfb is not installed (setup.sh installs xvfb)");
        }
        // Xvfb picks a free display number and writes it once it accepts connections; without
        // -noreset it would forget the root window's properties each time its last client left.
        m_server.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("64x64x24")});
        QVERIFY(m_server.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 20000);
        m_display = QByteArray(":") + m_server.readLine().trimmed();
        QVERIFY(m_display.size() > 1);
    }

    void cleanupTestCase() {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    void readsTheRootWindowProfile() {
        QByteArray profile(3000, '\0');
        for (qsizetype i = 0; i < profile.size(); ++i) {
            profile[i] = char(i * 7);
        }
        QVERIFY(setRootProperty(m_display, "_ICC_PROFILE", profile));
        QCOMPARE(X11DisplayProfile(m_display).Profile(), profile);
    }

    void noPropertyMeansNoProfile() {
        QVERIFY(setRootProperty(m_display, "_ICC_PROFILE", {}));
        QVERIFY(X11DisplayProfile(m_display).Profile().isEmpty());
    }

    // Profiles are bytes; a property of 32-bit items is someone else's idea.
    void propertyOfTheWrongShapeIsIgnored() {
        QVERIFY(setRootProperty(m_display, "_ICC_PROFILE", QByteArray(64, 'x'), 32));
        QVERIFY(X11DisplayProfile(m_display).Profile().isEmpty());
    }

    void noDisplayMeansNoProfile() { QVERIFY(X11DisplayProfile(":65000").Profile().isEmpty()); }
};

QTEST_GUILESS_MAIN(TestDisplayProfile)
#include "tst_display_profile.moc"
