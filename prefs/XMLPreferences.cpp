// SPDX-License-Identifier: MIT
#include "prefs/XMLPreferences.h"

#include "app/NativeLineEnd.h"
#include "app/UserFolders.h"
#include "prefs/XMLDictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#ifndef MARQUELLE_RELEASE_STAGE
#define MARQUELLE_RELEASE_STAGE 3
#endif

namespace {

const QString kTop = QStringLiteral("_WindowTop");
const QString kLeft = QStringLiteral("_WindowLeft");
const QString kWidth = QStringLiteral("_WindowWidth");
const QString kHeight = QStringLiteral("_WindowHeight");

// The screen that shows most of a place; the main screen when none shows it.
const QScreen *screenFor(const QRect &place) {
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(place);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (!shown.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// A window larger than the screen it is on would put its title bar and frame
// out of reach: it gets at most the screen's available size, and resize()
// keeps it within the window's own limits.
void fitToScreen(QWidget *window) {
    const QScreen *screen = screenFor(QRect(window->pos(), window->size()));
    if (!screen)
        return;
    // The frame, once the window has one, needs its room too.
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(screen->availableGeometry().size() - frame));
}

// A window whose place lies on no screen at all goes back to the main screen
// at its size; applying it unchanged would leave the user with no window.
void bringOntoScreen(QWidget *window) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect place(window->pos(), window->size());
    for (const QScreen *screen : screens) {
        if (screen->geometry().intersects(place))
            return;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect centred(QPoint(), window->size());
    centred.moveCenter(available.center());
    window->move(qMax(centred.left(), available.left()), qMax(centred.top(), available.top()));
}

} // namespace

XMLPreferences::XMLPreferences()
    : m_releaseStage(MARQUELLE_RELEASE_STAGE), m_showMessage([](const QString &text) {
          QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
          box.exec();
      }),
      m_askQuestion([](const QString &text) {
          return QMessageBox::question(nullptr, QGuiApplication::applicationDisplayName(), text,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
      }),
      m_shiftHeld([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }) {}

QString XMLPreferences::defaultFileName() {
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return executable.isEmpty() ? QString() : executable + QStringLiteral(".pref");
}

void XMLPreferences::showPreRelease(const QString &text) {
    if (m_releaseStage < Final)
        m_showMessage(text);
}

void XMLPreferences::initialize() {
    const QString folder = UserFolders::preferences();
    const QString name = defaultFileName();
    if (folder.isEmpty() || name.isEmpty()) {
        m_showMessage(QStringLiteral("Error in XMLPreferences.initialize"));
        return;
    }
    const QString path = QDir(folder).filePath(name);
    // After a Yes the old file is never read, also when it cannot be deleted
    // (a read-only folder): the user asked for defaults.
    const bool startFresh = QFileInfo::exists(path) && m_shiftHeld() &&
                            m_askQuestion(QStringLiteral("OK to start with new, default Preferences?"));
    if (startFresh)
        QFile::remove(path);
    openFile(name, !startFresh);
}

void XMLPreferences::InitPrefFile(const QString &name) { openFile(name, true); }

void XMLPreferences::openFile(const QString &name, bool load) {
    if (name.isEmpty())
        return;
    const QString folder = UserFolders::preferences();
    if (folder.isEmpty()) {
        showPreRelease(QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() + nativeLineEnd() +
                       QStringLiteral("No preferences folder could be found for \"%1\" in InitPrefFile.").arg(name));
        return;
    }
    m_prefs = PrefDictionary::create();
    m_prefFile = QDir(folder).filePath(name);

    const QFileInfo file(m_prefFile);
    if (!file.exists() || !load)
        return; // the first write creates or replaces it
    if (!file.isFile() || !file.isReadable()) {
        showPreRelease(QStringLiteral("Error in XMLPreferences.InitPrefFile"));
        return;
    }
    if (!XMLDictionary::LoadXML(m_prefs, file))
        showPreRelease(QStringLiteral("Error Parsing the Preference File!!") + nativeLineEnd() + nativeLineEnd() +
                       QStringLiteral("The file may not be a preferences file of the right type."));
}

bool XMLPreferences::NotInitialized() {
    if (m_prefs && !m_prefFile.isEmpty())
        return false;
    ErrorInitMsg();
    return true;
}

void XMLPreferences::ErrorInitMsg() {
    if (m_notReadyShown)
        return;
    m_notReadyShown = true;
    showPreRelease(QStringLiteral("Error Creating Preferences File!!!") + nativeLineEnd() + nativeLineEnd() +
                   QStringLiteral("You must call InitPrefFile() to initialize the preferences first!"));
}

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

std::optional<PrefValue> XMLPreferences::StoredPrefValue(const QString &key) const {
    if (!m_prefs || m_prefFile.isEmpty() || !m_prefs->hasKey(key))
        return std::nullopt;
    return m_prefs->value(key);
}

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

void XMLPreferences::GetPrefWindow(const QString &key, QWidget *window) {
    if (NotInitialized() || !m_prefs->hasKey(key) || !RightType(key, PrefDictionary::create()) || !window)
        return;
    // An entry that is some other object, or that lacks a value, gives what
    // it has: the missing values are skipped.
    const PrefDictionaryPtr geometry = m_prefs->value(key).toDictionary();
    if (!geometry)
        return;
    const auto apply = [&](const QString &suffix, const std::function<void(int)> &set) {
        const PrefValue v = geometry->value(key + suffix);
        if (v.isInteger())
            set(int(std::clamp<qint64>(v.toInt64(), -1000000, 1000000)));
    };
    // Position and size are restored by the same means Qt reports them by
    // (pos() with move(), size() with resize()), so a restart under a
    // window manager does not creep by the title bar.
    apply(kTop, [window](int top) { window->move(window->pos().x(), top); });
    apply(kLeft, [window](int left) { window->move(left, window->pos().y()); });
    apply(kWidth, [window](int width) { window->resize(width, window->height()); });
    apply(kHeight, [window](int height) { window->resize(window->width(), height); });
    fitToScreen(window);
    bringOntoScreen(window);
}

void XMLPreferences::SetPrefWindow(const QString &key, QWidget *window) {
    if (NotInitialized())
        return;
    if (!window) {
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
    geometry->insert(key + kTop, qint64(window->pos().y()));
    geometry->insert(key + kLeft, qint64(window->pos().x()));
    geometry->insert(key + kWidth, qint64(window->width()));
    geometry->insert(key + kHeight, qint64(window->height()));
    m_prefs->insert(key, geometry);
}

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
