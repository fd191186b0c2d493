#include "TestMain.h"
#include "core/BaseEntity.h"
#include "core/JsonEntity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A small written record, as the saved forms are.
struct SavedForm
{
    int count = 0;
    QString name;

    static void fromJson(const QJsonValue& value, SavedForm* out)
    {
        QJsonObject object = value.toObject();
        jsonValueToInt(object.take(QStringLiteral("count")), &out->count);
        jsonValueToString(object.take(QStringLiteral("name")), &out->name);
    }
    static QJsonValue toJson(const SavedForm& record)
    {
        QJsonObject object;
        object.insert(QStringLiteral("count"), toJsonValue(record.count));
        object.insert(QStringLiteral("name"), toJsonValue(record.name));
        return object;
    }
};

QJsonValue valueOf(const QByteArray& json)
{
    if (json.isEmpty()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(QStringLiteral("v"));
}

QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages.append(message);
}
} // namespace

class TestJsonEntity : public QObject
{
    Q_OBJECT
private slots:
    void intReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing key keeps the value") << QByteArray() << 7;
        QTest::newRow("number") << QByteArray("42") << 42;
        QTest::newRow("negative number") << QByteArray("-5") << -5;
        QTest::newRow("string of digits") << QByteArray("\"12\"") << 12;
        QTest::newRow("string not a number") << QByteArray("\"abc\"") << 0;
        QTest::newRow("hexadecimal string") << QByteArray("\"0x1A\"") << 0;
        QTest::newRow("string beyond int") << QByteArray("\"2147483648\"") << 0;
        QTest::newRow("fraction") << QByteArray("3.7") << 0;
        QTest::newRow("number beyond int") << QByteArray("1e10") << 0;
        QTest::newRow("true") << QByteArray("true") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("array") << QByteArray("[1]") << 0;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << 0;
    }

    void intReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        int out = 7;
        jsonValueToInt(valueOf(json), &out);
        QCOMPARE(out, expected);
    }

    void stringReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing key keeps the value") << QByteArray() << QStringLiteral("keep");
        QTest::newRow("string") << QByteArray("\"音乐\"") << QStringLiteral("音乐");
        QTest::newRow("number") << QByteArray("42") << QStringLiteral("42");
        QTest::newRow("negative number") << QByteArray("-3") << QStringLiteral("-3");
        QTest::newRow("fraction") << QByteArray("3.7") << QStringLiteral("0");
        QTest::newRow("just beyond int") << QByteArray("2147483648") << QStringLiteral("2147483648");
        QTest::newRow("just below int") << QByteArray("-2147483649") << QStringLiteral("-2147483649");
        QTest::newRow("exponent") << QByteArray("1e10") << QStringLiteral("10000000000");
        QTest::newRow("beyond 64 bits") << QByteArray("1e20") << QStringLiteral("100000000000000000000");
        QTest::newRow("true") << QByteArray("true") << QString();
        QTest::newRow("false") << QByteArray("false") << QString();
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("array") << QByteArray("[\"a\"]") << QString();
        QTest::newRow("object") << QByteArray("{}") << QString();
    }

    void stringReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QString out = QStringLiteral("keep");
        jsonValueToString(valueOf(json), &out);
        QCOMPARE(out, expected);
    }

    void baseEntity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("state as string, message as number")
            << QStringLiteral("{\"state\":\"1\",\"message\":5}") << 1 << QStringLiteral("5");
        QTest::newRow("state true") << QStringLiteral("{\"state\":true,\"message\":\"x\"}") << 0
                                    << QStringLiteral("x");
        QTest::newRow("state null") << QStringLiteral("{\"state\":null}") << 0 << QStringLiteral("old");
        QTest::newRow("keys missing") << QStringLiteral("{\"other\":1}") << 9 << QStringLiteral("old");
        QTest::newRow("message false") << QStringLiteral("{\"message\":false}") << 9 << QString();
        QTest::newRow("top level array") << QStringLiteral("[{\"state\":1}]") << 9 << QStringLiteral("old");
    }

    void baseEntity()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(QString, message);
        BaseEntity entity(9, QStringLiteral("old"));
        QVERIFY(parseJsonEntity(text, &entity));
        QCOMPARE(entity.state, state);
        QCOMPARE(entity.message, message);
    }

    void newBaseEntityIsEmpty()
    {
        const BaseEntity entity;
        QCOMPARE(entity.state, 0);
        QVERIFY(entity.message.isEmpty());
    }

    void malformedTextLeavesRecordAndLogsNoText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << QStringLiteral("password=hunter2&token=abc");
        QTest::newRow("truncated") << QStringLiteral("{\"state\":1,\"message\":\"hunter2");
        QTest::newRow("empty") << QString();
    }

    void malformedTextLeavesRecordAndLogsNoText()
    {
        QFETCH(QString, text);
        BaseEntity entity(3, QStringLiteral("kept"));
        capturedMessages.clear();
        QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const bool parsed = parseJsonEntity(text, &entity);
        qInstallMessageHandler(previous);

        QVERIFY(!parsed);
        QCOMPARE(entity.state, 3);
        QCOMPARE(entity.message, QStringLiteral("kept"));
        QCOMPARE(capturedMessages.size(), 1);
        const QString line = capturedMessages.first();
        QVERIFY2(line.startsWith(QLatin1String("parse json error:")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("hunter2")), qPrintable(line));
        QVERIFY(line.contains(QStringLiteral("length:%1").arg(text.size())));
        QVERIFY(!line.startsWith(QLatin1String("parse json error:0,")));
    }

    void compactTextRoundTrips()
    {
        SavedForm form;
        form.count = 12;
        form.name = QStringLiteral("铃声 a b");
        const QString text = toJsonText(form);
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QCOMPARE(text, QStringLiteral("{\"count\":12,\"name\":\"铃声 a b\"}"));

        SavedForm back;
        QVERIFY(parseJsonEntity(text, &back));
        QCOMPARE(back.count, form.count);
        QCOMPARE(back.name, form.name);
    }

    // (list value, names the list holds after reading over {"kept"})
    void listReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("missing: unchanged") << QByteArray() << QStringList{"kept"};
        QTest::newRow("array: replaced in order")
            << QByteArray("[{\"name\":\"a\"},{\"name\":\"b\",\"count\":2}]") << QStringList{"a", "b"};
        QTest::newRow("empty array: emptied") << QByteArray("[]") << QStringList();
        QTest::newRow("not an array: emptied") << QByteArray("{\"name\":\"a\"}") << QStringList();
        QTest::newRow("null: emptied") << QByteArray("null") << QStringList();
        QTest::newRow("elements not objects: empty records")
            << QByteArray("[1,\"x\"]") << QStringList{"", ""};
    }

    void listReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, names);
        SavedForm kept;
        kept.name = QStringLiteral("kept");
        QList<SavedForm> list{kept};
        jsonValueToList<SavedForm>(valueOf(json), &list);
        QStringList read;
        for (const SavedForm& form : list) {
            read << form.name;
        }
        QCOMPARE(read, names);
    }
};

TUVO_TEST_MAIN_CORE(TestJsonEntity)
#include "tst_JsonEntity.moc"
