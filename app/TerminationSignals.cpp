// SPDX-License-Identifier: MIT
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace {

#ifdef Q_OS_UNIX
// Written by the handler, read by the event loop: all a handler may do.
int s_pipe[2] = {-1, -1};
// A second one of these, once the first is read, gets the default action again.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int number)
{
    // errno is saved, because write() may change it under the interrupted code.
    const int saved = errno;
    // The signal number travels as one byte; all three numbers fit.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // The pipe is made once per process. O_NONBLOCK keeps the handler from blocking on a full
    // pipe. If the pipe cannot be made, no handler is installed.
    if (s_pipe[0] < 0 && ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    // The default actions are restored once this object is gone.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
#endif
}

void TerminationSignals::readSignal()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    if (::read(s_pipe[0], &byte, 1) != 1)
        return;
    // Should the closing itself hang, the next signal ends the program.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    // Later bytes are left unread; the default actions now handle any further signal.
    m_notifier->setEnabled(false);
    emit received(byte);
#endif
}
