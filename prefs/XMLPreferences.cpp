// SPDX-License-Identifier: MIT
#include "prefs/XMLPreferences.h"

#include "base/NativeLineEnd.h"
#include "base/UserFolders.h"
#include "prefs/XMLDictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifndef MARQUELLE_RELEASE_STAGE
// Stage 3 equals Final in XMLPreferences::ReleaseStage, so a build that does not define a lower
// stage silences every message that goes through showPreRelease.
#define MARQUELLE_RELEASE_STAGE 3
#endif

namespace {

// Suffixes added to a window's key to name the four integer entries of its nested dictionary; for
// the key "Main" the top is stored as "Main_WindowTop".
const QString kTop = QStringLiteral("_WindowTop");
const QString kLeft = QStringLiteral("_WindowLeft");
const QString kWidth = QStringLiteral("_WindowWidth");
const QString kHeight = QStringLiteral("_WindowHeight");

} // namespace

// Until the program gives its dialogs, messages go to the debug output, no
// question is asked and no key is held.
XMLPreferences::XMLPreferences()
    : m_releaseStage(MARQUELLE_RELEASE_STAGE), m_showMessage([](const QString &text) { qWarning("%s", qPrintable(text)); }),
      m_askQuestion([](const QString &) { return false; }), m_shiftHeld([] { return false; }) {}

// Only the file name of the running executable is used, not its folder; an executable at
// /usr/bin/marquelle gives "marquelle.pref". When Qt knows no application path the result is
// empty, which initialize reports as an error.
QString XMLPreferences::defaultFileName() {
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return executable.isEmpty() ? QString() : executable + QStringLiteral(".pref");
}

// Messages routed here appear only while m_releaseStage is below Final (3); at Final they are
// dropped. initialize and WritePrefFile call m_showMessage directly for their errors, so those
// show at every stage.
void XMLPreferences::showPreRelease(const QString &text) {
    if (m_releaseStage < Final)
        m_showMessage(text);
}

// Both the folder and the file name must be known; if either is empty the store stays unopened,
// and the first later get or set reports that through NotInitialized.
void XMLPreferences::initialize() {
    const QString folder = UserFolders::preferences();
    const QString name = defaultFileName();
    if (folder.isEmpty() || name.isEmpty()) {
        m_showMessage(QStringLiteral("Error in XMLPreferences.initialize"));
        return;
    }
    // The conditions are checked in this order, so the Shift key is read only when a file exists,
    // and the question is asked only when Shift is also held.
    const QString path = QDir(folder).filePath(name);
    // After a Yes the old file is never read, also when it cannot be deleted
    // (a read-only folder): the user asked for defaults.
    const bool startFresh = QFileInfo::exists(path) && m_shiftHeld() &&
                            m_askQuestion(QStringLiteral("OK to start with new, default Preferences?"));
    if (startFresh)
        QFile::remove(path);
    // On a fresh start the dictionary begins empty and the old file is not read; the next
    // WritePrefFile replaces whatever is still there.
    openFile(name, !startFresh);
}

// The public opening always loads an existing file; only initialize can skip the read.
void XMLPreferences::InitPrefFile(const QString &name) { openFile(name, true); }

// An empty name returns at once and keeps any dictionary and path already open.
void XMLPreferences::openFile(const QString &name, bool load) {
    if (name.isEmpty())
        return;
    const QString folder = UserFolders::preferences();
    if (folder.isEmpty()) {
        showPreRelease(QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() + nativeLineEnd() +
                       QStringLiteral("No preferences folder could be found for \"%1\" in InitPrefFile.").arg(name));
        return;
    }
    // The dictionary is replaced before the path is set, so reopening discards every value held in
    // memory, whether saved or not.
    m_prefs = PrefDictionary::create();
    m_prefFile = QDir(folder).filePath(name);

    const QFileInfo file(m_prefFile);
    // With no file, or with load false, the store is open and empty. NotInitialized then passes,
    // and reads return their defaults.
    if (!file.exists() || !load)
        return; // the first write creates or replaces it
    // A folder or unreadable entry at that path still leaves the store open with an empty
    // dictionary, so the next write tries to save to that path.
    if (!file.isFile() || !file.isReadable()) {
        showPreRelease(QStringLiteral("Error in XMLPreferences.InitPrefFile"));
        return;
    }
    if (!XMLDictionary::LoadXML(m_prefs, file))
        showPreRelease(QStringLiteral("Error Parsing the Preference File!!") + nativeLineEnd() + nativeLineEnd() +
                       QStringLiteral("The file may not be a preferences file of the right type."));
}

// The store counts as open only when both the dictionary and the path are set; openFile sets both
// together, after all of its early returns that leave the store unopened.
bool XMLPreferences::NotInitialized() {
    if (m_prefs && !m_prefFile.isEmpty())
        return false;
    ErrorInitMsg();
    return true;
}

// The flag is set even when showPreRelease drops the text at Final, so the message appears at most
// once per object.
void XMLPreferences::ErrorInitMsg() {
    if (m_notReadyShown)
        return;
    m_notReadyShown = true;
    showPreRelease(QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() + nativeLineEnd() +
                   QStringLiteral("You must call InitPrefFile() to initialize the preferences first!"));
}

// A missing key, or no dictionary, passes, so the first value stored under a key fixes its kind
// for later sets. A mismatch, for example a stored string checked against an integer, shows the
// message and returns false.
bool XMLPreferences::RightType(const QString &key, const PrefValue &value) {
    if (!m_prefs || !m_prefs->hasKey(key))
        return true;
    const PrefValue stored = m_prefs->value(key);
    // The two integer widths are one kind.
    if (stored.kindNumber() == value.kindNumber() || (stored.isInteger() && value.isInteger()))
        return true;
    showPreRelease(QStringLiteral("Preferences Error!") + nativeLineEnd() + nativeLineEnd() +
                   QStringLiteral("This Key does not match the assigned Type!") + nativeLineEnd() + QStringLiteral("Key: ") +
                   key);
    return false;
}

// Each getter passes its default as the PrefValue whose kind is expected. An unopened store, a
// missing key or a stored value of another kind each return the default unchanged, and the last
// case also shows the type message.
QString XMLPreferences::GetPrefString(const QString &key, const QString &defaultValue) {
    if (NotInitialized() || !m_prefs->hasKey(key) || !RightType(key, defaultValue))
        return defaultValue;
    return m_prefs->value(key).toString();
}

qint64 XMLPreferences::GetPrefInteger(const QString &key, qint64 defaultValue) {
    if (NotInitialized() || !m_prefs->hasKey(key) || !RightType(key, defaultValue))
        return defaultValue;
    return m_prefs->value(key).toInt64();
}

bool XMLPreferences::GetPrefBoolean(const QString &key, bool defaultValue) {
    if (NotInitialized() || !m_prefs->hasKey(key) || !RightType(key, defaultValue))
        return defaultValue;
    return m_prefs->value(key).toBool();
}

void XMLPreferences::SetPrefString(const QString &key, const QString &value) {
    if (NotInitialized() || !RightType(key, value))
        return;
    m_prefs->insert(key, value);
}

// The fields are tested directly rather than through NotInitialized, so the method stays const and
// never sets m_notReadyShown or shows a message.
std::optional<PrefValue> XMLPreferences::StoredPrefValue(const QString &key) const {
    if (!m_prefs || m_prefFile.isEmpty() || !m_prefs->hasKey(key))
        return std::nullopt;
    return m_prefs->value(key);
}

// RightType is skipped on purpose, so a key whose stored value is a string or a window can be
// overwritten with an integer.
void XMLPreferences::ReplacePrefInteger(const QString &key, qint64 value) {
    if (NotInitialized())
        return;
    m_prefs->insert(key, value);
}

void XMLPreferences::SetPrefInteger(const QString &key, qint64 value) {
    if (NotInitialized() || !RightType(key, value))
        return;
    m_prefs->insert(key, value);
}

void XMLPreferences::SetPrefBoolean(const QString &key, bool value) {
    if (NotInitialized() || !RightType(key, value))
        return;
    m_prefs->insert(key, value);
}

// An empty dictionary is passed to RightType only for its kind, so an entry stored as a plain
// string or number is refused with the type message.
std::optional<XMLPreferences::WindowPlace> XMLPreferences::GetPrefPlace(const QString &key) {
    if (NotInitialized() || !m_prefs->hasKey(key) || !RightType(key, PrefDictionary::create()))
        return std::nullopt;
    // An entry that is some other object, or that lacks a value, gives what
    // it has: the missing values are skipped.
    const PrefDictionaryPtr geometry = m_prefs->value(key).toDictionary();
    if (!geometry)
        return std::nullopt;
    // Each value is looked up inside the nested dictionary under key plus suffix. A value that is
    // not an integer yields none, and the clamp keeps the int conversion in range: a stored
    // 5000000000 comes back as 1000000.
    const auto read = [&](const QString &suffix) -> std::optional<int> {
        const PrefValue v = geometry->value(key + suffix);
        if (!v.isInteger())
            return std::nullopt;
        return int(std::clamp<qint64>(v.toInt64(), -1000000, 1000000));
    };
    return WindowPlace{read(kTop), read(kLeft), read(kWidth), read(kHeight)};
}

// An existing entry that is not a dictionary is refused and kept. A dictionary entry is removed
// and rebuilt whole, so no entry from an earlier geometry survives.
void XMLPreferences::SetPrefPlace(const QString &key, const std::optional<QRect> &place) {
    if (NotInitialized())
        return;
    if (!place) {
        showPreRelease(QStringLiteral("Error!") + nativeLineEnd() + nativeLineEnd() +
                       QStringLiteral("A NIL Window was passed to the Preferences!"));
        return;
    }
    if (m_prefs->hasKey(key)) {
        const PrefValue stored = m_prefs->value(key);
        if (!stored.toDictionary()) {
            showPreRelease(QStringLiteral("Error!") + nativeLineEnd() + nativeLineEnd() +
                           QStringLiteral("This Key is not a Window!") + QStringLiteral("VarType: ") +
                           QString::number(stored.kindNumber()));
            return;
        }
        m_prefs->remove(key);
    }
    const PrefDictionaryPtr geometry = PrefDictionary::create();
    // Top is the rectangle's y and left is its x; GetPrefPlace reads them back by the same
    // suffixes.
    geometry->insert(key + kTop, qint64(place->y()));
    geometry->insert(key + kLeft, qint64(place->x()));
    geometry->insert(key + kWidth, qint64(place->width()));
    geometry->insert(key + kHeight, qint64(place->height()));
    m_prefs->insert(key, geometry);
}

// The result of mkpath is not checked; a folder that cannot be made shows up as a failed SaveXML
// instead. The failure message goes to m_showMessage directly, at every stage, and at most once
// per object.
void XMLPreferences::WritePrefFile() {
    if (NotInitialized())
        return;
    // A fresh account may have no preferences folder yet.
    QDir().mkpath(QFileInfo(m_prefFile).absolutePath());
    if (XMLDictionary::SaveXML(m_prefs, QFileInfo(m_prefFile), false) || m_writeFailureShown)
        return;
    m_writeFailureShown = true;
    m_showMessage(QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() + nativeLineEnd() +
                  QStringLiteral("You must call InitPrefFile to initialize the preferences first!"));
}
