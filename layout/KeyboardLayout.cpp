// SPDX-License-Identifier: MIT
#include "layout/KeyboardLayout.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <memory>

#ifdef MARQUELLE_HAVE_XKBCOMMON
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#endif
#ifdef MARQUELLE_HAVE_WAYLAND
#include "layout/WaylandKeymap.h"
#endif

namespace {

// Function-local static shared by current() and refresh(), built on first use; refresh() assigns
// into it, so a reference returned by current() stays valid but sees the new contents.
KeyboardLayout &held()
{
    static KeyboardLayout layout;
    return layout;
}

// Set before the layout is read, so a read that finds nothing is not retried on every current()
// call; the empty result stands until refresh(), or on Wayland until the compositor's serial
// changes.
bool g_read = false;
// The compositor's keymap as it was when the layout was read (Wayland).
unsigned g_readSerial = 0;

#ifdef MARQUELLE_HAVE_XKBCOMMON

// Overloads for each xkbcommon type, so every Held<T> unrefs its object on every return path, the
// early ones included.
struct Free {
    void operator()(xkb_context *c) const { xkb_context_unref(c); }
    void operator()(xkb_keymap *k) const { xkb_keymap_unref(k); }
    void operator()(xkb_state *s) const { xkb_state_unref(s); }
};
template <class T>
using Held = std::unique_ptr<T, Free>;

// A dead key prints nothing by itself; its cap shows the accent.
QString deadKeyAccent(xkb_keysym_t sym)
{
    static const std::pair<xkb_keysym_t, char16_t> accents[] = {
        {XKB_KEY_dead_grave, u'`'},     {XKB_KEY_dead_acute, u'\u00B4'},    {XKB_KEY_dead_circumflex, u'^'},
        {XKB_KEY_dead_tilde, u'~'},     {XKB_KEY_dead_diaeresis, u'\u00A8'}, {XKB_KEY_dead_cedilla, u'\u00B8'},
        {XKB_KEY_dead_abovering, u'\u00B0'}, {XKB_KEY_dead_caron, u'\u02C7'}, {XKB_KEY_dead_macron, u'\u00AF'},
        {XKB_KEY_dead_breve, u'\u02D8'}, {XKB_KEY_dead_doubleacute, u'\u02DD'}, {XKB_KEY_dead_ogonek, u'\u02DB'},
    };
    for (const auto &[dead, accent] : accents) {
        if (dead == sym)
            return QString(QChar(accent));
    }
    return QString();
}

QString printed(xkb_keysym_t sym)
{
    char text[16] = {};
    // xkb_keysym_to_utf8 counts the terminating NUL, so more than 1 means at least one character;
    // 0 (no text) and -1 (buffer too small) both fall through.
    if (xkb_keysym_to_utf8(sym, text, sizeof text) > 1) {
        const QString character = QString::fromUtf8(text);
        // Control characters (Tab, Escape) and spaces are not a cap's legend.
        if (!character.isEmpty() && character.at(0).isPrint() && !character.at(0).isSpace())
            return character;
    }
    // Keysyms without printable text end up here; anything not in the dead-key table gives an
    // empty string.
    return deadKeyAccent(sym);
}

// What each printing key of the panel gives without Shift in the layout in
// use; a letter as its cap shows it, in capitals.
QHash<quint32, QString> printedKeys(xkb_keymap *keymap, xkb_layout_index_t layout)
{
    QHash<quint32, QString> keys;
    for (const PanelKeys::Key &key : PanelKeys::keys()) {
        const xkb_keysym_t *plain = nullptr;
        // Level 0 is the key without Shift; a key with no keysyms there is left out, so legend()
        // falls back to its US cap.
        if (xkb_keymap_key_get_syms_by_level(keymap, key.position, layout, 0, &plain) < 1)
            continue;
        const QString character = printed(plain[0]);
        if (character.isEmpty())
            continue;
        const xkb_keysym_t *shifted = nullptr;
        // A letter is a key whose Shift level is the upper case of its plain level. Example: 'q'
        // with Shift 'Q' is stored as "Q"; '1' with Shift '!' fails the test ('!' is not the upper
        // case of '1'), so "1" is stored.
        const bool letter = xkb_keymap_key_get_syms_by_level(keymap, key.position, layout, 1, &shifted) > 0 &&
                            shifted[0] != plain[0] && shifted[0] == xkb_keysym_to_upper(plain[0]);
        keys.insert(key.position, letter ? printed(shifted[0]) : character);
    }
    return keys;
}

// Every failure (no X11 native interface, no XKB extension, no device, no keymap) gives an empty
// hash, which leaves the layout unknown.
QHash<quint32, QString> fromX11()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                                     nullptr, nullptr, nullptr, nullptr))
        return {};
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    const Held<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context || device < 0)
        return {};
    const Held<xkb_keymap> keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return {};
    // Without a state the first layout of the map (index 0) is used.
    const Held<xkb_state> state(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    // The group the user switched to, not only the first layout of the map.
    const xkb_layout_index_t layout = state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    return printedKeys(keymap.get(), layout);
}

QHash<quint32, QString> fromNames(const QByteArray &layout, const QByteArray &variant)
{
    const Held<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return {};
    // Fields left null (rules, model, options, and an empty layout or variant) let xkbcommon fill
    // in its defaults.
    xkb_rule_names names = {};
    names.layout = layout.isEmpty() ? nullptr : layout.constData();
    names.variant = variant.isEmpty() ? nullptr : variant.constData();
    const Held<xkb_keymap> keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keymap ? printedKeys(keymap.get(), 0) : QHash<quint32, QString>();
}

// The keymap a Wayland compositor has sent, with the layout in use.
QHash<quint32, QString> fromKeymapText(const QByteArray &text, unsigned group)
{
    const Held<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return {};
    const Held<xkb_keymap> keymap(xkb_keymap_new_from_string(context.get(), text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return {};
    // A group the keymap does not have falls back to its first layout.
    return printedKeys(keymap.get(), group < xkb_keymap_num_layouts(keymap.get()) ? group : 0);
}

// The system's keyboard as Debian's keyboard-configuration writes it, for a
// Wayland compositor that has sent no keymap (yet).
std::pair<QByteArray, QByteArray> systemLayout()
{
    // The environment wins over the file; the variant may be empty.
    if (!qEnvironmentVariableIsEmpty("XKB_DEFAULT_LAYOUT"))
        return {qgetenv("XKB_DEFAULT_LAYOUT"), qgetenv("XKB_DEFAULT_VARIANT")};
    QFile file(QStringLiteral("/etc/default/keyboard"));
    constexpr qint64 kMostBytes = 64 * 1024;
    // A missing or oversized file gives empty names, which fromNames turns into xkbcommon's
    // defaults.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes)
        return {};
    const QString text = QString::fromUtf8(file.read(kMostBytes));
    const auto value = [&text](const char *name) {
        // Matches a whole line such as XKBLAYOUT="de,us", quotes optional, and keeps its first
        // comma-separated part. Example: "de,us" gives "de"; XKBVARIANT=",nodeadkeys" gives an
        // empty variant, the default for "de".
        const QRegularExpression line(QStringLiteral("^%1=\"?([^\"\\n]*)\"?$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        // Of several layouts, the first is the one in use at the start.
        return line.match(text).captured(1).section(QLatin1Char(','), 0, 0).trimmed().toUtf8();
    };
    return {value("XKBLAYOUT"), value("XKBVARIANT")};
}

#endif

} // namespace

// Reads the layout on the first call and again after a new keymap arrives; the reference points at
// the shared instance that refresh() overwrites.
const KeyboardLayout &KeyboardLayout::current()
{
#ifdef MARQUELLE_HAVE_WAYLAND
    // A new keymap or layout from the compositor is read at the next question.
    if (g_read && WaylandKeymap::sent().serial != g_readSerial)
        g_read = false;
#endif
    if (!g_read)
        refresh();
    return held();
}

void KeyboardLayout::follow()
{
#ifdef MARQUELLE_HAVE_WAYLAND
    WaylandKeymap::follow();
#endif
}

void KeyboardLayout::refresh()
{
    g_read = true;
    // Starting from an empty layout means that other platforms, builds without xkbcommon, and
    // failed reads all end with US legends.
    held() = KeyboardLayout();
#ifdef MARQUELLE_HAVE_XKBCOMMON
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        held().m_printed = fromX11();
    } else if (platform.startsWith(QLatin1String("wayland"))) {
#ifdef MARQUELLE_HAVE_WAYLAND
        // Listening has to start before sent() is asked.
        follow();
        const WaylandKeymap::Sent sent = WaylandKeymap::sent();
        // The serial is recorded even when no keymap has come yet, so the keymap's arrival
        // triggers a new read through current().
        g_readSerial = sent.serial;
        if (!sent.keymap.isEmpty())
            held().m_printed = fromKeymapText(sent.keymap, sent.group);
#endif
        // Reached both when the compositor has sent nothing and when its keymap text fails to
        // compile.
        if (held().m_printed.isEmpty()) {
            const auto [layout, variant] = systemLayout();
            // The global qualifier is needed; inside this member, the bare name would find the
            // static KeyboardLayout::fromNames.
            held().m_printed = ::fromNames(layout, variant);
        }
    }
#endif
}

KeyboardLayout KeyboardLayout::fromNames(const QString &layout, const QString &variant)
{
    // Builds a separate layout and leaves the one current() returns untouched.
    KeyboardLayout result;
#ifdef MARQUELLE_HAVE_XKBCOMMON
    result.m_printed = ::fromNames(layout.toUtf8(), variant.toUtf8());
#else
    Q_UNUSED(layout);
    Q_UNUSED(variant);
#endif
    return result;
}

bool KeyboardLayout::positionsKnown()
{
    // Uses the same platform tests as refresh(), but does not depend on xkbcommon being built in.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

QString KeyboardLayout::legend(const PanelKeys::Key &key) const
{
    // Positions absent from m_printed, such as F2 or the arrows and every key of an unknown
    // layout, get the US cap, e.g. "F2" or the arrow sign.
    return m_printed.value(key.position, PanelKeys::legend(key.key));
}
