// SPDX-License-Identifier: MIT
#include "core/LinkStatus.h"

#include "traffic/TrafficLogFormat.h"

namespace {

// Characters that show nothing of their own but change how the text around
// them is shown: the bidirectional controls (a right-to-left override turns
// the rest of the title around), the joiners and other invisible formats,
// and the line and paragraph separators.
bool isFormatting(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// One character of a name as the title shows it.
QString shownCharacter(char32_t c)
{
    if (isFormatting(c)) {
        const bool beyondFirstPlane = c > 0xFFFF;
        return (beyondFirstPlane ? QStringLiteral("\\U") : QStringLiteral("\\u")) +
               QString::number(uint(c), 16).toUpper().rightJustified(beyondFirstPlane ? 8 : 4, QLatin1Char('0'));
    }
    const char32_t one[] = {c};
    return TrafficLogFormat::escaped(QString::fromUcs4(one, 1));
}

} // namespace

QString LinkStatus::shown(const QString &name)
{
    // Cut before escaping, so that a huge token costs no more than a short
    // one; an escape is never cut in two.
    bool cut = name.size() > kShownName;
    QString text;
    const QStringView kept = QStringView(name).left(kShownName);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        char32_t c = kept[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < kept.size() && kept[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(kept[i], kept[i + 1]);
            ++i;
        }
        const QString piece = shownCharacter(c);
        if (text.size() + piece.size() > kShownName) {
            cut = true;
            break;
        }
        text += piece;
    }
    if (cut)
        text += QChar(0x2026);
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
