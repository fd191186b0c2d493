// The form upload against the local service's storage: the parts in order, the token checked, and
// every failure reported as one.
#include "BellTestSupport.h"
#include "TestMain.h"
#include "platform/objectstore/ObjectStore.h"

#include <QTemporaryDir>

class TestObjectStore : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoBells* _bells = nullptr;
    QTemporaryDir _folder;
    QString _file;

    QString uploadUrl() const { return _service.baseUrl() + QStringLiteral("/upload"); }

private slots:
    void initTestCase()
    {
        QVERIFY(_service.start());
        QVERIFY(_folder.isValid());
        _file = _folder.filePath(QStringLiteral("cut \"one\".m4a"));
        QFile file(_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x01ringtone bytes\r\n--not a boundary\r\n", 36));
    }

    void init()
    {
        delete _bells;
        _bells = new DemoBells(&_service);
        _service.clearRequests();
        _service.clearScripts();
    }

    void uploadsPartsInOrder()
    {
        const ObjectStore::Result result =
            ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k1"), _file);
        QCOMPARE(result.code, 200);
        QCOMPARE(result.key, QStringLiteral("k1"));
        QCOMPARE(result.hash.size(), 40);
        QCOMPARE(_bells->uploads().size(), 1);
        const DemoBells::Upload upload = _bells->uploads().first();
        QCOMPARE(upload.key, QStringLiteral("k1"));
        QCOMPARE(upload.fileName, QStringLiteral("cut _one_.m4a"));
        QFile file(_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(upload.content, file.readAll());
        // The raw body: token, key, file.
        const QByteArray body = _service.requestsTo(QStringLiteral("/upload")).value(0).body;
        const int token = body.indexOf("name=\"token\"");
        const int key = body.indexOf("name=\"key\"");
        const int part = body.indexOf("name=\"file\"");
        QVERIFY(token >= 0 && token < key && key < part);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("script"); // 0 none, 1 never answer, 2 dropped
        QTest::addColumn<int>("code");
        QTest::newRow("wrong token") << ""
                                     << "forged" << 0 << 401;
        QTest::newRow("refused") << "refused" << DemoBells::kUploadToken << 0 << 0;
        QTest::newRow("timed out") << "" << DemoBells::kUploadToken << 1 << 0;
        QTest::newRow("dropped") << "" << DemoBells::kUploadToken << 2 << 0;
        QTest::newRow("not http") << "ftp://127.0.0.1/upload" << DemoBells::kUploadToken << 0 << 0;
    }
    void failures()
    {
        QFETCH(QString, host);
        QFETCH(QString, token);
        QFETCH(int, script);
        QFETCH(int, code);
        if (script == 1) {
            _service.script(QStringLiteral("/upload"), LocalResponse::neverAnswer());
        } else if (script == 2) {
            _service.script(QStringLiteral("/upload"), LocalResponse::dropConnection());
        }
        const QString url = host.isEmpty() ? uploadUrl()
                            : host == QLatin1String("refused")
                                ? belltest::refusedUrl(QStringLiteral("/upload"))
                                : host;
        const ObjectStore::Result result = ObjectStore::putFile(url, token, QStringLiteral("k"), _file, 1000);
        QCOMPARE(result.code, code);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.key.isEmpty());
        QVERIFY(_bells->uploads().isEmpty());
    }

    // The storage answers a few hundred bytes: a larger answer fails the upload, with or without a
    // declared length; one at the bound is still read.
    void answerBounded_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("stored");
        QTest::newRow("at the bound") << int(ObjectStore::kMaxAnswerBytes) << true << true;
        QTest::newRow("a byte more, declared") << int(ObjectStore::kMaxAnswerBytes) + 1 << true << false;
        QTest::newRow("a MiB, not declared") << 1024 * 1024 << false << false;
    }
    void answerBounded()
    {
        QFETCH(int, bytes);
        QFETCH(bool, declared);
        QFETCH(bool, stored);
        // Valid JSON of that size, whose key would be taken if it were read.
        const QByteArray head = "{\"key\":\"k-large\",\"hash\":\"h\",\"pad\":\"";
        const QByteArray answer = head + QByteArray(bytes - head.size() - 2, 'x') + "\"}";
        QCOMPARE(answer.size(), bytes);
        LocalResponse response = LocalResponse::raw(200, answer, "application/json");
        response.closeDelimited = !declared;
        _service.script(QStringLiteral("/upload"), response);
        const ObjectStore::Result result =
            ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file, 20000);
        QCOMPARE(result.key, stored ? QStringLiteral("k-large") : QString());
        QCOMPARE(result.code == 200, stored);
        QCOMPARE(result.error.contains(QLatin1String("larger than")), !stored);
    }

    void missingFileSendsNothing()
    {
        const ObjectStore::Result result = ObjectStore::putFile(
            uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _folder.filePath("none"));
        QCOMPARE(result.code, 0);
        QVERIFY(_service.requests().isEmpty());
    }

    void stopEndsTheUpload()
    {
        _service.script(QStringLiteral("/upload"), LocalResponse::neverAnswer());
        const ObjectStore::Result result = ObjectStore::putFile(
            uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file, 600000,
            [](void*) { return true; }, nullptr);
        QCOMPARE(result.code, 0);
        QCOMPARE(result.error, QStringLiteral("stopped"));
    }
};

TUVO_TEST_MAIN_CORE(TestObjectStore)
#include "tst_ObjectStore.moc"
