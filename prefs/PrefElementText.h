// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The text of a value as the preferences file holds it. Loading reads an
// "integer" element holding "abc" as 0, which a setting cannot tell from a
// real 0; a setting that must not take a mistyped value for one asks here.
namespace PrefElementText {

// The text of the "integer" element stored under a top-level key of the file
// (the last, when the key comes more than once); nothing when the file cannot
// be read, is larger than a preferences file may be, or holds no integer
// under that key.
std::optional<QString> integerText(const QString &file, const QString &key);

} // namespace PrefElementText
