// SPDX-License-Identifier: MIT
#include "core/LinkStatus.h"

#include "traffic/TrafficLogFormat.h"

QString LinkStatus::shown(const QString &name)
{
    // Cut before escaping, so that a huge token costs no more than a short one.
    const bool cut = name.size() > kShownName;
    QString text = TrafficLogFormat::escaped(QStringView(name).left(kShownName));
    if (text.size() > kShownName || cut)
        text = text.left(kShownName) + QChar(0x2026);
    return text;
}

QString LinkStatus::title() const
{
    const QString name = shown(m_name);
    switch (m_kind) {
    case Kind::NotConnected:
        return QStringLiteral("Not connected");
    case Kind::LocalReady:
        return QStringLiteral("Ready for local communication");
    case Kind::LocalActive:
        return QStringLiteral("Active local connection");
    case Kind::LocalClosed:
        return QStringLiteral("Local connection closed");
    case Kind::LocalOtherPanel:
        return QStringLiteral("Another panel of this user has the local link");
    case Kind::LocalUntrusted:
        return QStringLiteral("Local link refused: the shared folder is not safe");
    case Kind::PeerConnected:
        return QStringLiteral("Connected to ") + name +
               (m_via == Via::Serial ? QStringLiteral(" via serialUSB") : QStringLiteral(" locally"));
    case Kind::PeerClosed:
        return QStringLiteral("Connection with ") + name + QStringLiteral(" closed");
    case Kind::SerialOpened:
        return QStringLiteral("Serial port ") + name + QStringLiteral(" opened");
    case Kind::SerialOpenFailed:
        return QStringLiteral("Opening serial port ") + name + QStringLiteral(" failed");
    case Kind::SerialInUse:
        return QStringLiteral("Serial port ") + name + QStringLiteral(" in use");
    case Kind::SerialNotFound:
        return QStringLiteral("Serial port ") + name + QStringLiteral(" not found");
    case Kind::SerialClosed:
        return QStringLiteral("Serial port closed");
    case Kind::SerialReleased:
        return QStringLiteral("Serial port ") + name + QStringLiteral(" released for other programs");
    }
    return {};
}
