// SPDX-License-Identifier: MIT
#include "traffic/TrafficActions.h"

#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficRow.h"
#include "traffic/TrafficSaveJob.h"
#include "traffic/TrafficView.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>

// m_rows is held by reference, so the rows must outlive these actions. Save dialogs first open in
// the documents folder.
TrafficActions::TrafficActions(QAbstractItemView *view, const TrafficRows &rows, Callbacks callbacks, QObject *parent)
    : QObject(parent), m_view(view), m_rows(rows), m_callbacks(std::move(callbacks)),
      m_lastFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    // With a custom policy the view emits the click point in viewport coordinates, and showMenu
    // maps that point to the screen.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TrafficActions::showMenu);
}

// Holding the model is what makes buildMenu add Find and the Show menu, and makes filtered()
// consult the model's filter.
TrafficActions::TrafficActions(TrafficView *view, Callbacks callbacks, QObject *parent)
    : TrafficActions(view, view->trafficModel()->shownRows(), std::move(callbacks), parent)
{
    m_model = view->trafficModel();
}

TrafficActions::~TrafficActions()
{
    // The progress dialog's parent is the view's window, not these actions, so it is deleted here.
    // The QPointer is null if the dialog is already gone.
    delete m_progress;
}

QMenu *TrafficActions::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Each item gets an object name so it can be looked up by that name, and its triggered signal
    // runs a member of these actions.
    const auto add = [this, menu](const char *name, const QString &caption, void (TrafficActions::*slot)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // While a filter is on, the items say that they take the rows shown.
    const bool shown = filtered();
    // Copy is enabled only when selectedRow() finds a selected row inside the row total.
    add("trafficCopy", shown ? QStringLiteral("Copy shown row") : QStringLiteral("Copy"), &TrafficActions::copySelected)
        ->setEnabled(selectedRow() >= 0);
    const qint64 total = m_rows.rowTotal();
    const QString copyAllText = shown ? QStringLiteral("Copy all shown rows") : QStringLiteral("Copy all");
    // Past kCopyAllLimit the caption points to saving instead, and the item is disabled. With
    // 1,000,001 rows the caption reads "Copy all: over a million rows, use Save traffic as...".
    QAction *copyAll = add("trafficCopyAll",
                           total > kCopyAllLimit ? copyAllText + QStringLiteral(": over a million rows, use ") +
                                                       (shown ? QStringLiteral("Save shown rows as...")
                                                              : QStringLiteral("Save traffic as..."))
                                                 : copyAllText,
                           &TrafficActions::copyAll);
    // One job runs at a time, because m_job holds a single job, so Copy all and Save are disabled
    // while one runs.
    copyAll->setEnabled(total > 0 && total <= kCopyAllLimit && !isBusy());
    add("trafficSave", shown ? QStringLiteral("Save shown rows as...") : QStringLiteral("Save traffic as..."),
        &TrafficActions::saveAs)
        ->setEnabled(!isBusy());
    // m_model is set only by the TrafficView constructor, so m_view is a TrafficView inside this
    // block.
    if (m_model) {
        menu->addSeparator();
        QAction *find = menu->addAction(QStringLiteral("Find..."));
        find->setObjectName(QStringLiteral("trafficFind"));
        find->setShortcut(QKeySequence::Find);
        connect(find, &QAction::triggered, static_cast<TrafficView *>(m_view), &TrafficView::showFindBar);
        addShowMenu(menu);
    }
    menu->addSeparator();
    QAction *timeColumn = menu->addAction(QStringLiteral("Time column"));
    timeColumn->setObjectName(QStringLiteral("trafficTimeColumn"));
    timeColumn->setCheckable(true);
    // The item is checked only when the callback exists and returns true. Toggling it does
    // something only when showTimeColumn is given.
    timeColumn->setChecked(m_callbacks.timeColumnShown && m_callbacks.timeColumnShown());
    if (m_callbacks.showTimeColumn)
        connect(timeColumn, &QAction::toggled, this, m_callbacks.showTimeColumn);
    menu->addSeparator();
    // Clear stays enabled during a job, because clear() cancels the job first.
    add("trafficClear", QStringLiteral("Clear"), &TrafficActions::clear);
    return menu;
}

bool TrafficActions::filtered() const
{
    return m_model && m_model->shownFilter().isOn();
}

void TrafficActions::addShowMenu(QMenu *menu)
{
    using D = TrafficRow::Direction;
    using L = TrafficRow::Link;
    QMenu *show = menu->addMenu(QStringLiteral("Sho&w"));
    show->menuAction()->setObjectName(QStringLiteral("trafficShow"));
    // This copy only sets each item's check state. Each item's handler reads the model's filter
    // again when triggered and changes only its own part of it.
    const TrafficFilter filter = m_model->filter();
    TrafficModel *model = m_model;
    // Each handler captures the model and its change by value, so it outlives this function. The
    // model is the connection's context, so the connection ends with the model.
    const auto item = [&](const char *name, const QString &caption, bool checked, auto change) {
        QAction *action = show->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, model, [model, change](bool on) {
            TrafficFilter wanted = model->filter();
            change(wanted, on);
            model->setFilter(wanted);
        });
        return action;
    };
    // All rows resets the whole filter, including the find-term restriction.
    item("trafficShowAll", QStringLiteral("&All rows"), !filter.isOn(),
         [](TrafficFilter &wanted, bool) { wanted = TrafficFilter(); });
    show->addSeparator();
    // A second click on a chosen kind shows every kind again.
    const auto direction = [](D d) {
        return [d](TrafficFilter &wanted, bool on) { wanted.direction = on ? std::optional<D>(d) : std::nullopt; };
    };
    // Direction and link are kept apart, so Received only and Serial only can both be on at once.
    item("trafficShowReceived", QStringLiteral("&Received only"), filter.direction == D::Received,
         direction(D::Received));
    item("trafficShowSent", QStringLiteral("&Sent only"), filter.direction == D::Sent, direction(D::Sent));
    item("trafficShowNotices", QStringLiteral("&Notices only"), filter.direction == D::Notice, direction(D::Notice));
    show->addSeparator();
    const auto link = [](L l) {
        return [l](TrafficFilter &wanted, bool on) { wanted.link = on ? std::optional<L>(l) : std::nullopt; };
    };
    item("trafficShowLocal", QStringLiteral("&Local link only"), filter.link == L::Local, link(L::Local));
    item("trafficShowSerial", QStringLiteral("S&erial link only"), filter.link == L::Serial, link(L::Serial));
    item("trafficShowPanel", QStringLiteral("The &panel itself only"), filter.link == L::Panel, link(L::Panel));
    show->addSeparator();
    auto *view = qobject_cast<TrafficView *>(m_view);
    const TrafficTerm term = view ? view->findTerm() : TrafficTerm();
    QAction *matching = item("trafficShowMatching", QStringLiteral("Rows that hold the find &term only"),
                             filter.matchingTerm, [view](TrafficFilter &wanted, bool on) {
                                 wanted.matchingTerm = on;
                                 if (on && view)
                                     view->showFindBar();
                             });
    // The item is enabled when it is already on, so it can be turned off, or when the find term is
    // non-empty and valid.
    matching->setEnabled(filter.matchingTerm || (!term.isEmpty() && term.isValid()));
}

void TrafficActions::showMenu(const QPoint &position)
{
    QMenu *menu = buildMenu(m_view);
    // A new menu is built on each request and freed when it closes, so its enabled and checked
    // states reflect the moment it opens.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_view->viewport()->mapToGlobal(position));
}

qint64 TrafficActions::selectedRow() const
{
    const QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    // Only the first selected row counts. A row at or past the row total gives -1.
    const qint64 row = rows.isEmpty() ? -1 : rows.first().row();
    return row < m_rows.rowTotal() ? row : -1;
}

void TrafficActions::copySelected()
{
    const qint64 row = selectedRow();
    if (row < 0)
        return;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(TrafficLogFormat().line(m_rows.rowAt(row))));
}

void TrafficActions::copyAll()
{
    // These checks repeat the menu's own disabling because copyAll is public and can be called
    // without the menu.
    if (isBusy() || m_rows.rowTotal() > kCopyAllLimit)
        return;
    startJob(QString());
}

void TrafficActions::saveAs()
{
    if (isBusy())
        return;
    // The suggested name is the current time as yyyyMMdd-HHmmss, placed in the last folder used.
    const QString suggested =
        QDir(m_lastFolder)
            .filePath(QStringLiteral("traffic-%1.log").arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(
        m_view->window(), filtered() ? QStringLiteral("Save shown rows as") : QStringLiteral("Save traffic as"),
        suggested, QStringLiteral("Traffic logs (*.log);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The folder is remembered for the next suggestion even if the save later fails.
    m_lastFolder = QFileInfo(path).absolutePath();
    saveTo(path);
}

void TrafficActions::saveTo(const QString &path)
{
    // A save asked for while a job runs is dropped without notice.
    if (!isBusy())
        startJob(path);
}

void TrafficActions::clear()
{
    // The rows a job is taking go away with the clearing.
    if (m_job)
        jobCancelled();
    if (m_callbacks.clear)
        m_callbacks.clear();
}

void TrafficActions::startJob(const QString &path)
{
    // An empty path makes the job gather the text for the clipboard. jobFinished tells a copy from
    // a save by that empty path.
    m_job = new TrafficSaveJob(m_rows, path, this);
    connect(m_job, &TrafficSaveJob::finished, this, &TrafficActions::jobFinished);
    m_job->start();

    // Shown only once the job has taken longer than a second.
    m_progress = new QProgressDialog(
        path.isEmpty() ? QStringLiteral("Copying the traffic...")
                       : QStringLiteral("Saving the traffic to %1...").arg(QDir::toNativeSeparators(path)),
        QStringLiteral("Cancel"), 0, 1000, m_view->window());
    // Auto close and auto reset are off, so reaching the maximum neither hides nor resets the
    // dialog; jobFinished removes it.
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(kProgressAfterMs);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_job, &TrafficSaveJob::progressed, m_progress, [progress = m_progress](qint64 written, qint64 total) {
        // Progress is counted in thousandths: 250,000 written of 1,000,000 shows 250. A total of 0
        // shows 0 instead of dividing by zero.
        progress->setValue(total > 0 ? int(written * 1000 / total) : 0);
    });
    connect(m_progress, &QProgressDialog::canceled, this, &TrafficActions::jobCancelled);
}

void TrafficActions::jobCancelled()
{
    if (!m_job)
        return;
    // Clearing m_job right away makes isBusy() false, so a new job can start before the old one is
    // deleted.
    m_job->cancel();
    m_job->deleteLater();
    m_job = nullptr;
    if (m_progress)
        m_progress->deleteLater();
}

void TrafficActions::jobFinished(bool ok, const QString &error)
{
    // m_job is cleared first, so isBusy() is already false when copied, saved or the message box
    // runs.
    TrafficSaveJob *job = std::exchange(m_job, nullptr);
    // deleteLater keeps the job alive until control returns to the event loop, so its path, result
    // and total can still be read below.
    job->deleteLater();
    if (m_progress) {
        // Closing the dialog must not count as cancelling.
        disconnect(m_progress, &QProgressDialog::canceled, this, &TrafficActions::jobCancelled);
        m_progress->deleteLater();
    }
    const bool copying = job->path().isEmpty();
    // A successful copy fills the clipboard and emits copied, with no message.
    if (copying && ok) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(job->result()));
        emit copied(job->total());
        return;
    }
    // Every save emits saved, with an empty error when it succeeded. A failed copy emits nothing
    // and only shows the box.
    if (!copying)
        emit saved(job->path(), ok ? QString() : error);
    if (ok)
        return;
    // The warning box is opened without blocking and frees itself when closed.
    auto *box =
        new QMessageBox(QMessageBox::Warning, copying ? QStringLiteral("Copy all") : QStringLiteral("Save traffic as"),
                        copying ? QStringLiteral("The traffic could not be copied: %1").arg(error)
                                : QStringLiteral("The traffic could not be saved to %1: %2")
                                      .arg(QDir::toNativeSeparators(job->path()), error),
                        QMessageBox::Ok, m_view->window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
