// SPDX-License-Identifier: MIT
#include "app/FontWarmUp.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#ifdef MARQUELLE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
{
#ifdef MARQUELLE_HAVE_FONTCONFIG
    m_worker = std::thread([this] { run(); });
#endif
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::run()
{
#ifdef MARQUELLE_HAVE_FONTCONFIG
    // fontconfig keeps what it reads as its current configuration, where Qt
    // finds it later.
    FcInit();
#endif
    std::unique_lock lock(m_mutex);
    m_configurationRead = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_next != Next::Undecided; });
    if (m_next != Next::FillFontList)
        return;
    lock.unlock();
    // Qt's font list is shared by all threads and filled once, under Qt's lock.
    QFontDatabase::families();
}

void FontWarmUp::applicationReady()
{
    if (!m_worker.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_configurationRead; });
    // The application's default font is settled here, on this thread, before
    // the other core touches Qt's font classes.
    QGuiApplication::font();
    if (m_next == Next::Undecided)
        m_next = Next::FillFontList;
    m_changed.notify_all();
}

void FontWarmUp::wait()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_next == Next::Undecided)
            m_next = Next::Stop;
    }
    m_changed.notify_all();
    m_worker.join();
}
