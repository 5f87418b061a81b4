/*
 * Reads the _ICC_PROFILE property of an X screen's root window as raw bytes, returning an empty
 * array when any step fails. Profile connects to the stored display name or to DISPLAY, steps to
 * the screen the connection names, looks up the atom and fetches the property.
 */
#include "platform/X11DisplayProfile.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace lorvane {

namespace {

// Larger properties are not profiles anyone made for a screen.
constexpr quint32 kMaxProfileBytes = 16u << 20;

// Deleters that let unique_ptr close the connection and free xcb replies, which are
// malloc-allocated, on every return.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

X11DisplayProfile::X11DisplayProfile(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

QByteArray X11DisplayProfile::Profile() {
    // With no name and no DISPLAY there is no display to reach, so no connection is tried.
    if (m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return {};
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0 || screens.data == nullptr) {
        return {};
    }
    const xcb_window_t root = screens.data->root;

    static const char kAtomName[] = "_ICC_PROFILE";
    // only_if_exists is 1, so a missing atom gives XCB_ATOM_NONE instead of being created.
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> atom(xcb_intern_atom_reply(
        connection.get(),
        xcb_intern_atom(connection.get(), 1, quint16(std::strlen(kAtomName)), kAtomName), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    // The length is in 32-bit units: 16 MiB / 4 = 4194304.
    const std::unique_ptr<xcb_get_property_reply_t, Free> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, root, atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileBytes / 4),
                               nullptr));
    // Only byte data is taken. A nonzero bytes_after means the property exceeds the cap, so it is
    // refused rather than cut short.
    if (!property || property->format != 8 || property->bytes_after != 0) {
        return {};
    }
    const int length = xcb_get_property_value_length(property.get());
    if (length <= 0) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())), length);
}

}  // namespace lorvane
