// The form upload against the local service's storage: the parts in order, the token checked, and
// every failure reported as one.
#include "BellTestSupport.h"
#include "CompressedBomb.h"
#include "LogCapture.h"
#include "PeakGrowth.h"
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
        // The double quotes in this name are what the upload test later expects to arrive as
        // underscores: "cut \"one\".m4a" is stored by the service as "cut _one_.m4a".
        _file = _folder.filePath(QStringLiteral("cut \"one\".m4a"));
        QFile file(_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length 36 is given explicitly because the content starts with a NUL byte, which
        // would end a plain C-string copy at zero bytes. It is 2 control bytes, 14 of text, CRLF,
        // a 16-character line beginning with two dashes, and CRLF again. So the body must carry
        // bytes that look like multipart framing without altering them.
        file.write(QByteArray("\x00\x01ringtone bytes\r\n--not a boundary\r\n", 36));
    }

    void init()
    {
        // Runs before every test function, so each one gets a fresh DemoBells with an empty
        // uploads list. Recorded requests and scripted responses are also cleared, so a scripted
        // neverAnswer or redirect from an earlier test cannot answer this one.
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
        // indexOf returns -1 when a part is absent. Requiring token >= 0 together with the strict
        // ordering therefore proves that all three parts exist and appear in the order token, key,
        // file.
        QVERIFY(token >= 0 && token < key && key < part);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("token");
        // Script values: 0 leaves the route answering normally, 1 scripts
        // LocalResponse::neverAnswer, and 2 scripts LocalResponse::dropConnection.
        QTest::addColumn<int>("script"); // 0 none, 1 never answer, 2 dropped
        QTest::addColumn<int>("code");
        // Only the forged token reaches the service and gets a status back (401). Every other row
        // expects code 0 because no HTTP status is received.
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
        // An empty host selects this service's upload URL, "refused" selects belltest::refusedUrl,
        // and any other value, such as the ftp row, is used verbatim as the URL.
        const QString url = host.isEmpty() ? uploadUrl()
                            : host == QLatin1String("refused")
                                ? belltest::refusedUrl(QStringLiteral("/upload"))
                                : host;
        // The final argument, 1000, ends the wait; the never-answering row depends on it to finish
        // with code 0.
        const ObjectStore::Result result = ObjectStore::putFile(url, token, QStringLiteral("k"), _file, 1000);
        QCOMPARE(result.code, code);
        // Every failure row must report some error text, return no key, and leave DemoBells
        // without a recorded upload.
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
        // kMaxAnswerBytes exactly is still parsed. One byte over with a declared length fails, and
        // so does a 1 MiB answer whose length is not declared.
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
        // Padding fills the answer to exactly the requested size: the head is 35 bytes and the
        // closing quote and brace are 2. For 1048576 bytes the padding is 1048576 - 35 - 2 =
        // 1048539 'x' characters.
        const QByteArray answer = head + QByteArray(bytes - head.size() - 2, 'x') + "\"}";
        QCOMPARE(answer.size(), bytes);
        LocalResponse response = LocalResponse::raw(200, answer, "application/json");
        // An undeclared answer is delimited by the connection closing, so the bound has to hold
        // while reading without a length known in advance.
        response.closeDelimited = !declared;
        _service.script(QStringLiteral("/upload"), response);
        const ObjectStore::Result result =
            ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file, 20000);
        QCOMPARE(result.key, stored ? QStringLiteral("k-large") : QString());
        QCOMPARE(result.code == 200, stored);
        QCOMPARE(result.error.contains(QLatin1String("larger than")), !stored);
    }

    // The storage's answer comes coded although none was asked for, inflating to 10 GiB: its raw
    // bytes are past the bound, and nothing is inflated.
    void compressedAnswerIsReadRaw_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QString>("framing");
        // Produces six rows: gzip and deflate, each with declared, undeclared and chunked framing.
        for (const QByteArray& coding : {QByteArray("gzip"), QByteArray("deflate")}) {
            for (const char* framing : {"declared", "undeclared", "chunked"}) {
                QTest::addRow("%s, %s", coding.constData(), framing)
                    << coding << QString::fromLatin1(framing);
            }
        }
    }
    void compressedAnswerIsReadRaw()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QString, framing);
        // 10LL keeps the product 64-bit; 10 * 1024^3 = 10737418240 would overflow an int.
        LocalResponse response = LocalResponse::compressedBomb(coding, 10LL * 1024 * 1024 * 1024);
        response.closeDelimited = framing == QLatin1String("undeclared");
        response.chunked = framing == QLatin1String("chunked");
        _service.script(QStringLiteral("/upload"), response);
        const PeakGrowth growth;
        const ObjectStore::Result result =
            ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file, 20000);
        const qint64 grewMiB = growth.mib();
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY(growth.reset());
        QVERIFY2(grewMiB < 32, qPrintable(QStringLiteral("%1 MiB").arg(grewMiB)));
#else
        Q_UNUSED(grewMiB)
#endif
        QVERIFY2(result.error.contains(QLatin1String("larger than")), qPrintable(result.error));
        QVERIFY(result.key.isEmpty());
        // The request itself must ask for identity encoding, so a coded answer is unrequested and
        // its raw bytes are what count against the bound.
        QCOMPARE(_service.requestsTo(QStringLiteral("/upload")).value(0).header("Accept-Encoding"),
                 QByteArray("identity"));
    }

    // A redirect is the storage's answer: the parts, the token among them, go nowhere else.
    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        // With 307 and 308 a follower would resend the same POST, body and token included, to the
        // other host.
        QTest::newRow("307 keeps the method") << 307;
        QTest::newRow("308 keeps the method") << 308;
    }
    void redirectIsNotFollowed()
    {
        QFETCH(int, status);
        LocalService elsewhere;
        QVERIFY(elsewhere.start(0, QHostAddress(QStringLiteral("127.0.0.2"))));
        elsewhere.route("", QStringLiteral("/upload"), [](const LocalRequest&) {
            return LocalResponse::raw(200, "{\"key\":\"elsewhere\",\"hash\":\"h\"}", "application/json");
        });
        _service.script(
            QStringLiteral("/upload"),
            LocalResponse::redirect((elsewhere.baseUrl() + QStringLiteral("/upload")).toUtf8(), status));
        const ObjectStore::Result result =
            ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file, 5000);
        // The redirect status itself is the result, with no key and nothing sent to the target.
        QCOMPARE(result.code, status);
        QVERIFY(result.key.isEmpty());
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // The storage's answer head is bounded like every answer's.
    void answerHeadIsBounded()
    {
        LocalResponse response =
            LocalResponse::raw(200, "{\"key\":\"k-head\",\"hash\":\"h\"}", "application/json");
        // Each of the 5000 flood headers carries 20 bytes of value, making a head large enough to
        // be cut.
        for (int i = 0; i < 5000; ++i) {
            response.headers.append({"X-Flood-" + QByteArray::number(i), QByteArray(20, 'x')});
        }
        _service.script(QStringLiteral("/upload"), response);
        ObjectStore::Result result;
        {
            // The capture is scoped to the putFile call only, so the count below covers just this
            // upload's log lines.
            LogCapture capture;
            result = ObjectStore::putFile(uploadUrl(), DemoBells::kUploadToken, QStringLiteral("k"), _file);
        }
        QCOMPARE(result.code, 200);
        QCOMPARE(result.key, QStringLiteral("k-head"));
        // Cutting the head must still yield the 200 status and parsed key, and exactly one log
        // line notes the lines left out.
        QCOMPARE(LogCapture::lines().filter(QStringLiteral("answer header lines left out")).size(), 1);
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
