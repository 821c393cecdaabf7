// SPDX-License-Identifier: MIT
#pragma once

#include "prefs/PrefDictionary.h"
#include "prefs/PrefValue.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// The user's settings between runs: string, integer and Boolean values and
// window geometries under string keys, kept in one dictionary and saved to
// "<executable file name>.pref" in the per-user preferences folder. Opened
// once by the main window's opening, written once by its closing.
class XMLPreferences {
public:
    // Shows a message with an OK button.
    using MessageFunction = std::function<void(const QString &text)>;
    // Asks a Yes/No question; true for Yes.
    using QuestionFunction = std::function<bool(const QString &text)>;
    // Whether the Shift key is held down at this moment.
    using ShiftFunction = std::function<bool()>;

    enum ReleaseStage { Development = 0, Alpha = 1, Beta = 2, Final = 3 };

    XMLPreferences();

    void initialize();
    void InitPrefFile(const QString &name);

    QString GetPrefString(const QString &key, const QString &defaultValue);
    qint64 GetPrefInteger(const QString &key, qint64 defaultValue);
    bool GetPrefBoolean(const QString &key, bool defaultValue);
    void SetPrefString(const QString &key, const QString &value);
    void SetPrefInteger(const QString &key, qint64 value);
    void SetPrefBoolean(const QString &key, bool value);
    // A window's place as stored under a key: what the entry holds of its
    // top, left, width and height; none when the key holds no window entry.
    // The windows' own GetPrefWindow and SetPrefWindow (WindowPrefs) are made
    // of these.
    struct WindowPlace {
        std::optional<int> top, left, width, height;
    };
    std::optional<WindowPlace> GetPrefPlace(const QString &key);
    // No place: a window that does not exist, reported as such.
    void SetPrefPlace(const QString &key, const std::optional<QRect> &place);
    // The value under a key as the file held it, of whatever kind; nothing
    // when the key is missing or the store is not open. Asks nothing, shows nothing.
    std::optional<PrefValue> StoredPrefValue(const QString &key) const;
    // Stores an integer whatever kind the key held: a setting that found its
    // value unusable writes its default back.
    void ReplacePrefInteger(const QString &key, qint64 value);
    void WritePrefFile();

    bool NotInitialized();
    void ErrorInitMsg();
    bool RightType(const QString &key, const PrefValue &value);

    // The build's stage by default; the diagnostic messages show below Final.
    int releaseStage() const { return m_releaseStage; }
    void setReleaseStage(int stage) { m_releaseStage = stage; }
    // The program's dialogs and keyboard state (WindowPrefs::attachDialogs);
    // without them messages go to the debug output and nothing is asked.
    void setMessageFunction(MessageFunction show) { m_showMessage = std::move(show); }
    void setQuestionFunction(QuestionFunction ask) { m_askQuestion = std::move(ask); }
    void setShiftFunction(ShiftFunction shiftHeld) { m_shiftHeld = std::move(shiftHeld); }

    // The file in use; empty until the store is opened.
    QString prefFilePath() const { return m_prefFile; }
    // "<executable file name>.pref".
    static QString defaultFileName();

private:
    // InitPrefFile; with load false the file is left unread.
    void openFile(const QString &name, bool load);
    void showPreRelease(const QString &text);

    PrefDictionaryPtr m_prefs;
    QString m_prefFile;
    bool m_notReadyShown = false;
    bool m_writeFailureShown = false;
    int m_releaseStage;
    MessageFunction m_showMessage;
    QuestionFunction m_askQuestion;
    ShiftFunction m_shiftHeld;
};
