// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// How the controller tool writes messages that cannot be typed, and shows what
// it receives. A message is bytes: a balls byte such as 0xB3 is not valid text.
//   \xHH  the byte with that hexadecimal value (\xB3: balls count 3)
//   \\    one backslash (the disconnect notice)
//   \n \r \t  line feed, carriage return, tab
// Every other character is written as UTF-8.
namespace PeerText {

// The bytes a typed message stands for; nothing, with the reason in *error,
// when an escape is malformed.
std::optional<QByteArray> decode(QStringView typed, QString *error = nullptr);

// The message in the same escape syntax: printable ASCII as it is, everything
// else escaped, so that decode(printable(m)) == m.
QString printable(const QByteArray &message);

// Each byte as two upper-case hexadecimal digits, separated by spaces.
QString hex(const QByteArray &message);

} // namespace PeerText
