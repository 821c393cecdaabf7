// SPDX-License-Identifier: MIT
// Process start to first paint, median of 20 alternating runs each of the
// program's start-up and of an empty Qt Widgets window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds to the first paint, or a negative value when the program ended
// or went silent without painting.
double firstPaintMs(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    bool painted = false;
    while (!painted && process.waitForReadyRead(10000))
        painted = process.readAll().contains("painted");
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(10000);
    return painted ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString panel = here.filePath(QStringLiteral("bench_startup_panel"));
    const QString empty = here.filePath(QStringLiteral("bench_startup_empty"));
    // The panel reads its pictures from the build tree, as the program does.
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment withPictures = plain;
    withPictures.insert(QStringLiteral("MARQUELLE_RESOURCES"), here.filePath(QStringLiteral("../../resources")));
    firstPaintMs(panel, withPictures); // warm the file cache
    firstPaintMs(empty, plain);
    std::vector<double> panelMs, emptyMs;
    for (int i = 0; i < 20; ++i) {
        panelMs.push_back(firstPaintMs(panel, withPictures));
        emptyMs.push_back(firstPaintMs(empty, plain));
    }
    const auto unpainted = [](double ms) { return ms < 0; };
    if (std::any_of(panelMs.begin(), panelMs.end(), unpainted) || std::any_of(emptyMs.begin(), emptyMs.end(), unpainted)) {
        std::printf("start-up to first paint: a run ended without painting  FAIL\n");
        return 2;
    }
    const double p = median(panelMs), e = median(emptyMs);
    const bool ok = p <= 1.5 * e;
    std::printf("start-up to first paint: panel %.1f ms, empty window %.1f ms, ratio %.2f (goal <= 1.5)  %s\n", p, e,
                p / e, ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
