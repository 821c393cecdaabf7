// SPDX-License-Identifier: MIT
// Writes the program's four pictures into the folder given as argument.
#include "CodePictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_pictures <output folder>\n";
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    // High quality keeps the small code labels legible after compression.
    constexpr int kQuality = 95;
    const bool written =
        CodePictures::codesheet().save(out.filePath(QStringLiteral("Codesheet.jpg")), "JPG", kQuality) &&
        CodePictures::overlay(CodePictures::Form::Characters)
            .save(out.filePath(QStringLiteral("codepict.jpg")), "JPG", kQuality) &&
        CodePictures::overlay(CodePictures::Form::Hex)
            .save(out.filePath(QStringLiteral("codepict_hex.jpg")), "JPG", kQuality) &&
        CodePictures::closeSymbol().save(out.filePath(QStringLiteral("closeWindow.png")), "PNG");
    if (!written) {
        QTextStream(stderr) << "make_pictures: could not write the pictures into " << out.path() << "\n";
        return 1;
    }
    return 0;
}
