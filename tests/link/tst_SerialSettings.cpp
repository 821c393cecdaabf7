// SPDX-License-Identifier: MIT
#include "link/SerialSettings.h"

#include <QTest>

// Qt Test runs each slot once per row added by the `_data` slot of the same name, and fetches the
// row's columns with QFETCH.
class tst_SerialSettings : public QObject
{
    Q_OBJECT
private slots:
    void rateCodesAreRowsOfTheRateList_data();
    void rateCodesAreRowsOfTheRateList();
    void textsGiveParityAndStopBits_data();
    void textsGiveParityAndStopBits();
    void defaultsAreAFirstRunsSettings();
};

// A rate code is an index into the list of rate texts. Code 8 gives 9600, which is the default.
// Codes below 0 or past the last index, 15, give 0.
void tst_SerialSettings::rateCodesAreRowsOfTheRateList_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qint32>("rate");
    QTest::newRow("first row") << 0 << 300;
    QTest::newRow("default row") << 8 << 9600;
    QTest::newRow("odd rate") << 7 << 7200;
    QTest::newRow("last row") << 15 << 230400;
    QTest::newRow("below the list") << -1 << 0;
    QTest::newRow("beyond the list") << 16 << 0;
}

void tst_SerialSettings::rateCodesAreRowsOfTheRateList()
{
    QFETCH(int, code);
    QFETCH(qint32, rate);
    // The list length is checked first, so the rows for -1 and 16 fall just outside the list on
    // both sides.
    QCOMPARE(SerialSettings::rateTexts().size(), 16);
    QCOMPARE(SerialSettings::rateOfCode(code), rate);
    // The lookup runs only for a nonzero rate, because at() with code -1 or 16 would be out of
    // range.
    if (rate != 0)
        QCOMPARE(SerialSettings::rateTexts().at(code), QString::number(rate));
}

void tst_SerialSettings::textsGiveParityAndStopBits_data()
{
    QTest::addColumn<QString>("parityText");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QString>("stopBitsText");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");
    QTest::newRow("even, one") << "Even" << QSerialPort::EvenParity << "1" << QSerialPort::OneStop;
    QTest::newRow("mark, one and a half") << "Mark" << QSerialPort::MarkParity << "1.5" << QSerialPort::OneAndHalfStop;
    QTest::newRow("none, two") << "None" << QSerialPort::NoParity << "2" << QSerialPort::TwoStop;
    QTest::newRow("odd") << "Odd" << QSerialPort::OddParity << "1" << QSerialPort::OneStop;
    QTest::newRow("space") << "Space" << QSerialPort::SpaceParity << "1" << QSerialPort::OneStop;
    // Texts that are not recognised fall back to NoParity and OneStop. They are not rejected.
    QTest::newRow("unknown texts") << "Parity" << QSerialPort::NoParity << "3" << QSerialPort::OneStop;
    // Matching is exact. Lower-case "even" and a comma in "1,5" both miss and take the fallbacks.
    QTest::newRow("case matters") << "even" << QSerialPort::NoParity << "1,5" << QSerialPort::OneStop;
    QTest::newRow("empty") << "" << QSerialPort::NoParity << "" << QSerialPort::OneStop;
}

void tst_SerialSettings::textsGiveParityAndStopBits()
{
    QFETCH(QString, parityText);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QString, stopBitsText);
    QFETCH(QSerialPort::StopBits, stopBits);
    // Rate code 3 is passed in every row, so the rate must not depend on the parity or stop-bit
    // texts.
    const SerialSettings settings = SerialSettings::fromTexts(3, parityText, stopBitsText);
    QCOMPARE(settings.parity, parity);
    QCOMPARE(settings.stopBits, stopBits);
    QCOMPARE(settings.baudRate(), 1800);
}

void tst_SerialSettings::defaultsAreAFirstRunsSettings()
{
    // A default-constructed value must equal the first entry of the parity and stop-bit lists. Its
    // rate, 9600, is the one at code 8.
    const SerialSettings settings;
    QCOMPARE(settings.baudRate(), 9600);
    QCOMPARE(SerialSettings::parityTexts().at(0), QStringLiteral("Even"));
    QCOMPARE(settings.parity, SerialSettings::getParity(SerialSettings::parityTexts().at(0)));
    QCOMPARE(settings.stopBits, SerialSettings::getStopBits(SerialSettings::stopBitsTexts().at(0)));
}

QTEST_GUILESS_MAIN(tst_SerialSettings)
#include "tst_SerialSettings.moc"
