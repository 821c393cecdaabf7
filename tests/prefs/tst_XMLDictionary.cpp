// SPDX-License-Identifier: MIT
#include "base/NativeLineEnd.h"
#include "prefs/PrefList.h"
#include "prefs/XMLDictionary.h"
#include "tests/prefs/FileSizeLimit.h"
#include "tests/prefs/PrefDump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


#include <cmath>

// Lets PrefValue be the type of a data-driven test column, as the roundTrip rows need.
Q_DECLARE_METATYPE(PrefValue)

namespace {

// The text of lines joined by the platform's line end, with a final one.
QString lines(const QStringList &list) { return list.join(nativeLineEnd()) + nativeLineEnd(); }

// The doctype the xmldict form writes after the declaration. Expected texts below compare against
// it character for character.
const QString kXmldictDoctype = QStringLiteral("<!DOCTYPE xmldict PUBLIC \"-//Orbanek//DTD XMLDICT 1.1//EN\" "
                                               "\"https://marquelle.example.org/dtd/xmldict-1.1.dtd\">");
// The doctype the property-list form writes after the declaration.
const QString kPlistDoctype = QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Builds a one-entry dictionary, the smallest document a test can write and read back.
PrefDictionaryPtr dictionaryOf(const QString &key, const PrefValue &value) {
    PrefDictionaryPtr d = PrefDictionary::create();
    d->insert(key, value);
    return d;
}

// Debian's own, which the project's set-up installs; else the first on the path.
QString python3() {
    // The fixed path is used when it is executable. Otherwise the search path is searched, which
    // gives an empty string when no python3 exists, and the tests check for that empty string.
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a Python snippet with plistlib; returns its standard output.
QByteArray runPython(const QString &code, const QStringList &arguments) {
    QProcess process;
    // The code is passed with -c, so the extra arguments land in sys.argv starting at index 1.
    process.start(python3(), QStringList{QStringLiteral("-c"), code} + arguments);
    // A timeout or a nonzero exit returns a fixed marker instead of the output, so any comparison
    // with the expected output fails visibly. Standard error is logged to show why.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return QByteArray("python failed");
    }
    return process.readAllStandardOutput();
}

} // namespace

// Data-driven tests of XMLDictionary. They cover the exact export text in both forms, round trips
// of each kind, the loading rules, file saving and its failure cases, the size and depth bounds,
// and interchange with Python's plistlib.
class tst_XMLDictionary : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void smallDictionaryLineByLine();
    void emptyDictionary_data();
    void emptyDictionary();
    void propertyListLayout();
    void roundTrip_data();
    void roundTrip();
    void charactersXmlCannotCarryAreLeftOut();
    void realText_data();
    void realText();
    void realAcrossLocales_data();
    void realAcrossLocales();
    void loadingRules_data();
    void loadingRules();
    void failedLoadLeavesDictionaryAlone_data();
    void failedLoadLeavesDictionaryAlone();
    void loadMergesIntoExistingEntries();
    void containerMetTwiceIsWrittenEmpty();
    void keysThatAreNotStrings();
    void bytesInLinesOf45();
    void saveAndLoadFile();
    void saveFailsWithoutTouchingTheTarget();
    void saveThatFailsMidwayKeepsTheOldFile();
    void propertyListReadByPlistlib();
    void propertyListsOfAwkwardDocumentsReadByPlistlib();
    void propertyListWrittenByPlistlib();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void deepestDocumentsWriteBackInBothForms_data();
    void deepestDocumentsWriteBackInBothForms();
    void datesAFormCannotCarryAreLeftOut_data();
    void datesAFormCannotCarryAreLeftOut();
};

// The xmldict form writes reals with the default locale's separator, and some tests change that
// locale. Resetting it to C before and after each test keeps one test's locale from leaking into
// the next.
void tst_XMLDictionary::init() { QLocale::setDefault(QLocale::c()); }

void tst_XMLDictionary::cleanup() { QLocale::setDefault(QLocale::c()); }

// In the xmldict form the key and value elements sit directly under the root, in insertion order,
// indented one tab per level. Nested dictionaries use dict, and false is an empty element.
void tst_XMLDictionary::smallDictionaryLineByLine() {
    PrefDictionaryPtr window = PrefDictionary::create();
    window->insert("winMain_WindowTop", qint64(40));
    window->insert("winMain_WindowLeft", qint64(-12));
    window->insert("winMain_WindowWidth", qint64(1024));
    window->insert("winMain_WindowHeight", qint64(700));
    PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert("pumBaud", qint64(8));
    prefs->insert("winMain", window);
    prefs->insert("isCreator", false);

    const QString expected = lines({
        kDeclaration,
        kXmldictDoctype,
        "<xmldict version=\"1.0\">",
        "\t<key>pumBaud</key>",
        "\t<integer>8</integer>",
        "\t<key>winMain</key>",
        "\t<dict>",
        "\t\t<key>winMain_WindowTop</key>",
        "\t\t<integer>40</integer>",
        "\t\t<key>winMain_WindowLeft</key>",
        "\t\t<integer>-12</integer>",
        "\t\t<key>winMain_WindowWidth</key>",
        "\t\t<integer>1024</integer>",
        "\t\t<key>winMain_WindowHeight</key>",
        "\t\t<integer>700</integer>",
        "\t</dict>",
        "\t<key>isCreator</key>",
        "\t<false/>",
        "</xmldict>",
    });
    // The second argument, false, selects the xmldict form.
    QCOMPARE(XMLDictionary::ExportXMLString(prefs, false), expected);
}

void tst_XMLDictionary::emptyDictionary_data() {
    QTest::addColumn<bool>("plist");
    QTest::addColumn<QString>("expected");
    // An empty xmldict has no dict element inside its root, while a property list always wraps its
    // entries in one dict, even an empty one.
    QTest::newRow("xmldict") << false
                             << lines({kDeclaration, kXmldictDoctype, "<xmldict version=\"1.0\">", "</xmldict>"});
    QTest::newRow("plist") << true
                           << lines({kDeclaration, kPlistDoctype, "<plist version=\"1.0\">", "<dict>", "</dict>",
                                     "</plist>"});
}

void tst_XMLDictionary::emptyDictionary() {
    QFETCH(bool, plist);
    QFETCH(QString, expected);
    QCOMPARE(XMLDictionary::ExportXMLString(PrefDictionary::create(), plist), expected);
}

// In the property-list form the entries sit in a dict under plist, and lists become array
// elements. A colour, which this form cannot carry, is written as false rather than left out, so
// its key survives.
void tst_XMLDictionary::propertyListLayout() {
    PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert("pumBaud", qint64(8));
    PrefListPtr list = PrefList::create();
    list->append(QString("a"));
    list->append(1.5);
    prefs->insert("rows", list);
    prefs->insert("gone", PrefColour{0xFFFF0000u});
    const QString expected = lines({
        kDeclaration,
        kPlistDoctype,
        "<plist version=\"1.0\">",
        "<dict>",
        "\t<key>pumBaud</key>",
        "\t<integer>8</integer>",
        "\t<key>rows</key>",
        "\t<array>",
        "\t\t<string>a</string>",
        "\t\t<real>1.5</real>",
        "\t</array>",
        "\t<key>gone</key>",
        "\t<false/>",
        "</dict>",
        "</plist>",
    });
    QCOMPARE(XMLDictionary::ExportXMLString(prefs, true), expected);
}

// Each row writes one value under key "k", reads it back, and compares the result with expected.
// The row set is generated once per form, with the form's name as a prefix so that row names stay
// unique.
void tst_XMLDictionary::roundTrip_data() {
    QTest::addColumn<bool>("plist");
    QTest::addColumn<PrefValue>("value");
    // What comes back: integers as 64 bits, reals as doubles, and in the
    // property-list form the kinds it cannot carry as false.
    QTest::addColumn<PrefValue>("expected");

    PrefDictionaryPtr nested = PrefDictionary::create();
    nested->insert("inner", qint64(-5));
    nested->insert("text", QString("x"));
    PrefListPtr list = PrefList::create();
    list->append(qint64(1));
    list->append(QString(" two "));
    list->append(true);
    PrefListPtr inner = PrefList::create();
    inner->append(2.25);
    list->append(inner);

    // Every byte value from 0 to 255 once, so the base64 path must carry bytes that are not text.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    const QDateTime date(QDate(2026, 12, 13), QTime(13, 21, 55), Qt::UTC);
    // An offset of 7200 seconds. This row checks that such a date survives a round trip as the
    // same instant.
    const QDateTime localDate(QDate(2026, 6, 1), QTime(8, 0, 1), Qt::OffsetFromUTC, 7200);
    const QFileInfo file(QStringLiteral("/tmp/some folder/ünïcode.pref"));

    for (const bool plist : {false, true}) {
        const char *form = plist ? "plist: " : "xmldict: ";
        // Nil has no element in the property-list form, so it comes back as false there, and as
        // nil in the xmldict form.
        const PrefValue lost = plist ? PrefValue(false) : PrefValue();
        const auto row = [form](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString(form) + name));
        };
        row("nil") << plist << PrefValue() << lost;
        row("true") << plist << PrefValue(true) << PrefValue(true);
        row("false") << plist << PrefValue(false) << PrefValue(false);
        // The smallest 32-bit integer reads back as a 64-bit one with the same value, so width is
        // not kept.
        row("int32") << plist << PrefValue(qint32(-2147483647 - 1)) << PrefValue(qint64(-2147483648LL));
        row("int64 small") << plist << PrefValue(qint64(-7)) << PrefValue(qint64(-7));
        // 2^53 is exactly representable as a double, so it survives even though loading goes
        // through a double (see the "beyond 2^53" loading row).
        row("int64 2^53") << plist << PrefValue(qint64(1) << 53) << PrefValue(qint64(1) << 53);
        row("single") << plist << PrefValue(1.5f) << PrefValue(1.5);
        row("double") << plist << PrefValue(-1234.0625) << PrefValue(-1234.0625);
        row("double below one") << plist << PrefValue(0.001) << PrefValue(0.001);
        row("double large") << plist << PrefValue(1e20) << PrefValue(1e20);
        row("infinity") << plist << PrefValue(-qInf()) << PrefValue(-qInf());
        row("date utc") << plist << PrefValue(date) << PrefValue(date);
        row("date with offset") << plist << PrefValue(localDate) << PrefValue(localDate);
        // Property lists carry whole seconds only.
        row("date with milliseconds") << plist << PrefValue(date.addMSecs(987))
                                      << PrefValue(plist ? date : date.addMSecs(987));
        // Year 1 and year 9999 are the bounds both forms carry. Dates outside them are left out
        // entirely (see datesAFormCannotCarryAreLeftOut).
        row("first year") << plist << PrefValue(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC))
                          << PrefValue(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        row("last year") << plist << PrefValue(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC))
                         << PrefValue(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
        row("string") << plist << PrefValue("pumBaud") << PrefValue("pumBaud");
        row("empty string") << plist << PrefValue(QString()) << PrefValue(QString());
        row("spaces only") << plist << PrefValue("   ") << PrefValue("   ");
        row("line ends only") << plist << PrefValue("\n\n") << PrefValue("\n\n");
        row("carriage returns") << plist << PrefValue("a\r\nb\rc") << PrefValue("a\r\nb\rc");
        row("edge whitespace") << plist << PrefValue(" \t x \n") << PrefValue(" \t x \n");
        row("markup characters") << plist << PrefValue("<a href=\"x\">&amp;]]></a>'")
                                 << PrefValue("<a href=\"x\">&amp;]]></a>'");
        row("non-ascii") << plist << PrefValue(QString::fromUtf8("Ä ß € \xF0\x9F\x8E\xB1 \xC2\xA0"))
                         << PrefValue(QString::fromUtf8("Ä ß € \xF0\x9F\x8E\xB1 \xC2\xA0"));
        row("bytes") << plist << PrefValue(allBytes) << PrefValue(allBytes);
        row("empty bytes") << plist << PrefValue(QByteArray()) << PrefValue(QByteArray());
        // Files and colours survive only in the xmldict form. In a property list they become
        // false.
        row("file") << plist << PrefValue(file) << (plist ? lost : PrefValue(file));
        row("colour") << plist << PrefValue(PrefColour{0xFF1200ABu}) << (plist ? lost : PrefValue(PrefColour{0xFF1200ABu}));
        row("black") << plist << PrefValue(PrefColour{0xFF000000u}) << (plist ? lost : PrefValue(PrefColour{0xFF000000u}));
        // An arbitrary object has no element in either form, yet its key is still written, since
        // roundTrip expects one entry.
        row("other object") << plist << PrefValue::fromObject(std::make_shared<int>(1)) << lost;
        // Containers come back as new objects, so only their dumped contents can match expected.
        row("dictionary") << plist << PrefValue(nested) << PrefValue(nested);
        row("empty dictionary") << plist << PrefValue(PrefDictionary::create()) << PrefValue(PrefDictionary::create());
        row("list") << plist << PrefValue(list) << PrefValue(list);
        row("empty list") << plist << PrefValue(PrefList::create()) << PrefValue(PrefList::create());
    }
}

void tst_XMLDictionary::roundTrip() {
    QFETCH(bool, plist);
    QFETCH(PrefValue, value);
    QFETCH(PrefValue, expected);
    const PrefDictionaryPtr written = dictionaryOf("k", value);
    const PrefDictionaryPtr read = PrefDictionary::create();
    // Export, then load into an empty dictionary. LoadXML returns false when the text is refused.
    QVERIFY(XMLDictionary::LoadXML(read, XMLDictionary::ExportXMLString(written, plist)));
    QCOMPARE(read->count(), 1);
    QCOMPARE(read->keyAt(0).toString(), QString("k"));
    const PrefValue got = read->valueAt(0);
    // Containers come back as new objects: compare their contents.
    QCOMPARE(dumpPrefValue(got), dumpPrefValue(expected));
    // The dump merges integer widths and real widths, so the kind number is compared as well. This
    // catches a 32-bit value coming back where a 64-bit one is expected.
    QCOMPARE(got.kindNumber(), expected.kindNumber());
    // Dates are also compared as QDateTime values, which compare instants, on top of the UTC text
    // from the dump.
    if (expected.type() == PrefValue::Type::Date)
        QCOMPARE(got.toDateTime(), expected.toDateTime());
}

// XML text cannot hold most control characters below 0x20, the noncharacters U+FFFE and U+FFFF, or
// unpaired surrogates. Export drops them from keys and values alike, so "key\x02" reads back as
// "key" and the value as "abcdef" plus the valid emoji pair.
void tst_XMLDictionary::charactersXmlCannotCarryAreLeftOut() {
    QString text = QStringLiteral("a\x01"
                                  "b\x0B"
                                  "c\x0C"
                                  "d\x1F"
                                  "e");
    text += QChar(0xFFFE);
    text += QChar(0xD800); // a high surrogate with no partner
    text += QStringLiteral("f");
    text += QChar(0xDC00); // a low surrogate with no partner
    text += QChar(0xFFFF);
    text += QString::fromUtf8("\xF0\x9F\x8E\xB1"); // a proper pair stays
    // Both forms must drop exactly the same characters.
    for (const bool plist : {false, true}) {
        PrefDictionaryPtr written = PrefDictionary::create();
        written->insert(QStringLiteral("key\x02"), text);
        const PrefDictionaryPtr read = PrefDictionary::create();
        QVERIFY(XMLDictionary::LoadXML(read, XMLDictionary::ExportXMLString(written, plist)));
        QCOMPARE(dumpPrefValue(read),
                 QStringLiteral("{key=str:'abcdef") + QString::fromUtf8("\xF0\x9F\x8E\xB1") + QStringLiteral("'}"));
    }
}

// Rows give the default locale, the form, a value and the exact text expected between the real
// tags.
void tst_XMLDictionary::realText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("plist");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // The xmldict form uses the locale's decimal separator and always keeps one digit after it, so
    // 3.0 is "3.0" in C and "3,0" in de_DE.
    QTest::newRow("three") << "C" << false << 3.0 << "3.0";
    QTest::newRow("three, decimal comma") << "de_DE" << false << 3.0 << "3,0";
    // A leading zero before the point is dropped, so 0.5 is ".5" and -0.5 is "-.5".
    QTest::newRow("one half") << "C" << false << 0.5 << ".5";
    QTest::newRow("minus one half") << "C" << false << -0.5 << "-.5";
    // Rounded to fifteen places after the point, so 2/3 gives .666666666666667.
    QTest::newRow("rounded at the fifteenth digit") << "C" << false << 2.0 / 3.0 << ".666666666666667";
    QTest::newRow("trailing zeros dropped") << "C" << false << 12.5 << "12.5";
    // No group separators are written, even in a locale that has them.
    QTest::newRow("no grouping") << "en_US" << false << 1234567.25 << "1234567.25";
    // No exponent is used: 1e20 is written out in full. 1e-16 rounds to zero at fifteen places,
    // and the zero digits fall away to ".0".
    QTest::newRow("large") << "C" << false << 1e20 << "100000000000000000000.0";
    QTest::newRow("tiny") << "C" << false << 1e-16 << ".0";
    // The property-list form always writes a point, whatever the locale.
    QTest::newRow("plist keeps the point") << "de_DE" << true << -1.5 << "-1.5";
}

// Checks only that the real element appears somewhere in the text, not the rest of the layout.
void tst_XMLDictionary::realText() {
    QFETCH(QString, locale);
    QFETCH(bool, plist);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    const QString text = XMLDictionary::ExportXMLString(dictionaryOf("r", value), plist);
    QVERIFY2(text.contains("<real>" + expected + "</real>"), qPrintable(text));
}

// Each row writes 2.75 under one locale and reads it under another. The reading locale is the
// default in effect when LoadXML runs.
void tst_XMLDictionary::realAcrossLocales_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma to comma") << "de_DE"
                                    << "fr_FR" << 2.75;
    // A point is accepted even when the reading locale uses a comma. Only a comma read where the
    // locale expects a point loses the fraction.
    QTest::newRow("point to comma") << "en_US"
                                    << "de_DE" << 2.75;
    QTest::newRow("point to point") << "C"
                                    << "en_GB" << 2.75;
    // A separator other than a point or comma also comes back when written and read under the same
    // locale.
    QTest::newRow("Arabic separator to itself") << "ar_EG"
                                                << "ar_EG" << 2.75;
    // Reading stops at the comma, as a number reader does.
    QTest::newRow("comma to point loses the fraction") << "de_DE"
                                                       << "C" << 2.0;
}

void tst_XMLDictionary::realAcrossLocales() {
    QFETCH(QString, writer);
    QFETCH(QString, reader);
    QFETCH(double, expected);
    QLocale::setDefault(QLocale(writer));
    const QString text = XMLDictionary::ExportXMLString(dictionaryOf("r", 2.75), false);
    QLocale::setDefault(QLocale(reader));
    const PrefDictionaryPtr read = PrefDictionary::create();
    QVERIFY(XMLDictionary::LoadXML(read, text));
    QCOMPARE(read->value("r").toDouble(), expected);
    // Even a truncated value such as 2.0 loads as a double, not as an integer.
    QCOMPARE(read->value("r").kindNumber(), int(PrefValue::KindDouble));
}

// Each row gives a document, whether LoadXML succeeds, and the dump afterwards. A refused document
// leaves the fresh dictionary as "{}", with nothing partly merged.
void tst_XMLDictionary::loadingRules_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("dump");

    QTest::newRow("not well-formed") << "<xmldict><key>a</key><integer>1</integer>" << false << "{}";
    QTest::newRow("not xml at all") << "pumBaud=8" << false << "{}";
    QTest::newRow("empty text") << "" << false << "{}";
    // A version whose leading number is above 1.0 is refused. Text after 1.0, a missing version,
    // or one that is not a number all load.
    QTest::newRow("newer version") << "<xmldict version=\"1.1\"><key>a</key><true/></xmldict>" << false << "{}";
    QTest::newRow("version 1.0 with trailing text")
        << "<xmldict version=\"1.0beta\"><key>a</key><true/></xmldict>" << true << "{a=true}";
    QTest::newRow("no version") << "<xmldict><key>a</key><true/></xmldict>" << true << "{a=true}";
    QTest::newRow("version not a number")
        << "<xmldict version=\"x\"><key>a</key><true/></xmldict>" << true << "{a=true}";
    // Any root name other than plist is read as the xmldict form.
    QTest::newRow("any root name is the xmldict form")
        << "<prefs><key>a</key><integer>3</integer></prefs>" << true << "{a=int:3}";
    QTest::newRow("plist") << "<plist version=\"1.0\"><dict><key>a</key><string>x</string></dict></plist>" << true
                           << "{a=str:'x'}";
    // Version 2 is above 1.0, so the property list is refused, just as with xmldict.
    QTest::newRow("plist newer") << "<plist version=\"2\"><dict><key>a</key><true/></dict></plist>" << false << "{}";
    // A property list's first element must be a dict. An array or no element at all fails, but
    // comments and text before the dict are skipped, and elements after it are ignored.
    QTest::newRow("plist of an array") << "<plist version=\"1.0\"><array><true/></array></plist>" << false << "{}";
    QTest::newRow("plist without element") << "<plist version=\"1.0\"> text <!-- c --></plist>" << false << "{}";
    QTest::newRow("plist, comment before dict")
        << "<plist><!-- c -->\n<dict><key>a</key><false/></dict><array/></plist>" << true << "{a=false}";
    // Element names match without regard to case, both for the root and for the elements inside
    // it.
    QTest::newRow("names in any case")
        << "<XMLDICT><KEY>a</KEY><Integer>4</Integer><Key>d</Key><Dict><kEy>b</kEy><TRUE/></Dict></XMLDICT>" << true
        << "{a=int:4, d={b=true}}";
    QTest::newRow("PLIST in capitals") << "<PLIST><DICT><key>a</key><true/></DICT></PLIST>" << true << "{a=true}";
    // Pairing rules: a value with no pending key is dropped. A key after a pending key drops both
    // keys and the value that follows. An unknown element clears the pending key, so after key a
    // and thing, the integer 2 has no key and only b=nil is kept.
    QTest::newRow("value without key is dropped") << "<xmldict><integer>1</integer><key>a</key><integer>2</integer>"
                                                     "</xmldict>"
                                                  << true << "{a=int:2}";
    QTest::newRow("key after key drops both and the value")
        << "<xmldict><key>a</key><key>b</key><integer>1</integer><key>c</key><true/></xmldict>" << true << "{c=true}";
    QTest::newRow("unknown element clears the pending key")
        << "<xmldict><key>a</key><thing>1</thing><integer>2</integer><key>b</key><null/></xmldict>" << true
        << "{b=nil}";
    // Text, comments and processing instructions between elements are skipped.
    QTest::newRow("stray text and comments")
        << "<xmldict>junk<!-- c --><key>a</key>more<?pi x?><true/></xmldict>" << true << "{a=true}";
    // Integer text is read as a number and truncated toward zero: 2.9 gives 2, -2.9 gives -2,
    // empty or "-" gives 0, "12abc" gives 12 and "1e3" gives 1000. 1e30 saturates at the largest
    // 64-bit value.
    QTest::newRow("integer truncates toward zero")
        << "<xmldict><key>a</key><integer>2.9</integer><key>b</key><integer>-2.9</integer>"
           "<key>c</key><integer/><key>d</key><integer>12abc</integer><key>e</key><integer>1e3</integer>"
           "<key>f</key><integer>1e30</integer><key>g</key><integer>-</integer></xmldict>"
        << true << "{a=int:2, b=int:-2, c=int:0, d=int:12, e=int:1000, f=int:9223372036854775807, g=int:0}";
    // 9007199254740993 is 2^53 + 1, which no double holds, so it comes back rounded to 2^53.
    QTest::newRow("integer beyond 2^53 goes through a double")
        << "<xmldict><key>a</key><integer>9007199254740993</integer></xmldict>" << true << "{a=int:9007199254740992}";
    // A short colour fills from the low end: "#ff" dumps as #0000ff, and a bare "#" as #000000.
    QTest::newRow("colour") << "<xmldict><key>a</key><color>#FF0000</color><key>b</key><color>#ff</color>"
                               "<key>c</key><color>#</color></xmldict>"
                            << true << "{a=color:#ff0000, b=color:#0000ff, c=color:#000000}";
    // Key and string text are kept exactly, spaces included. Character references and CDATA are
    // resolved to their text.
    QTest::newRow("whitespace of strings kept")
        << "<xmldict><key> a </key><string>   </string><key>b</key><string>&#32;\n\t</string>"
           "<key>c</key><string><![CDATA[<x>]]> y</string></xmldict>"
        << true << "{ a =str:'   ', b=str:' \n\t', c=str:'<x> y'}";
    // Markup inside a string element is kept as text, not parsed into values.
    QTest::newRow("markup inside a string")
        << "<xmldict><key>a</key><string>x<b/>y</string></xmldict>" << true << "{a=str:'x<b/>y'}";
    // Keys inside an array are skipped, and the array keeps only its values.
    QTest::newRow("keys in an array are ignored")
        << "<xmldict><key>l</key><array><key>x</key><integer>1</integer><true/></array></xmldict>" << true
        << "{l=[int:1, true]}";
    // Base64 data may be split over indented lines, and the whitespace between them is ignored.
    QTest::newRow("data with indentation")
        << "<xmldict><key>d</key><data>\n\t\tAAEC\n\t\t/w==\n\t</data></xmldict>" << true << "{d=data:000102ff}";
    // A date with no fraction loads as whole seconds, which dump with .000.
    QTest::newRow("date") << "<plist><dict><key>d</key><date>2026-12-13T13:21:55Z</date></dict></plist>" << true
                          << "{d=date:2026-12-13T13:21:55.000Z}";
    // A DOCTYPE with only a public identifier, as the property-list form writes, loads normally.
    QTest::newRow("plain DOCTYPE") << "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST "
                                      "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                      "<plist version=\"1.0\"><dict><key>a</key><true/></dict></plist>"
                                   << true << "{a=true}";
    // A DOCTYPE declaring any entity, whether internal, external or parameter, makes the whole
    // load fail. One declaring only an element loads.
    QTest::newRow("DOCTYPE declaring an entity")
        << "<!DOCTYPE xmldict [<!ENTITY e \"xxxxxxxxxx\">]><xmldict><key>a</key><string>&e;&e;</string></xmldict>"
        << false << "{}";
    QTest::newRow("DOCTYPE declaring an external entity")
        << "<!DOCTYPE xmldict [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><xmldict><key>a</key><string>&e;</string>"
           "</xmldict>"
        << false << "{}";
    QTest::newRow("DOCTYPE declaring a parameter entity")
        << "<!DOCTYPE xmldict [<!ENTITY % p \"<!ELEMENT xmldict ANY>\"> %p;]><xmldict><key>a</key><true/></xmldict>"
        << false << "{}";
    QTest::newRow("DOCTYPE with an element declaration only")
        << "<!DOCTYPE xmldict [<!ELEMENT xmldict ANY>]><xmldict><key>a</key><true/></xmldict>" << true << "{a=true}";
    // Depth counts the root and each nested value. The root plus kMaxDepth arrays is one level too
    // many, while the root plus kMaxDepth - 1 arrays loads.
    QTest::newRow("nested too deep") << "<xmldict>" + QString("<array>").repeated(XMLDictionary::kMaxDepth) +
                                            QString("</array>").repeated(XMLDictionary::kMaxDepth) + "</xmldict>"
                                     << false << "{}";
    QTest::newRow("nested at the limit") << "<xmldict><key>a</key>" +
                                                QString("<array>").repeated(XMLDictionary::kMaxDepth - 1) +
                                                QString("</array>").repeated(XMLDictionary::kMaxDepth - 1) +
                                                "</xmldict>"
                                         << true
                                         << "{a=" + QString("[").repeated(XMLDictionary::kMaxDepth - 1) +
                                                QString("]").repeated(XMLDictionary::kMaxDepth - 1) + "}";
}

// The dump check shows that a refused document merged nothing into the dictionary.
void tst_XMLDictionary::loadingRules() {
    QFETCH(QString, document);
    QFETCH(bool, loads);
    QFETCH(QString, dump);
    const PrefDictionaryPtr read = PrefDictionary::create();
    QCOMPARE(XMLDictionary::LoadXML(read, document), loads);
    QCOMPARE(dumpPrefValue(read), dump);
}

// Each document could be partly read before failing: it is broken at the end, has a refused
// version, or is a property list whose first element is an array.
void tst_XMLDictionary::failedLoadLeavesDictionaryAlone_data() {
    QTest::addColumn<QString>("document");
    QTest::newRow("broken") << "<xmldict><key>a</key><integer>9</integer>";
    QTest::newRow("newer") << "<xmldict version=\"1.5\"><key>a</key><integer>9</integer></xmldict>";
    QTest::newRow("plist array") << "<plist><array><integer>9</integer></array></plist>";
}

// The dictionary starts with a=1 and each document carries a=9. Since a is still 1 afterwards, a
// failed load changes nothing.
void tst_XMLDictionary::failedLoadLeavesDictionaryAlone() {
    QFETCH(QString, document);
    const PrefDictionaryPtr read = dictionaryOf("a", qint64(1));
    QVERIFY(!XMLDictionary::LoadXML(read, document));
    QCOMPARE(dumpPrefValue(read), QString("{a=int:1}"));
}

// Loading merges into what is there. Keys missing from the document stay, keys in it overwrite
// values of any kind, and new keys are appended at the end.
void tst_XMLDictionary::loadMergesIntoExistingEntries() {
    const PrefDictionaryPtr window = PrefDictionary::create();
    window->insert("top", qint64(1));
    window->insert("left", qint64(2));
    const PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert("kept", QString("old"));
    prefs->insert("changed", qint64(1));
    prefs->insert("win", window);
    const QString document = "<xmldict version=\"1.0\"><key>changed</key><string>new</string>"
                             "<key>win</key><dict><key>left</key><integer>20</integer>"
                             "<key>width</key><integer>30</integer></dict>"
                             "<key>added</key><true/></xmldict>";
    // win already holds a dictionary, so its dict element updates left, adds width and keeps top
    // in that same dictionary.
    QVERIFY(XMLDictionary::LoadXML(prefs, document));
    QCOMPARE(dumpPrefValue(prefs),
             QString("{kept=str:'old', changed=str:'new', win={top=int:1, left=int:20, width=int:30}, added=true}"));
    // The nested dictionary was filled in place, not replaced.
    QCOMPARE(prefs->value("win").toDictionary(), window);
}

// Each container is written in full only the first time an export meets it. Later meetings,
// including a container inside itself, are written as an empty container of the same kind. Trace:
// first={x=1}, self={}, second={}, list=[{}, []].
void tst_XMLDictionary::containerMetTwiceIsWrittenEmpty() {
    const PrefDictionaryPtr shared = PrefDictionary::create();
    shared->insert("x", qint64(1));
    const PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert("first", shared);
    prefs->insert("self", prefs);
    prefs->insert("second", shared);
    const PrefListPtr list = PrefList::create();
    list->append(shared);
    list->append(list);
    prefs->insert("list", list);

    for (const bool plist : {false, true}) {
        const QString text = XMLDictionary::ExportXMLString(prefs, plist);
        const PrefDictionaryPtr read = PrefDictionary::create();
        QVERIFY(XMLDictionary::LoadXML(read, text));
        QCOMPARE(dumpPrefValue(read), QString("{first={x=int:1}, self={}, second={}, list=[{}, []]}"));
    }
    prefs->clear(); // break the cycle so the dictionary is freed
}

// Non-string keys are written as their text and read back as strings. A nil key is left out
// together with its value.
void tst_XMLDictionary::keysThatAreNotStrings() {
    const PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert(qint64(7), QString("seven"));
    prefs->insert(PrefValue(), QString("no key"));
    prefs->insert(QString("after"), true);
    const QString text = XMLDictionary::ExportXMLString(prefs, false);
    // Entries directly under the xmldict root have one tab of indent.
    QVERIFY(text.contains("\t<key>7</key>"));
    // Only "7" and "after" are written, so the nil-keyed entry is gone.
    QCOMPARE(text.count("<key>"), 2);
    const PrefDictionaryPtr read = PrefDictionary::create();
    QVERIFY(XMLDictionary::LoadXML(read, text));
    QCOMPARE(dumpPrefValue(read), QString("{7=str:'seven', after=true}"));
    // The integer key comes back as the string "7", not the integer 7.
    QCOMPARE(read->keyAt(0).type(), PrefValue::Type::String);
}

// Base64 is written in lines of at most 45 characters, each at the element's indent, with the tags
// on lines of their own.
void tst_XMLDictionary::bytesInLinesOf45() {
    const QByteArray bytes(100, 'x'); // 136 base64 characters: 45 + 45 + 45 + 1
    const QString text = XMLDictionary::ExportXMLString(dictionaryOf("d", bytes), false);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    const QString expected = lines({"\t<data>", "\t" + base64.mid(0, 45), "\t" + base64.mid(45, 45),
                                    "\t" + base64.mid(90, 45), "\t" + base64.mid(135), "\t</data>"});
    QVERIFY2(text.contains(expected), qPrintable(text));

    // A file is written as the base64 of its path text, in the same layout as bytes.
    const PrefDictionaryPtr file = dictionaryOf("f", QFileInfo("/a/b.txt"));
    const QString fileText = XMLDictionary::ExportXMLString(file, false);
    QVERIFY2(fileText.contains(
                 lines({"\t<file>", "\t" + QString::fromLatin1(QByteArray("/a/b.txt").toBase64()), "\t</file>"})),
             qPrintable(fileText));
}

// SaveXML writes exactly the text that ExportXMLString produces, encoded as UTF-8, non-ASCII
// included.
void tst_XMLDictionary::saveAndLoadFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QFileInfo file(dir.filePath("saved.pref"));
    const PrefDictionaryPtr prefs = dictionaryOf("pumBaud", qint64(5));
    prefs->insert("name", QString::fromUtf8("/dev/ttyÜSB0"));
    QVERIFY(XMLDictionary::SaveXML(prefs, file, false));
    QFile raw(file.absoluteFilePath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(raw.readAll()), XMLDictionary::ExportXMLString(prefs, false));

    // Saving again replaces the whole file.
    QVERIFY(XMLDictionary::SaveXML(dictionaryOf("other", true), file, true));
    const PrefDictionaryPtr read = PrefDictionary::create();
    QVERIFY(XMLDictionary::LoadXML(read, file));
    QCOMPARE(dumpPrefValue(read), QString("{other=true}"));

    // Loading fails both for a path that does not exist and for a folder.
    QVERIFY(!XMLDictionary::LoadXML(read, QFileInfo(dir.filePath("missing.pref"))));
    QVERIFY(!XMLDictionary::LoadXML(read, QFileInfo(dir.path())));
}

// Two targets that no write can succeed on: a path under a plain file, and a path that is itself a
// folder. The targets must stay as they were, and no other file may appear beside them.
void tst_XMLDictionary::saveFailsWithoutTouchingTheTarget() {
    // Running as root gets past permissions, not past these.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const PrefDictionaryPtr prefs = dictionaryOf("a", qint64(1));
    // "plain" is a file, so nothing can be created under it, and its size must stay 0.
    QVERIFY(!XMLDictionary::SaveXML(prefs, QFileInfo(dir.filePath("plain/under.pref")), false));
    QCOMPARE(QFileInfo(dir.filePath("plain")).size(), 0);

    QVERIFY(QDir(dir.path()).mkdir("folder.pref"));
    QVERIFY(!XMLDictionary::SaveXML(prefs, QFileInfo(dir.filePath("folder.pref")), false));
    QVERIFY(QFileInfo(dir.filePath("folder.pref")).isDir());
    // Only the two entries made by the test remain, so a failed save leaves no temporary file
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"folder.pref", "plain"}));
}

// A save whose write fails partway must leave the previous file unchanged byte for byte, with no
// other file left in the folder, hidden ones included.
void tst_XMLDictionary::saveThatFailsMidwayKeepsTheOldFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QFileInfo file(dir.filePath("kept.pref"));
    QVERIFY(XMLDictionary::SaveXML(dictionaryOf("a", qint64(1)), file, false));
    QFile old(file.absoluteFilePath());
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();

    // 8192 bytes of data make a document well over the 1024-byte limit set below, so the write
    // fails partway through.
    const PrefDictionaryPtr big = dictionaryOf("a", QByteArray(8192, 'z'));
    bool written = true;
    {
        // The limit ends with this block, before the old file is read again.
        FileSizeLimit limit(1024);
        QVERIFY(limit.isSet());
        written = XMLDictionary::SaveXML(big, file, false);
    }

    QVERIFY(!written);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    // QDir::Hidden also lists files whose names start with a dot, such as a temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.pref"}));
#else
    // Without Q_OS_UNIX no file-size limit is set up, so the test is skipped.
    QSKIP("needs a file-size limit");
#endif
}

// Writes a property list holding each kind, parses it with Python's plistlib, and compares a
// printed form. Nil and colour must come back as false.
void tst_XMLDictionary::propertyListReadByPlistlib() {
    QVERIFY2(!python3().isEmpty(), "python3 is needed as the other property-list reader");
    QLocale::setDefault(QLocale("de_DE")); // the point must stay in this form
    const PrefDictionaryPtr inner = PrefDictionary::create();
    inner->insert("n", qint64(-3));
    const PrefListPtr list = PrefList::create();
    list->append(QString(" two "));
    list->append(0.5);
    list->append(inner);
    const PrefDictionaryPtr prefs = PrefDictionary::create();
    // 2^40 = 1099511627776, beyond 32 bits.
    prefs->insert("int", qint64(1) << 40);
    prefs->insert("real", -1234.5);
    prefs->insert("string", QString::fromUtf8("a\r\n<&> \xC3\xA4\xF0\x9F\x8E\xB1  "));
    prefs->insert("yes", true);
    prefs->insert("no", false);
    prefs->insert("date", QDateTime(QDate(2026, 12, 13), QTime(13, 21, 55), Qt::UTC));
    prefs->insert("data", QByteArray("\x00\x01\xFF binary", 10));
    prefs->insert("list", list);
    prefs->insert("nil", PrefValue());
    prefs->insert("colour", PrefColour{0xFFFF0000u});
    // Left out, key and all: no such element would be read by plistlib.
    prefs->insert("never", QDateTime());
    // Year -1 precedes year 1, and the year 10000 date in the list follows year 9999. Both are
    // left out.
    prefs->insert("ancient", QDateTime(QDate(-1, 12, 31), QTime(12, 0), Qt::UTC));
    // A nil key cannot be written, so this entry is left out.
    prefs->insert(PrefValue(), QString("no key"));
    list->append(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC));
    // Carried, to the second.
    prefs->insert("stamp", QDateTime(QDate(2026, 12, 13), QTime(13, 21, 55, 789), Qt::UTC));
    prefs->insert("first", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("out.plist");
    // The third argument, true, selects the property-list form.
    QVERIFY(XMLDictionary::SaveXML(prefs, QFileInfo(path), true));
    // The script prints each value in a tagged form close to dumpPrefValue. Dates print through
    // isoformat with no zone shown.
    const QString code = QStringLiteral(R"PY(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
def show(v):
    if isinstance(v, bool): return 'true' if v else 'false'
    if isinstance(v, int): return 'int:%d' % v
    if isinstance(v, float): return 'real:%r' % v
    if isinstance(v, str): return 'str:%r' % v
    if isinstance(v, bytes): return 'data:' + v.hex()
    if isinstance(v, list): return '[' + ', '.join(show(x) for x in v) + ']'
    if isinstance(v, dict): return '{' + ', '.join(k + '=' + show(x) for k, x in v.items()) + '}'
    return type(v).__name__ + ':' + v.isoformat()
print(show(d))
)PY");
    const QByteArray out = runPython(code, {path});
    // Keys print in the written order because Python dictionaries keep insertion order. The 789 ms
    // stamp shows as whole seconds, and the excluded entries are absent.
    QCOMPARE(out.trimmed(), QByteArray("{int=int:1099511627776, real=real:-1234.5, "
                                       "string=str:'a\\r\\n<&> \xC3\xA4\xF0\x9F\x8E\xB1  ', yes=true, no=false, "
                                       "date=datetime:2026-12-13T13:21:55, data=data:0001ff2062696e617279, "
                                       "list=[str:' two ', real:0.5, {n=int:-3}], nil=false, colour=false, "
                                       "stamp=datetime:2026-12-13T13:21:55, first=datetime:0001-01-01T00:00:00}"));
}

// Whatever the program writes as a property list, another reader takes: each
// document of the fuzz corpus as loaded, and dictionaries at the edges.
void tst_XMLDictionary::propertyListsOfAwkwardDocumentsReadByPlistlib() {
    QVERIFY2(!python3().isEmpty(), "python3 is needed as the other property-list reader");
    QList<PrefDictionaryPtr> documents;
    // Each corpus file that loads becomes a document to write back. Files that are refused are
    // skipped.
    const QDir corpus(QStringLiteral(MARQUELLE_FUZZ_CORPUS));
    const QFileInfoList corpusFiles = corpus.entryInfoList(QDir::Files);
    // At least six files must be present, so an empty or wrong folder fails rather than passing
    // with nothing checked.
    QVERIFY(corpusFiles.size() >= 6);
    for (const QFileInfo &file : corpusFiles) {
        const PrefDictionaryPtr loaded = PrefDictionary::create();
        if (XMLDictionary::LoadXML(loaded, file))
            documents << loaded;
    }
    // Wraps the integer in kMaxDepth - 2 lists, the deepest value a dictionary can hold and still
    // load (see deepestDocumentsWriteBackInBothForms).
    PrefValue deepest = qint64(1);
    for (int i = 0; i < XMLDictionary::kMaxDepth - 2; ++i) {
        const PrefListPtr list = PrefList::create();
        list->append(deepest);
        deepest = PrefValue(list);
    }
    documents << dictionaryOf("deepest", deepest);
    // A dictionary holding awkward cases together: a reference to itself, a nil key, an integer
    // key, NaN and infinity, a tiny real, characters XML forbids, kinds the form cannot carry, and
    // dates at and past the bounds.
    const PrefDictionaryPtr edges = PrefDictionary::create();
    edges->insert("self", edges);
    edges->insert(PrefValue(), qint64(1));
    edges->insert(qint64(5), QString("integer key"));
    edges->insert("nan", qQNaN());
    edges->insert("inf", qInf());
    edges->insert("tiny", -1e-300);
    edges->insert("controls", QStringLiteral("\x01\x1F\r\t\uFFFE"));
    edges->insert("object", PrefValue::fromObject(std::make_shared<int>(1)));
    edges->insert("file", QFileInfo("/a/b"));
    edges->insert("dates", PrefValue(PrefList::create()));
    // A null date, a year-1 local time that falls before year 1 in UTC, and the last millisecond
    // of year 9999.
    for (const QDateTime &date : {QDateTime(), QDateTime(QDate(1, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600),
                                  QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)})
        edges->value("dates").toList()->append(date);
    documents << edges;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (const PrefDictionaryPtr &document : documents) {
        // Files are named by their index, so a failing path printed by the script points back to a
        // document's position.
        paths << dir.filePath(QString::number(paths.size()) + ".plist");
        QVERIFY(XMLDictionary::SaveXML(document, QFileInfo(paths.last()), true));
    }
    edges->clear(); // break the cycle so the dictionary is freed
    // The script prints each path plistlib fails on, then the count, so the output matches only
    // when every file parsed.
    const QString code = QStringLiteral(R"PY(
import plistlib, sys
for path in sys.argv[1:]:
    try:
        with open(path, 'rb') as f:
            plistlib.load(f)
    except Exception as e:
        print(path, e)
print('read', len(sys.argv) - 1)
)PY");
    QCOMPARE(runPython(code, paths).trimmed(), "read " + QByteArray::number(paths.size()));
}

// Rows give the raw bytes of a file and whether loading them succeeds.
void tst_XMLDictionary::fileSizeLimit_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    const QByteArray good = "<xmldict version=\"1.0\"><key>a</key><true/></xmldict>";
    const qsizetype limit = XMLDictionary::kMaxFileBytes;
    // Line ends pad the document to exactly kMaxFileBytes, which loads. One more byte is refused.
    QTest::newRow("at the limit") << good + QByteArray(limit - good.size(), '\n') << true;
    QTest::newRow("one byte over") << good + QByteArray(limit + 1 - good.size(), '\n') << false;
    // Attributes are added until the text is past the limit, so the document is a single element
    // and fails on size alone.
    QByteArray attributes = "<xmldict version=\"1.0\" ";
    for (int i = 0; attributes.size() <= limit; ++i)
        attributes += "a" + QByteArray::number(i) + "=\"\" ";
    QTest::newRow("one element with thousands of attributes") << attributes + "/>" << false;
}

// The bound holds on the path a file takes, bytes and all; it is checked
// before any parsing, whatever the bytes hold.
void tst_XMLDictionary::fileSizeLimit() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("big.pref");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const QString loaded = loads ? QStringLiteral("{a=true}") : QStringLiteral("{}");
    const PrefDictionaryPtr fromFile = PrefDictionary::create();
    // The file path and LoadXMLBytes must apply the same bound with the same result.
    QCOMPARE(XMLDictionary::LoadXML(fromFile, QFileInfo(path)), loads);
    QCOMPARE(dumpPrefValue(fromFile), loaded);
    const PrefDictionaryPtr fromBytes = PrefDictionary::create();
    QCOMPARE(XMLDictionary::LoadXMLBytes(fromBytes, bytes), loads);
    QCOMPARE(dumpPrefValue(fromBytes), loaded);
}

// Rows put arrays around an integer under one key, at the deepest loadable nesting and one deeper,
// in both forms.
void tst_XMLDictionary::deepestDocumentsWriteBackInBothForms_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("loads");
    // Arrays around an integer, under one key.
    const auto nested = [](int arrays) {
        return QString("<key>k</key>") + QString("<array>").repeated(arrays) + "<integer>1</integer>" +
               QString("</array>").repeated(arrays);
    };
    // The root dictionary, kMaxDepth - 2 arrays and the integer make kMaxDepth levels. The plist
    // element adds no level of its own, so the same count loads in both forms.
    const int deepest = XMLDictionary::kMaxDepth - 2;
    QTest::newRow("xmldict at the limit") << "<xmldict version=\"1.0\">" + nested(deepest) + "</xmldict>" << true;
    QTest::newRow("xmldict one deeper") << "<xmldict version=\"1.0\">" + nested(deepest + 1) + "</xmldict>" << false;
    QTest::newRow("plist at the limit") << "<plist version=\"1.0\"><dict>" + nested(deepest) + "</dict></plist>"
                                        << true;
    QTest::newRow("plist one deeper") << "<plist version=\"1.0\"><dict>" + nested(deepest + 1) + "</dict></plist>"
                                      << false;
}

// Whatever loads, each form writes and reads back: the depth limit counts the
// same nesting of values in both.
void tst_XMLDictionary::deepestDocumentsWriteBackInBothForms() {
    QFETCH(QString, document);
    QFETCH(bool, loads);
    const PrefDictionaryPtr read = PrefDictionary::create();
    QCOMPARE(XMLDictionary::LoadXML(read, document), loads);
    // A refused document has nothing to write back.
    if (!loads)
        return;
    // The deepest loadable dictionary, written in either form, must load again and dump the same
    // as what was read.
    for (const bool plist : {false, true}) {
        const PrefDictionaryPtr again = PrefDictionary::create();
        QVERIFY2(XMLDictionary::LoadXML(again, XMLDictionary::ExportXMLString(read, plist)),
                 plist ? "plist form" : "xmldict form");
        QCOMPARE(dumpPrefValue(again), dumpPrefValue(read));
    }
}

// Rows are dates that neither form carries: a null date, an invalid one, or one outside years 1 to
// 9999 in UTC.
void tst_XMLDictionary::datesAFormCannotCarryAreLeftOut_data() {
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("null") << QDateTime();
    // February 30 makes the date invalid.
    QTest::newRow("invalid") << QDateTime(QDate(2026, 2, 30), QTime(0, 0), Qt::UTC);
    QTest::newRow("before the year 1") << QDateTime(QDate(-1, 12, 31), QTime(23, 0), Qt::UTC);
    // 00:30 at +01:00 is 23:30 of the previous day in UTC, which falls before year 1.
    QTest::newRow("the year 1 locally, before it in UTC")
        << QDateTime(QDate(1, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600);
    QTest::newRow("after the year 9999") << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
}

// The date is stored both as a dictionary entry and inside a list. The entry loses its key too,
// and the list keeps its other element.
void tst_XMLDictionary::datesAFormCannotCarryAreLeftOut() {
    QFETCH(QDateTime, date);
    const PrefListPtr list = PrefList::create();
    list->append(date);
    list->append(qint64(3));
    const PrefDictionaryPtr prefs = PrefDictionary::create();
    prefs->insert("before", qint64(1));
    prefs->insert("gone", date);
    prefs->insert("list", list);
    prefs->insert("after", qint64(2));
    for (const bool plist : {false, true}) {
        const QString text = XMLDictionary::ExportXMLString(prefs, plist);
        // Neither the key "gone" nor any date element appears in the text.
        QVERIFY2(!text.contains("gone") && !text.contains("<date"), qPrintable(text));
        const PrefDictionaryPtr read = PrefDictionary::create();
        QVERIFY(XMLDictionary::LoadXML(read, text));
        QCOMPARE(dumpPrefValue(read), QString("{before=int:1, list=[int:3], after=int:2}"));
    }
}

// Reads a property list written by plistlib with its keys unsorted. Under a comma locale, reals
// must still be read with a point.
void tst_XMLDictionary::propertyListWrittenByPlistlib() {
    QVERIFY2(!python3().isEmpty(), "python3 is needed as the other property-list writer");
    QLocale::setDefault(QLocale("de_DE"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("in.plist");
    const QString code = QStringLiteral(R"PY(
import plistlib, sys, datetime
d = {
    'int': -42, 'big': 2**40, 'real': 2.5, 'small': 1e-05, 'string': '  spaced <&>\n', 'yes': True, 'no': False,
    'date': datetime.datetime(2026, 12, 13, 13, 21, 55),
    'data': bytes(range(60)), 'empty': {}, 'list': ['a', 1, [True]], 'nested': {'k': 'v'},
}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(d, f, sort_keys=False)
)PY");
    // The script prints nothing on success, so empty output means the file was written.
    QCOMPARE(runPython(code, {path}), QByteArray());
    const PrefDictionaryPtr read = PrefDictionary::create();
    QVERIFY(XMLDictionary::LoadXML(read, QFileInfo(path)));
    QByteArray data;
    for (int i = 0; i < 60; ++i)
        data.append(char(i));
    // 1e-05 dumps with 17 digits as 1.0000000000000001e-05, the nearest double. The plistlib
    // datetime reads back as UTC.
    QCOMPARE(dumpPrefValue(read),
             QString("{int=int:-42, big=int:1099511627776, real=real:2.5, small=real:1.0000000000000001e-05, "
                     "string=str:'  spaced <&>\n', yes=true, no=false, "
                     "date=date:2026-12-13T13:21:55.000Z, data=data:") +
                 QString::fromLatin1(data.toHex()) + ", empty={}, list=[str:'a', int:1, [true]], nested={k=str:'v'}}");
}

// Expands to a main that runs these tests without a GUI application.
QTEST_GUILESS_MAIN(tst_XMLDictionary)
#include "tst_XMLDictionary.moc"
