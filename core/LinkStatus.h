// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What the window's title says about the link: the one place that spells
// every status text. A name that came from outside (a peer's token, a port's
// path) is shown with its control characters escaped as the traffic log
// escapes them, its invisible formatting characters (bidirectional controls,
// joiners, line separators) as \u202E, and cut to kShownName characters.
class LinkStatus
{
public:
    enum class Kind {
        NotConnected,
        LocalReady,
        LocalActive,
        LocalClosed,
        LocalOtherPanel,
        LocalUntrusted,
        PeerConnected,
        PeerClosed,
        SerialOpened,
        SerialOpenFailed,
        SerialInUse,
        SerialNotFound,
        SerialClosed,
        SerialReleased,
    };
    // The link a peer named itself over.
    enum class Via { Local, Serial };

    static constexpr int kShownName = 64;

    LinkStatus() = default;
    explicit LinkStatus(Kind kind, const QString &name = QString(), Via via = Via::Local)
        : m_kind(kind), m_name(name), m_via(via)
    {
    }

    Kind kind() const { return m_kind; }
    // The peer's token or the port's name, as received.
    QString name() const { return m_name; }
    Via via() const { return m_via; }

    QString title() const;
    // A name from outside as a title shows it.
    static QString shown(const QString &name);

    bool operator==(const LinkStatus &other) const
    {
        return m_kind == other.m_kind && m_name == other.m_name && m_via == other.m_via;
    }
    bool operator!=(const LinkStatus &other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::NotConnected;
    QString m_name;
    Via m_via = Via::Local;
};
