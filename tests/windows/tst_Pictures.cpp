// SPDX-License-Identifier: MIT
#include "tests/windows/UrlCatcher.h"
#include "windows/Pictures.h"
#include "windows/WebPages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Pictures : public QObject
{
    Q_OBJECT
private slots:
    void resourceFolderInBuildTreeAndInstalled();
    void madeOnceAndShared();
    void drawnForThePixelRatio_data();
    void drawnForThePixelRatio();
    void unreadablePictureIsTriedAgain();
    void helpPageIsTheInstalledGuide();
};

void tst_Pictures::resourceFolderInBuildTreeAndInstalled()
{
    QTemporaryDir root;
    // The layouts are built as empty folders under a temporary root, which is removed when the
    // test ends.
    QDir dir(root.path());

    // Installed: <prefix>/bin/marquelle and <prefix>/share/marquelle/resources.
    QVERIFY(dir.mkpath("prefix/bin"));
    QVERIFY(dir.mkpath("prefix/share/marquelle/resources"));
    // When resourceFolderFor is given an executable's folder under prefix/bin, it returns the
    // share/marquelle/resources folder under the same prefix.
    QCOMPARE(Pictures::resourceFolderFor(dir.filePath("prefix/bin")),
             dir.filePath("prefix/share/marquelle/resources"));

    // Build tree: the resource folder lies beside the executable.
    QVERIFY(dir.mkpath("build/resources"));
    QCOMPARE(Pictures::resourceFolderFor(dir.filePath("build")), dir.filePath("build/resources"));

    // A folder named in the environment wins.
    qputenv(Pictures::kVariable, dir.filePath("elsewhere").toLocal8Bit());
    // The folder named in the environment is returned even though it was never created.
    QCOMPARE(Pictures::resourceFolder(), dir.filePath("elsewhere"));
    qunsetenv(Pictures::kVariable);
    // With the variable unset, the result falls back to the folder lookup for the running
    // executable's directory.
    QCOMPARE(Pictures::resourceFolder(), Pictures::resourceFolderFor(QCoreApplication::applicationDirPath()));
}

void tst_Pictures::madeOnceAndShared()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    const QPixmap first = pictures.picture(Pictures::codepict);
    QCOMPARE(first.size(), QSize(504, 484));
    // An equal cacheKey shows that the second call returned the same pixmap instead of loading the
    // file again.
    QCOMPARE(pictures.picture(Pictures::codepict).cacheKey(), first.cacheKey());
    QCOMPARE(pictures.picture(Pictures::Codesheet).size(), QSize(517, 498));
    QCOMPARE(pictures.picture(Pictures::codepict_hex).size(), QSize(504, 484));
    QCOMPARE(pictures.picture(Pictures::closeWindow).size(), QSize(25, 25));
    // size() gives the logical size, the same as the picture's own size at ratio 1.
    QCOMPARE(pictures.size(Pictures::closeWindow), QSize(25, 25));
}

void tst_Pictures::drawnForThePixelRatio_data()
{
    QTest::addColumn<int>("name");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    // The expected pixels are the logical size times the ratio. For example, 504×484 at 1.5 gives
    // 756×726, and 517×498 at 2 gives 1034×996.
    QTest::newRow("overlay at 1.5") << int(Pictures::codepict) << 1.5 << QSize(756, 726);
    QTest::newRow("hex overlay at 2") << int(Pictures::codepict_hex) << 2.0 << QSize(1008, 968);
    QTest::newRow("code sheet at 2") << int(Pictures::Codesheet) << 2.0 << QSize(1034, 996);
}

void tst_Pictures::drawnForThePixelRatio()
{
    QFETCH(int, name);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    Pictures pictures;
    const auto which = Pictures::Name(name);
    const QPixmap once = pictures.picture(which);
    const QPixmap sharp = pictures.picture(which, ratio);
    // The same picture in pixels, with as many device pixels as the screen has.
    QCOMPARE(sharp.size(), pixels);
    QCOMPARE(sharp.devicePixelRatio(), ratio);
    // Pixels divided by the ratio give back the logical size of the ratio-1 picture.
    QCOMPARE(sharp.deviceIndependentSize().toSize(), once.size());
    QCOMPARE(pictures.size(which), once.size());
    // The cache is kept per ratio, so asking again at the same ratio returns the same pixmap.
    QCOMPARE(pictures.picture(which, ratio).cacheKey(), sharp.cacheKey());
    // Drawn, not scaled up: a scaled picture has only as many distinct rows as the small one.
    const QImage image = sharp.toImage();
    const QImage small = once.toImage();
    // Counts the rows that differ from the row above them. A small picture with 400 such rows
    // would need more than 480 in the sharp one.
    int distinct = 0;
    for (int y = 1; y < image.height(); ++y)
        distinct += memcmp(image.constScanLine(y), image.constScanLine(y - 1), size_t(image.bytesPerLine())) != 0;
    int distinctSmall = 0;
    for (int y = 1; y < small.height(); ++y)
        distinctSmall += memcmp(small.constScanLine(y), small.constScanLine(y - 1), size_t(small.bytesPerLine())) != 0;
    QVERIFY2(distinct > distinctSmall * 1.2, qPrintable(QStringLiteral("%1 against %2").arg(distinct).arg(distinctSmall)));
}

void tst_Pictures::unreadablePictureIsTriedAgain()
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("closeWindow.png"));
    {
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The bytes are not an image, so loading this file fails.
        broken.write("not a picture");
    }
    Pictures pictures(folder.path());
    QVERIFY(pictures.picture(Pictures::closeWindow).isNull());

    QVERIFY(QFile::remove(path));
    // The same Pictures object loads the picture once it has been replaced. This shows that a
    // failed load is not remembered as a null picture.
    QVERIFY(QFile::copy(QStringLiteral(MARQUELLE_TEST_RESOURCES "/closeWindow.png"), path));
    QCOMPARE(pictures.picture(Pictures::closeWindow).size(), QSize(25, 25));
}

void tst_Pictures::helpPageIsTheInstalledGuide()
{
    const QString folder = QStringLiteral(MARQUELLE_TEST_RESOURCES);
    // The help page must be a local file inside the given resource folder, and it must hold HTML.
    const QUrl page = WebPages::helpPage(folder);
    QVERIFY(page.isLocalFile());
    QVERIFY2(QFile::exists(page.toLocalFile()), qPrintable(page.toLocalFile()));
    QFile guide(page.toLocalFile());
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QVERIFY(guide.readAll().contains("<html"));

    // Without the desktop's opener on the search path, Qt's desktop services
    // take the page: the catcher stands in for them.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    WebPages::openHelpPage(folder);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("PATH", path);
    // Exactly one URL must have reached the catcher, and it must be the page from helpPage.
    QCOMPARE(catcher.urls, QList<QUrl>{page});
}

QTEST_MAIN(tst_Pictures)
#include "tst_Pictures.moc"
