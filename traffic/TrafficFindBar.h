// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find bar under the traffic list: the term, the way to the previous and
// next row that holds it, whether case counts, whether only the rows that
// hold it are shown, and a word on how the search went ("not found",
// "searching... 40 %", "from the top"). Enter and F3 find the next row,
// Shift with them the previous; Escape closes the bar.
class TrafficFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficFindBar(QWidget *parent = nullptr);

    // Shows the bar with the focus in the term, its text selected.
    void open();
    QString text() const;
    bool matchCase() const;
    bool onlyMatching() const;
    void setOnlyMatching(bool only);
    // A short word inside the term's box, on its right.
    void setStatus(const QString &status);
    QString status() const;
    QLineEdit *termEdit() const { return m_term; }

signals:
    // The term or the case switch changed.
    void termChanged();
    void nextWanted();
    void previousWanted();
    void onlyMatchingToggled(bool only);
    // Escape or the close button: the bar hides itself.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();
    void placeStatus();

    QLineEdit *m_term;
    QLabel *m_status;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_case;
    QToolButton *m_only;
    QToolButton *m_close;
};
