// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractItemView;
class QMenu;
class QPoint;
class QProgressDialog;
class QWidget;
class TrafficModel;
class TrafficRows;
class TrafficSaveJob;
class TrafficView;

// The traffic list's context menu, on any item view whose rows are the rows
// of a TrafficRows (model row n is row n): Copy (the selected row, whole, as a
// line of the log format), Copy all (up to kCopyAllLimit rows), Save traffic
// as..., the Time column switch and Clear. Copy all and saving run in the
// background (TrafficSaveJob) with a progress bar once they take longer than
// a second.
//
// On the traffic list itself (a TrafficView) the menu also opens the find bar
// and chooses the rows shown (Show: received, sent or notices only; one link
// only; the rows that hold the find term), and Copy, Copy all and Save take
// the rows shown, saying so while a filter is on.
class TrafficActions : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kCopyAllLimit = 1'000'000;
    static constexpr int kProgressAfterMs = 1000;

    struct Callbacks
    {
        std::function<bool()> timeColumnShown;
        std::function<void(bool)> showTimeColumn;
        std::function<void()> clear;
    };

    TrafficActions(QAbstractItemView *view, const TrafficRows &rows, Callbacks callbacks, QObject *parent = nullptr);
    // On the traffic list: its rows as shown.
    TrafficActions(TrafficView *view, Callbacks callbacks, QObject *parent = nullptr);
    ~TrafficActions() override;

    // The menu as it stands now, its items named trafficCopy, trafficCopyAll,
    // trafficSave, trafficFind, trafficShow (a menu of trafficShowAll,
    // trafficShowReceived, trafficShowSent, trafficShowNotices,
    // trafficShowLocal, trafficShowSerial, trafficShowPanel,
    // trafficShowMatching), trafficTimeColumn and trafficClear.
    QMenu *buildMenu(QWidget *parent);

    // The selected row, if any, to the clipboard (Copy, and Edit > Copy).
    void copySelected();
    void copyAll();
    // Asks for a file, then saves.
    void saveAs();
    void saveTo(const QString &path);
    void clear();

    // The row selected in the view, or -1.
    qint64 selectedRow() const;
    // True while a Copy all or a save runs.
    bool isBusy() const { return m_job != nullptr; }

signals:
    // A save ended: `error` is empty when the file was written.
    void saved(const QString &path, const QString &error);
    // Copy all has put the rows on the clipboard.
    void copied(qint64 rows);

private:
    void showMenu(const QPoint &position);
    void addShowMenu(QMenu *menu);
    bool filtered() const;
    void startJob(const QString &path);
    void jobFinished(bool ok, const QString &error);
    void jobCancelled();

    QAbstractItemView *m_view;
    // The traffic list's model, when the view is the traffic list.
    TrafficModel *m_model = nullptr;
    const TrafficRows &m_rows;
    Callbacks m_callbacks;
    QString m_lastFolder;
    TrafficSaveJob *m_job = nullptr;
    QPointer<QProgressDialog> m_progress;
};
