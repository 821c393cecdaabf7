// SPDX-License-Identifier: MIT
#include "prefs/PrefDictionary.h"
#include "prefs/PrefList.h"

#include <QTest>

// Qt Test runs each private slot below as a separate test function.
class tst_PrefDictionary : public QObject {
    Q_OBJECT
private slots:
    void keepsEntryOrder();
    void keysAreEqualValues();
    void containersHaveIdentity();
    void kindNumbers();
};

// Trace: b, a and c are inserted; b gets a new value in place; a is removed; a is added again. The
// final order is b, c, a.
void tst_PrefDictionary::keepsEntryOrder() {
    PrefDictionary d;
    d.insert("b", qint64(1));
    d.insert("a", qint64(2));
    d.insert("c", qint64(3));
    d.insert("b", QString("replaced")); // keeps its place
    // remove returns true only when the key existed, so the second call shows that the entry is
    // really gone.
    QVERIFY(d.remove("a"));
    QVERIFY(!d.remove("a"));
    d.insert("a", true); // comes back at the end
    QCOMPARE(d.count(), 3);
    QCOMPARE(d.keyAt(0).toString(), QString("b"));
    QCOMPARE(d.valueAt(0).toString(), QString("replaced"));
    QCOMPARE(d.keyAt(1).toString(), QString("c"));
    QCOMPARE(d.valueAt(1).toInt64(), 3);
    QCOMPARE(d.keyAt(2).toString(), QString("a"));
    // The removal moved c from index 2 to index 1, and lookup by key must still find it there.
    QCOMPARE(d.value("c").toInt64(), 3); // the index follows the removal
    QVERIFY(d.value("missing").isNil());
}

// Keys compare as values. The two integer widths of 1 make a single key, but the string "1" and
// the real 1.0 are keys of their own. That gives five entries: 1, "1", 1.0, "Key" and "key".
void tst_PrefDictionary::keysAreEqualValues() {
    PrefDictionary d;
    d.insert(qint32(1), QString("int32"));
    d.insert(qint64(1), QString("int64")); // the same key: the widths do not count
    d.insert(QString("1"), QString("string"));
    d.insert(1.0, QString("real"));
    d.insert(QString("Key"), QString("upper"));
    d.insert(QString("key"), QString("lower")); // keys are case-sensitive
    QCOMPARE(d.count(), 5);
    // Looking up with the 32-bit 1 finds the value last stored under the 64-bit 1, which replaced
    // "int32".
    QCOMPARE(d.value(qint32(1)).toString(), QString("int64"));
    QCOMPARE(d.value(QString("1")).toString(), QString("string"));
    QCOMPARE(d.value(1.0).toString(), QString("real"));
    QCOMPARE(d.value(QString("Key")).toString(), QString("upper"));

    // Byte keys are compared byte for byte, also where they are not UTF-8.
    d.insert(QByteArray("\xff"), QString("ff"));
    QVERIFY(!d.hasKey(QByteArray("\xfe")));
    d.insert(QByteArray("\xfe"), QString("fe"));
    QCOMPARE(d.value(QByteArray("\xff")).toString(), QString("ff"));

    // A colour is the same key however it was specified.
    d.insert(PrefColour{0xFFFF0000u}, QString("red"));
    QVERIFY(PrefValue(PrefColour{0xFFFF0000u}) == PrefValue(PrefColour{0xFFFF0000u}));
    QVERIFY(PrefValue(PrefColour{0xFFFF0000u}) != PrefValue(PrefColour{0xFFFE0000u}));
    QCOMPARE(d.value(PrefColour{0xFFFF0000u}).toString(), QString("red"));
    // Eight entries: the five above, the two byte keys and one colour.
    QCOMPARE(d.count(), 8);
}

// Dictionaries and lists are held by shared pointer. A change made through shared shows through
// both entries, and equality goes by identity, so two fresh empty dictionaries are unequal.
void tst_PrefDictionary::containersHaveIdentity() {
    const PrefDictionaryPtr shared = PrefDictionary::create();
    const PrefDictionaryPtr d = PrefDictionary::create();
    d->insert("one", shared);
    d->insert("two", shared);
    shared->insert("x", qint64(5));
    QCOMPARE(d->value("two").toDictionary()->value("x").toInt64(), 5);
    QVERIFY(d->value("one") == d->value("two"));
    QVERIFY(PrefValue(PrefDictionary::create()) != PrefValue(PrefDictionary::create()));

    // A container is a key by identity too.
    const PrefListPtr list = PrefList::create();
    d->insert(list, QString("by list"));
    QCOMPARE(d->value(list).toString(), QString("by list"));
    // A fresh empty list is a different object from the stored one, so it finds nothing even
    // though the contents match.
    QVERIFY(d->value(PrefList::create()).isNil());
}

// Pins the number each kind reports. Dictionaries, lists, bytes, files and other objects all
// report the same number, so this number alone cannot tell them apart.
void tst_PrefDictionary::kindNumbers() {
    QCOMPARE(PrefValue().kindNumber(), 0);
    QCOMPARE(PrefValue(qint32(1)).kindNumber(), 2);
    QCOMPARE(PrefValue(qint64(1)).kindNumber(), 3);
    QCOMPARE(PrefValue(1.0f).kindNumber(), 4);
    QCOMPARE(PrefValue(1.0).kindNumber(), 5);
    QCOMPARE(PrefValue(QDateTime::currentDateTimeUtc()).kindNumber(), 7);
    QCOMPARE(PrefValue("text").kindNumber(), 8);
    QCOMPARE(PrefValue(PrefDictionary::create()).kindNumber(), 9);
    QCOMPARE(PrefValue(PrefList::create()).kindNumber(), 9);
    QCOMPARE(PrefValue(QByteArray("x")).kindNumber(), 9);
    QCOMPARE(PrefValue(QFileInfo("/x")).kindNumber(), 9);
    QCOMPARE(PrefValue::fromObject(std::make_shared<int>(0)).kindNumber(), 9);
    QCOMPARE(PrefValue(true).kindNumber(), 11);
    QCOMPARE(PrefValue(PrefColour{0xFFFF0000u}).kindNumber(), 16);
}

// Expands to a main that runs these tests without a GUI application.
QTEST_GUILESS_MAIN(tst_PrefDictionary)
#include "tst_PrefDictionary.moc"
