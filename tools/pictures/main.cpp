// SPDX-License-Identifier: MIT
// Writes the picture the program reads from its resource folder (the About
// window's close symbol) into the folder given as argument; with --icons, the
// program's icon as a hicolor icon theme tree instead.
#include "app/AppIcon.h"
#include "layout/CodePictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

namespace {

// make_pictures --icons THEME NAME SIZE...: THEME/scalable/apps/NAME.svg and
// THEME/SIZExSIZE/apps/NAME.png for each size.
int writeIcons(const QStringList &args)
{
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: make_pictures --icons <theme folder> <icon name> <pixel size>...\n";
        return 2;
    }
    const QDir theme(args.at(2));
    const QString name = args.at(3);
    bool written = theme.mkpath(QStringLiteral("scalable/apps"));
    QFile svg(theme.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)));
    written = written && svg.open(QIODevice::WriteOnly) && svg.write(AppIcon::svg()) > 0 && svg.flush();
    for (const QString &size : args.mid(4)) {
        const int pixels = size.toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(pixels);
        written = written && pixels > 0 && theme.mkpath(folder) &&
                  AppIcon::image(pixels).save(theme.filePath(folder + u'/' + name + QStringLiteral(".png")), "PNG");
    }
    if (!written) {
        QTextStream(stderr) << "make_pictures: could not write the icons into " << theme.path() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--icons"))
        return writeIcons(args);
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_pictures <output folder>\n";
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    // The code sheet and the overlays are drawn by the program itself, for
    // the screen's pixel ratio and the user's keyboard layout.
    const bool written = CodePictures::closeSymbol().save(out.filePath(QStringLiteral("closeWindow.png")), "PNG");
    if (!written) {
        QTextStream(stderr) << "make_pictures: could not write the pictures into " << out.path() << "\n";
        return 1;
    }
    return 0;
}
