// SPDX-License-Identifier: MIT
#include "layout/WaylandKeymap.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

struct Listening {
    wl_display *display = nullptr;
    wl_event_queue *queue = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    uint32_t seatName = 0;
    wl_keyboard *keyboard = nullptr;
    WaylandKeymap::Sent sent;
};

Listening g_listening;

// The seat's version the program asks for: release requests came with 3 and 5.
constexpr uint32_t kSeatVersion = 5;

// Keyboard objects new enough to have a release request are given back with it, so the compositor
// frees its side too; older ones are only destroyed on this side.
void dropKeyboard()
{
    if (!g_listening.keyboard)
        return;
    if (wl_keyboard_get_version(g_listening.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(g_listening.keyboard);
    else
        wl_keyboard_destroy(g_listening.keyboard);
    g_listening.keyboard = nullptr;
}

void dropSeat()
{
    // The keyboard was got from the seat, so it is dropped before the seat is.
    dropKeyboard();
    if (!g_listening.seat)
        return;
    if (wl_seat_get_version(g_listening.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(g_listening.seat);
    else
        wl_seat_destroy(g_listening.seat);
    g_listening.seat = nullptr;
    g_listening.seatName = 0;
}

// One counter for both the keymap and the group, so a reader that compares serials sees either
// change: a new keymap under the same group still moves the serial on, say from 4 to 5.
void changed()
{
    ++g_listening.sent.serial;
}

// The keymap comes as a file the compositor shares; it is read whole only
// when it is of a keymap's size.
void keymap(void *, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
{
    // A keymap of another format, of size 0 or over kMostBytes leaves the text empty, so
    // sent().keymap goes back to empty rather than keeping an older keymap.
    QByteArray text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= WaylandKeymap::kMostBytes) {
        void *shared = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (shared != MAP_FAILED) {
            const auto *chars = static_cast<const char *>(shared);
            // strnlen stops at the first NUL within the shared bytes, so that NUL is not kept;
            // without one, all size bytes are taken.
            text = QByteArray(chars, qsizetype(strnlen(chars, size)));
            munmap(shared, size);
        }
    }
    // The descriptor is closed on every path, read or not.
    close(fd);
    g_listening.sent.keymap = text;
    changed();
}

// Only the layout group is kept; the depressed, latched and locked masks are ignored, and the
// serial moves only when the group really differs.
void modifiers(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group)
{
    if (group != g_listening.sent.group) {
        g_listening.sent.group = group;
        changed();
    }
}

// The listener table needs a handler for each event, so the unused ones get empty handlers.
void enter(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
void leave(void *, wl_keyboard *, uint32_t, wl_surface *) {}
void key(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
void repeatInfo(void *, wl_keyboard *, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboard = {keymap, enter, leave, key, modifiers, repeatInfo};

// A seat that offers keys gets one keyboard object, and a repeated announcement while one is held
// adds none; a seat that stops offering keys has its keyboard dropped.
void capabilities(void *, wl_seat *seat, uint32_t capabilities)
{
    const bool keys = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keys && !g_listening.keyboard) {
        g_listening.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_listening.keyboard, &kKeyboard, nullptr);
    } else if (!keys) {
        dropKeyboard();
    }
}

void seatName(void *, wl_seat *, const char *) {}

const wl_seat_listener kSeat = {capabilities, seatName};

void global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    // The first seat is the one Qt gives the keys of.
    if (g_listening.seat || std::strcmp(interface, wl_seat_interface.name) != 0)
        return;
    // Bound at the lower of the compositor's version and kSeatVersion.
    g_listening.seat = static_cast<wl_seat *>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
    g_listening.seatName = name;
    wl_seat_add_listener(g_listening.seat, &kSeat, nullptr);
}

// Only the removal of the seat bound here matters.
void globalRemove(void *, wl_registry *, uint32_t name)
{
    if (name == g_listening.seatName)
        dropSeat();
}

const wl_registry_listener kRegistry = {global, globalRemove};

// Handles what the compositor has sent for the program's own queue; what has
// not been read yet is handled at a later turn.
void workOff()
{
    // Does nothing before follow() has made the queue; it handles only events already queued and
    // does not read the connection itself.
    if (g_listening.queue)
        wl_display_dispatch_queue_pending(g_listening.display, g_listening.queue);
}

// Before Qt closes its connection to the compositor.
void stop()
{
    dropSeat();
    if (g_listening.registry)
        wl_registry_destroy(g_listening.registry);
    if (g_listening.queue)
        wl_event_queue_destroy(g_listening.queue);
    // Back to a blank Listening, with a null display.
    g_listening = Listening();
}

} // namespace

void WaylandKeymap::follow()
{
    // Runs once, and only on a Wayland platform: a display already set means follow() has run.
    if (g_listening.display || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return;
    g_listening.display = display;
    g_listening.queue = wl_display_create_queue(display);
    // The registry, and through it the seat and its keyboard, answer on the
    // program's own queue, not on Qt's.
    auto *ours = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    // The wrapper puts the registry on the program's queue without moving the display that Qt
    // dispatches; it can go at once, since the registry keeps the queue it was made on.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(ours), g_listening.queue);
    g_listening.registry = wl_display_get_registry(ours);
    wl_proxy_wrapper_destroy(ours);
    wl_registry_add_listener(g_listening.registry, &kRegistry, nullptr);
    // Sends the registry request without waiting for an answer; the answers are handled by
    // workOff().
    wl_display_flush(display);
    // The queue is worked off each time the main thread is about to wait.
    QObject::connect(QAbstractEventDispatcher::instance(qApp->thread()), &QAbstractEventDispatcher::aboutToBlock,
                     qApp, &workOff);
    qAddPostRoutine(stop);
}

WaylandKeymap::Sent WaylandKeymap::sent()
{
    // Events queued by now are handled before the copy is made.
    workOff();
    return g_listening.sent;
}
