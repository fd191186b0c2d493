// The lenient JSON text reader: the table of what it accepts and how it types what it reads.
#include "web/JsonTextReader.h"

#include <QtTest>

// Registers QVariant::Type with the meta-type system so the type can be held in a QVariant; the
// data columns below carry metatype ids as plain int instead.
Q_DECLARE_METATYPE(QVariant::Type)

class tst_JsonTextReader : public QObject
{
    Q_OBJECT
private slots:
    void readsValues_data();
    void readsValues();
    void tokens_data();
    void tokens();
    void nullText();
    void containers();
    void repeatedKeyKeepsLast();
    void failureEmptiesEveryEnclosingContainer();
    void depthLimit_data();
    void depthLimit();
    void numberIndex();
};

// Each row gives the text, the ok flag readJsonText must set, and the value and metatype id it
// must return. Integers are expected in the narrowest type that holds them: non-negative ones as
// UInt up to 4294967295, then ULongLong up to 18446744073709551615, then as the original text;
// negative ones as Int down to -2147483648, then LongLong, then text.
void tst_JsonTextReader::readsValues_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type"); // QMetaType id; UnknownType for an invalid value

    // Rows that read no value use this id; readsValues then checks only ok and the type, never the
    // value.
    const int invalid = QMetaType::UnknownType;
    // Numbers of every width.
    QTest::newRow("zero") << "0" << true << QVariant(0u) << int(QMetaType::UInt);
    // This row and the next put the UInt-to-ULongLong switch exactly between 4294967295 and
    // 4294967296.
    QTest::newRow("uint max") << "4294967295" << true << QVariant(4294967295u) << int(QMetaType::UInt);
    QTest::newRow("past uint") << "4294967296" << true << QVariant(Q_UINT64_C(4294967296))
                               << int(QMetaType::ULongLong);
    QTest::newRow("ulonglong max") << "18446744073709551615" << true
                                   << QVariant(Q_UINT64_C(18446744073709551615)) << int(QMetaType::ULongLong);
    // One past the ULongLong maximum still succeeds, but the digits come back unchanged as a
    // QString.
    QTest::newRow("past ulonglong") << "18446744073709551616" << true << QVariant("18446744073709551616")
                                    << int(QMetaType::QString);
    QTest::newRow("-5") << "-5" << true << QVariant(-5) << int(QMetaType::Int);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating
    // it would give a wider type than Int.
    QTest::newRow("int min") << "-2147483648" << true << QVariant(-2147483647 - 1) << int(QMetaType::Int);
    QTest::newRow("past int") << "-2147483649" << true << QVariant(Q_INT64_C(-2147483649))
                              << int(QMetaType::LongLong);
    QTest::newRow("past longlong") << "-9223372036854775809" << true << QVariant("-9223372036854775809")
                                   << int(QMetaType::QString);
    // A minus sign with no digits after it still succeeds and is kept as the text "-".
    QTest::newRow("lone minus") << "-" << true << QVariant("-") << int(QMetaType::QString);
    QTest::newRow("1.5e3") << "1.5e3" << true << QVariant(1500.0) << int(QMetaType::Double);
    QTest::newRow("-0.25") << "-0.25" << true << QVariant(-0.25) << int(QMetaType::Double);
    // With a point, 1.5e3 becomes the double 1500; without one, "1e5" stays text.
    QTest::newRow("1e5 is text") << "1e5" << true << QVariant("1e5") << int(QMetaType::QString);
    // A malformed decimal still succeeds, and the expected value is the double 0.0.
    QTest::newRow("bad double is 0") << "1.2.3" << true << QVariant(0.0) << int(QMetaType::Double);
    // Reading stops at the first letter: "12abc" gives 12u, and the rest of the text is ignored.
    QTest::newRow("number ends at a letter") << "12abc" << true << QVariant(12u) << int(QMetaType::UInt);
    // Neither '+' nor '.' may start a number, so these two rows fail with no value.
    QTest::newRow("leading plus") << "+1" << false << QVariant() << invalid;
    QTest::newRow("leading point") << ".5" << false << QVariant() << invalid;
    // Strings.
    QTest::newRow("string") << "\"abc\"" << true << QVariant("abc") << int(QMetaType::QString);
    QTest::newRow("blanks before") << " \t\r\n\"x\"" << true << QVariant("x") << int(QMetaType::QString);
    QTest::newRow("escapes") << R"("\"\\\/\b\f\n\r\t")" << true << QVariant(QString("\"\\/\b\f\n\r\t"))
                             << int(QMetaType::QString);
    QTest::newRow("u0041") << R"("\u0041")" << true << QVariant("A") << int(QMetaType::QString);
    QTest::newRow("u not hex gives 0")
        << R"("\uzzzz")" << true << QVariant(QString(QChar(0))) << int(QMetaType::QString);
    QTest::newRow("u code unit") << R"("\u4e2d")" << true << QVariant(QStringLiteral("中"))
                                 << int(QMetaType::QString);
    // An unknown escape is dropped along with its letter, so "a\qb" reads as "ab".
    QTest::newRow("unknown escape dropped")
        << R"("a\qb")" << true << QVariant("ab") << int(QMetaType::QString);
    QTest::newRow("lone backslash") << "\"abc\\" << false << QVariant() << invalid;
    QTest::newRow("short u") << R"("\u04)" << false << QVariant() << invalid;
    QTest::newRow("unterminated") << "\"abc" << false << QVariant() << invalid;
    QTest::newRow("non-Latin text kept")
        << QStringLiteral("\"微信\"") << true << QVariant(QStringLiteral("微信")) << int(QMetaType::QString);
    // Keywords.
    QTest::newRow("true") << "true" << true << QVariant(true) << int(QMetaType::Bool);
    QTest::newRow("false") << "false" << true << QVariant(false) << int(QMetaType::Bool);
    // null succeeds but gives an invalid QVariant, so its type is UnknownType like a failed read.
    QTest::newRow("null") << "null" << true << QVariant() << invalid;
    QTest::newRow("True") << "True" << false << QVariant() << invalid;
    QTest::newRow("NULL") << "NULL" << false << QVariant() << invalid;
    // A keyword cut short by the end of the text fails, while "truex" succeeds as true and its
    // extra letter is ignored.
    QTest::newRow("tru at end") << "tru" << false << QVariant() << invalid;
    QTest::newRow("fals at end") << "fals" << false << QVariant() << invalid;
    QTest::newRow("truex") << "truex" << true << QVariant(true) << int(QMetaType::Bool);
    // Other tokens cannot start a value.
    QTest::newRow("empty") << "" << false << QVariant() << invalid;
    QTest::newRow("blanks only") << "  \n" << false << QVariant() << invalid;
    QTest::newRow("close brace") << "}" << false << QVariant() << invalid;
    QTest::newRow("colon") << ":" << false << QVariant() << invalid;
    QTest::newRow("comma") << "," << false << QVariant() << invalid;
    // \v is not skipped as a blank, so the 1 after it is never reached.
    QTest::newRow("vertical tab is no blank") << "\v1" << false << QVariant() << invalid;
    QTest::newRow("full-width digit") << QStringLiteral("１") << false << QVariant() << invalid;
    // Trailing text.
    QTest::newRow("second object ignored")
        << "{}{\"a\":1}" << true << QVariant(QVariantMap()) << int(QMetaType::QVariantMap);
    QTest::newRow("garbage after value") << "true ]]]" << true << QVariant(true) << int(QMetaType::Bool);
    QTest::newRow("text after string") << "\"a\"bc" << true << QVariant("a") << int(QMetaType::QString);
}

void tst_JsonTextReader::readsValues()
{
    QFETCH(QString, json);
    QFETCH(bool, success);
    QFETCH(QVariant, value);
    QFETCH(int, type);

    // ok starts as the opposite of the expected result, so the test passes only if readJsonText
    // sets it either way.
    bool ok = !success;
    const QVariant read = readJsonText(json, ok);
    QCOMPARE(ok, success);
    QCOMPARE(read.userType(), type);
    // Invalid QVariants are not compared, because a null value and a failed read would both match
    // QVariant().
    if (type != QMetaType::UnknownType) {
        QCOMPARE(read, value);
    }
}

// Each row gives the start index, the token expected there and the index after the call. Blanks
// are skipped first. Punctuation, the quote, the minus and the first digit move the index one past
// that character; a keyword moves it past the whole word, e.g. "xfalse" from 1 ends at 6. Any
// other character leaves the index on it.
void tst_JsonTextReader::tokens_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("token");
    QTest::addColumn<int>("indexAfter");

    // With only blanks, the index ends at the text's length (3) and no token is found.
    QTest::newRow("end") << "   " << 0 << JsonToken::NoToken << 3;
    QTest::newRow("object open") << " {" << 0 << JsonToken::ObjectOpen << 2;
    QTest::newRow("object close") << "}" << 0 << JsonToken::ObjectClose << 1;
    QTest::newRow("array open") << "[" << 0 << JsonToken::ArrayOpen << 1;
    QTest::newRow("array close") << "]" << 0 << JsonToken::ArrayClose << 1;
    QTest::newRow("colon") << ":" << 0 << JsonToken::Colon << 1;
    QTest::newRow("comma") << "," << 0 << JsonToken::Comma << 1;
    QTest::newRow("quote") << "\"x\"" << 0 << JsonToken::String << 1;
    QTest::newRow("minus") << "-1" << 0 << JsonToken::Number << 1;
    QTest::newRow("digit") << "\t7" << 0 << JsonToken::Number << 2;
    QTest::newRow("true") << "true" << 0 << JsonToken::TrueWord << 4;
    QTest::newRow("false") << "xfalse" << 1 << JsonToken::FalseWord << 6;
    QTest::newRow("null") << "null," << 0 << JsonToken::NullWord << 4;
    // The blank is skipped, so the index stops on the 'x' at 1; for '中' and '+' it stays at 0.
    QTest::newRow("other stays") << " x" << 0 << JsonToken::NoToken << 1;
    QTest::newRow("wide char stays") << QStringLiteral("中") << 0 << JsonToken::NoToken << 0;
    QTest::newRow("plus stays") << "+" << 0 << JsonToken::NoToken << 0;
}

void tst_JsonTextReader::tokens()
{
    QFETCH(QString, json);
    QFETCH(int, start);
    QFETCH(int, token);
    QFETCH(int, indexAfter);

    // nextJsonToken advances this index through its reference argument, which is checked after the
    // call.
    int index = start;
    QCOMPARE(nextJsonToken(json, index), token);
    QCOMPARE(index, indexAfter);
}

// The "empty" row of readsValues expects "" to fail; a null QString is instead expected to succeed
// with no value.
void tst_JsonTextReader::nullText()
{
    bool ok = false;
    const QVariant value = readJsonText(QString(), ok);
    QVERIFY(ok);
    QVERIFY(!value.isValid());
}

// Members need no comma between them, and extra commas in a list are skipped: "[,1,,2,,]" gives
// just 1u and 2u.
void tst_JsonTextReader::containers()
{
    bool ok = false;
    const QVariantMap noComma = readJsonText(R"({"a":1 "b":"x"})", ok).toMap();
    QVERIFY(ok);
    QCOMPARE(noComma, (QVariantMap{{"a", 1u}, {"b", "x"}}));

    const QVariantList commas = readJsonText("[,1,,2,,]", ok).toList();
    QVERIFY(ok);
    QCOMPARE(commas, (QVariantList{1u, 2u}));

    const QVariant nested = readJsonText(R"( {"list": [true, null, {"x": -1.5}], "e": {}} )", ok);
    QVERIFY(ok);
    const QVariantMap map = nested.toMap();
    const QVariantList list = map.value("list").toList();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0), QVariant(true));
    QVERIFY(!list.at(1).isValid());
    QCOMPARE(list.at(2).toMap().value("x"), QVariant(-1.5));
    // An empty object is kept as an empty QVariantMap rather than as an invalid value.
    QCOMPARE(map.value("e"), QVariant(QVariantMap()));

    // A key is read from whatever token character stands first; another character ends the object.
    QCOMPARE(readJsonText("{'a':1}", ok).toMap(), QVariantMap());
    QVERIFY(!ok);
    QCOMPARE(readJsonText("{1a\":1}", ok).toMap(), (QVariantMap{{"a", 1u}}));
    QVERIFY(ok);

    // The five-field token page the login window reads.
    const QVariantMap page = readJsonText(R"({"platform_id":"u-1","platform":"wechat","access_token":"t&=",)"
                                          R"("refresh_token":"r","expires_in":7200})",
                                          ok)
                                 .toMap();
    // expires_in is read as the number 7200u, so toString gives "7200"; the token keeps its '&'
    // and '=' unchanged.
    QVERIFY(ok);
    QCOMPARE(page.value("expires_in").toString(), QStringLiteral("7200"));
    QCOMPARE(page.value("access_token").toString(), QStringLiteral("t&="));
}

// When a key repeats, the later value replaces the earlier one: {"a":1,"a":2} gives a map with a
// single entry, a = 2u.
void tst_JsonTextReader::repeatedKeyKeepsLast()
{
    bool ok = false;
    QCOMPARE(readJsonText(R"({"a":1,"a":2})", ok).toMap(), (QVariantMap{{"a", 2u}}));
    QVERIFY(ok);
}

// A failure at any depth sets ok to false and returns an empty map or list of the outermost
// container's kind, never a partly filled one.
void tst_JsonTextReader::failureEmptiesEveryEnclosingContainer()
{
    const QStringList bad = {
        R"({"a":[1,{"b":tru}]})", // deep keyword
        R"({"a":1)",              // unclosed object
        R"([1,2)",                // unclosed array
        R"({"a" 1})",             // no colon
        R"({"a":})",              // no value
        R"({"a":"x)",             // unterminated value
        R"([{"a":[+1]}])",        // no number token
    };
    for (const QString& json : bad) {
        // ok starts true so the test fails unless each read clears it.
        bool ok = true;
        const QVariant value = readJsonText(json, ok);
        QVERIFY2(!ok, qPrintable(json));
        const bool empty = (value.type() == QVariant::Map && value.toMap().isEmpty()) ||
                           (value.type() == QVariant::List && value.toList().isEmpty());
        QVERIFY2(empty, qPrintable(json));
    }
}

// Nesting exactly kMaxJsonDepth deep is read; one level more fails. The last row opens a million
// arrays and never closes them.
void tst_JsonTextReader::depthLimit_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("success");

    QTest::newRow("arrays at the limit") << "["
                                         << "]" << kMaxJsonDepth << true;
    QTest::newRow("arrays past the limit") << "["
                                           << "]" << kMaxJsonDepth + 1 << false;
    QTest::newRow("objects at the limit") << "{\"k\":"
                                          << "}" << kMaxJsonDepth << true;
    QTest::newRow("objects past the limit") << "{\"k\":"
                                            << "}" << kMaxJsonDepth + 1 << false;
    // Far deeper than any stack would take, unclosed: fails at the limit without a crash.
    QTest::newRow("a million opens") << "["
                                     << "" << 1000000 << false;
}

// For object rows, the innermost level is the empty object "{}", so the key prefix is repeated
// depth - 1 times. Depth 3 gives {"k":{"k":{}}}, which is three objects. Array rows repeat "[" and
// "]" depth times each; the million-opens row has an empty close, so it stays unclosed.
void tst_JsonTextReader::depthLimit()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(int, depth);
    QFETCH(bool, success);

    // The innermost object of the object rows needs a value.
    const QString inner = open.startsWith(QLatin1Char('{')) ? QStringLiteral("{}") : QString();
    QString json = open.repeated(depth - (inner.isEmpty() ? 0 : 1)) + inner +
                   close.repeated(depth - (inner.isEmpty() ? 0 : 1));
    bool ok = !success;
    const QVariant value = readJsonText(json, ok);
    QCOMPARE(ok, success);
    // Even a failed read returns a valid value, which matches the empty containers returned on
    // failure above.
    QVERIFY(value.isValid());
}

// lastJsonNumberIndex gives the index one before the first non-number character at or after start.
// In "x12e+5," from 1 the result is 5, so 'e' and '+' count as number characters here; with no
// number character at start the result is start - 1, giving -1 for "x" and 1 for "12" from 2.
void tst_JsonTextReader::numberIndex()
{
    QCOMPARE(lastJsonNumberIndex(QStringLiteral("x12e+5,"), 1), 5);
    QCOMPARE(lastJsonNumberIndex(QStringLiteral("x"), 0), -1);
    QCOMPARE(lastJsonNumberIndex(QStringLiteral("12"), 2), 1);

    // readJsonNumber skips the leading blanks, reads 42 as UInt, and leaves the index on the ']'
    // at 4.
    int index = 0;
    QCOMPARE(readJsonNumber(QStringLiteral("  42]"), index), QVariant(42u));
    QCOMPARE(index, 4);
}

QTEST_APPLESS_MAIN(tst_JsonTextReader)
#include "tst_JsonTextReader.moc"
