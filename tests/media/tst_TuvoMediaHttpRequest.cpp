// Sound and ringtone requests against the local service: records, the one-entry cache, the chains
// and answers that come in any order.
#include "DemoSounds.h"
#include "LocalService.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "media/MediaResponses.h"
#include "media/TuvoMediaHttpRequest.h"
#include "net/EntityNetworkReplyHolder.h"

#include <QJsonObject>

namespace {
const QString kKey = QStringLiteral("tuvo-demo-key-16");

// Which answers came, in order: "play:1 append:2 clip:501/1".
class Answers : public QObject
{
public:
    explicit Answers(TuvoMediaHttpRequest* request)
    {
        connect(request, &TuvoMediaHttpRequest::signal_getSoundInfo, this,
                [this](const soundInfoEntity& s) { add(QStringLiteral("play:") + s.id, s); });
        connect(request, &TuvoMediaHttpRequest::signal_nextPlaySound, this,
                [this](const soundInfoEntity& s) { add(QStringLiteral("next:") + s.id, s); });
        connect(request, &TuvoMediaHttpRequest::signal_addSoundPlayList, this,
                [this](const soundInfoEntity& s) { add(QStringLiteral("append:") + s.id, s); });
        connect(request, &TuvoMediaHttpRequest::signal_getBellInfo, this,
                [this](const soundInfoEntity& s) { add(QStringLiteral("bell:") + s.name, s); });
        connect(request, &TuvoMediaHttpRequest::signal_getBellLogInfo, this,
                [this](const tuvoBellEditInfo& e, const soundInfoEntity& s) {
                    add(QStringLiteral("clip:%1/%2@%3-%4").arg(e.id).arg(s.id, e.start_time, e.end_time), s);
                });
        connect(request, &TuvoMediaHttpRequest::signal_getSoundsAllInfo, this,
                [this](const tuvoSoundsAllInfo_t& l) {
                    QStringList ids;
                    for (const soundInfoEntity& s : l) {
                        ids.append(s.id);
                    }
                    add(QStringLiteral("list:") + ids.join(QLatin1Char(',')), soundInfoEntity());
                });
        connect(request, &TuvoMediaHttpRequest::signal_loadSoundInfoFailed, this, [this](int id, int type) {
            add(QStringLiteral("failed:%1/%2").arg(id).arg(type), soundInfoEntity());
        });
    }
    QString text() const { return names.join(QLatin1Char(' ')); }
    void clear()
    {
        names.clear();
        sounds.clear();
    }
    bool waitFor(int count, int timeoutMs = 15000)
    {
        QElapsedTimer waited;
        waited.start();
        while (names.size() < count && waited.elapsed() < timeoutMs) {
            QTest::qWait(10);
        }
        return names.size() >= count;
    }

    QStringList names;
    QList<soundInfoEntity> sounds;

private:
    void add(const QString& name, const soundInfoEntity& sound)
    {
        names.append(name);
        sounds.append(sound);
    }
};
} // namespace

class TestTuvoMediaHttpRequest : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;

    int soundRequests() const { return _service.requestsTo(QStringLiteral("/sound/info")).size(); }

    // /sound/info answering sound 1 late, so that a later request overtakes it.
    void answerSoundOneLate()
    {
        _service.route("POST", QStringLiteral("/sound/info"), [](const LocalRequest& r) {
            const int id = r.field(QStringLiteral("sound_id")).toInt();
            const QJsonObject sound{
                {QStringLiteral("id"), id},
                {QStringLiteral("name"), QString::number(id)},
                {QStringLiteral("source"), QStringLiteral("http://s.invalid/%1.mp3").arg(id)}};
            return LocalResponse::late(LocalResponse::json(1, QStringLiteral("ok"), sound),
                                       id == 1 ? 800 : 0);
        });
    }

private slots:
    void initTestCase()
    {
        AppConfig::setValue(AppConfig::BellAddressKey, kKey);
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    }

    void init()
    {
        delete _sounds;
        _sounds = new DemoSounds(&_service);
        for (int id = 1; id <= 3; ++id) {
            _sounds->addSound({id, QStringLiteral("s%1").arg(id), 60 * id,
                               QStringLiteral("http://s.invalid/%1.mp3").arg(id), id % 2, QString()});
        }
        _sounds->addEditLog({501, 1, QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("a")});
        _sounds->addEditLog({502, 2, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("b")});
        _service.clearRequests();
        _service.clearScripts();
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number id, no length")
            << QByteArray("{\"state\":1,\"message\":\"ok\",\"result\":{\"id\":1234,\"name\":\"n\",\"source\":"
                          "\"http://a/b\"}}")
            << "1234|http://a/b|n|0|0|";
        QTest::newRow("every key") << QByteArray("{\"state\":1,\"result\":{\"id\":\"7\",\"source\":\"s\","
                                                 "\"name\":\"歌\",\"length\":\"200\","
                                                 "\"is_like\":1,\"pic_100\":\"http://p\"}}")
                                   << "7|s|歌|200|1|http://p";
        QTest::newRow("no result") << QByteArray("{\"state\":1}") << "|||0|0|";
    }

    void records()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        SoundInfoResponse response;
        QVERIFY(parseJsonEntity(QString::fromUtf8(reply), &response));
        const soundInfoEntity& s = response.result;
        QCOMPARE(QStringList({s.id, s.source, s.name, QString::number(s.length), QString::number(s.is_like),
                              s.pic_100})
                     .join(QLatin1Char('|')),
                 expected);
    }

    void listRecords_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::newRow("no list") << QByteArray("{\"state\":1,\"result\":{}}") << 0;
        QTest::newRow("list not an array")
            << QByteArray("{\"state\":1,\"result\":{\"list\":{\"id\":1}}}") << 0;
        QTest::newRow("two") << QByteArray("{\"state\":1,\"result\":{\"list\":[{\"id\":1},{\"id\":\"2\"}]}}")
                             << 2;
    }

    void listRecords()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        SoundsAllInfoResponse response;
        QVERIFY(parseJsonEntity(QString::fromUtf8(reply), &response));
        QCOMPARE(response.result.list.size(), count);
        if (count == 2) {
            QCOMPARE(response.result.list.at(0).id, QStringLiteral("1"));
            QCOMPARE(response.result.list.at(1).id, QStringLiteral("2"));
        }
    }

    void cacheAnswersAtOnce()
    {
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundInfo(1, 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.text(), QStringLiteral("play:1"));
        QCOMPARE(answers.sounds.first().length, 60);
        // The same sound again, under every type: answered inside the call, no request sent.
        for (int type : {0, 1, 2, 3, 4, 5, -1}) {
            request.loadSoundInfo(1, type);
        }
        QCOMPARE(answers.text(), QStringLiteral("play:1 play:1 next:1 append:1 clip:0/1@-"));
        QCOMPARE(soundRequests(), 1);

        // A failed request leaves the cache as it was, and is asked again next time.
        answers.clear();
        request.loadSoundInfo(9, 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.text(), QStringLiteral("failed:9/0"));
        request.loadSoundInfo(1, 2);
        QCOMPARE(answers.text(), QStringLiteral("failed:9/0 append:1"));
        request.loadSoundInfo(9, 0);
        QVERIFY(answers.waitFor(3));
        QCOMPARE(soundRequests(), 3);
    }

    void answersKeepTheirOwnType()
    {
        answerSoundOneLate();
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundInfo(1, 0);
        request.loadSoundInfo(2, 2);
        request.loadSoundInfo(3, 1);
        QVERIFY(answers.waitFor(3));
        QCOMPARE(answers.text(), QStringLiteral("append:2 next:3 play:1"));
        // The reply that came last is the one cached.
        answers.clear();
        request.loadSoundInfo(1, 2);
        QCOMPARE(answers.text(), QStringLiteral("append:1"));
        // Finished reply holders are freed.
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
    }

    // A play asked for while one is on its way waits behind it and replaces any other waiting play;
    // only the last play is answered, also one the cache answers; requests of other kinds are not
    // touched.
    void playWaitsBehindTheOneOnItsWay()
    {
        answerSoundOneLate();
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundInfo(1, 2); // appended: stays
        request.loadSoundInfo(1, 0); // on its way, answered late
        request.loadSoundInfo(3, 0); // waits, then replaced
        request.loadSoundInfo(2, 0); // waits
        QCOMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 2);
        QVERIFY(answers.waitFor(2));
        QCOMPARE(answers.text(), QStringLiteral("append:1 play:2"));
        QCOMPARE(soundRequests(), 3);
        // The cache holds sound 2 now: a play of it answers at once, and the one on its way goes
        // unsaid.
        answers.clear();
        request.loadSoundInfo(3, 0);
        request.loadSoundInfo(2, 0);
        QCOMPARE(answers.text(), QStringLiteral("play:2"));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
        QTest::qWait(300);
        QCOMPARE(answers.text(), QStringLiteral("play:2"));
    }

    // A page's burst of plays: the last one plays, after a few requests, not one a play.
    void burstOfPlaysAsksForAFew()
    {
        answerSoundOneLate();
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        const int turns = 10;
        for (int n = 0; n < 1000; ++n) {
            request.loadSoundInfo(700001 + n, 0);
            if (n % (1000 / turns) == 0) {
                QCoreApplication::processEvents();
            }
        }
        request.loadSoundInfo(2, 0);
        QVERIFY(answers.waitFor(1));
        QTest::qWait(300);
        QCOMPARE(answers.text(), QStringLiteral("play:2"));
        // Each turn of the loop may end the one on its way and send the waiting one.
        QVERIFY2(soundRequests() <= 2 * turns + 2, qPrintable(QString::number(soundRequests())));
    }

    // The one on its way is cancelled when it keeps a waiting play past the bound; a failed one
    // that was replaced goes unsaid too.
    void slowPlayIsCancelledForTheWaitingOne()
    {
        _service.route("POST", QStringLiteral("/sound/info"), [](const LocalRequest& r) {
            const int id = r.field(QStringLiteral("sound_id")).toInt();
            if (id == 9) {
                return LocalResponse::json(0, QStringLiteral("歌曲不存在"), QJsonObject());
            }
            const QJsonObject sound{
                {QStringLiteral("id"), id},
                {QStringLiteral("source"), QStringLiteral("http://s.invalid/%1.mp3").arg(id)}};
            return LocalResponse::late(LocalResponse::json(1, QStringLiteral("ok"), sound),
                                       id == 1 ? 10000 : 0);
        });
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        QElapsedTimer asked;
        request.loadSoundInfo(1, 0);
        asked.start();
        request.loadSoundInfo(2, 0);
        QVERIFY(answers.waitFor(1, 5000));
        QVERIFY2(asked.elapsed() >= TuvoMediaHttpRequest::kMostPlayWaitMs - 50,
                 qPrintable(QString::number(asked.elapsed())));
        QCOMPARE(answers.text(), QStringLiteral("play:2"));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
        answers.clear();
        request.loadSoundInfo(9, 0);
        request.loadSoundInfo(3, 0);
        QVERIFY(answers.waitFor(1));
        QTest::qWait(300);
        QCOMPARE(answers.text(), QStringLiteral("play:3"));
    }

    // A reply that names no sound, or another one, answers for the sound that was asked for.
    void answerIsForTheSoundAskedFor_data()
    {
        QTest::addColumn<QJsonValue>("id"); // undefined: the reply has no "id"
        QTest::newRow("no id") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("another id") << QJsonValue(QStringLiteral("3"));
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("x"));
        QTest::newRow("empty") << QJsonValue(QString());
    }

    void answerIsForTheSoundAskedFor()
    {
        QFETCH(QJsonValue, id);
        QJsonObject sound{{QStringLiteral("name"), QStringLiteral("two")},
                          {QStringLiteral("source"), QStringLiteral("http://s.invalid/2.mp3")}};
        if (!id.isUndefined()) {
            sound.insert(QStringLiteral("id"), id);
        }
        _service.script(QStringLiteral("/sound/info"), LocalResponse::json(1, QStringLiteral("ok"), sound),
                        1);
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundInfo(2, 0);
        QTRY_VERIFY_WITH_TIMEOUT(answers.text().endsWith(QStringLiteral("play:2")), 20000);
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        QCOMPARE(answers.sounds.first().name, QStringLiteral("two"));
        // Cached under that sound too.
        request.loadSoundInfo(2, 2);
        QCOMPARE(answers.text(), QStringLiteral("play:2 append:2"));
        QCOMPARE(soundRequests(), 1);
    }

    void editRecordsKeptPerRequest()
    {
        answerSoundOneLate();
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadBellEditInfo(501);
        request.loadBellEditInfo(502);
        QVERIFY(answers.waitFor(2));
        QCOMPARE(answers.text(), QStringLiteral("clip:502/2@1-3 clip:501/1@5-15"));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
    }

    void soundsAllInfo()
    {
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundsAllInfo(QStringLiteral("3,1,8"));
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.text(), QStringLiteral("list:3,1"));
        QCOMPARE(_service.requests().last().field(QStringLiteral("sound_ids")), QStringLiteral("3,1,8"));
    }

    void tryListenChain_data()
    {
        QTest::addColumn<int>("isBuy");
        QTest::newRow("not bought") << 0;
        QTest::newRow("bought") << 1;
    }

    void tryListenChain()
    {
        QFETCH(int, isBuy);
        const QString address = QStringLiteral("http://bells.invalid/601 试听.mp3");
        _sounds->addBell({601, QStringLiteral("铃声"), address, isBuy});
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadBellInfo(601);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.text(), QStringLiteral("bell:铃声"));
        const soundInfoEntity bell = answers.sounds.first();
        QCOMPARE(bell.source, address);
        QCOMPARE(bell.id, QString());
        QCOMPARE(bell.length, 0);
        QCOMPARE(bell.is_like, 0);
        const LocalRequest tryListen = _service.requestsTo(QStringLiteral("/bells/try-listen")).last();
        QCOMPARE(tryListen.field(QStringLiteral("bells_id")), QStringLiteral("601"));
        QCOMPARE(tryListen.field(QStringLiteral("is_buy")), QString::number(isBuy));
        // The sound cache is not disturbed: a sound with the ringtone's id still goes to the service.
        request.loadSoundInfo(601, 0);
        QVERIFY(answers.waitFor(2));
        QCOMPARE(answers.names.last(), QStringLiteral("failed:601/0"));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
    }

    void tryListenWithoutAnAddressEmitsNothing_data()
    {
        QTest::addColumn<QString>("source"); // as the service sends it
        QTest::newRow("empty source") << QString();
        QTest::newRow("not an address")
            << DemoSounds::encryptAddress(QStringLiteral("ftp://bells.invalid/1.mp3"));
        QTest::newRow("not under our key") << QStringLiteral("00112233445566778899aabbccddeeff");
        QTest::newRow("not hexadecimal") << QStringLiteral("http://bells.invalid/plain.mp3");
    }

    void tryListenWithoutAnAddressEmitsNothing()
    {
        QFETCH(QString, source);
        _sounds->addBell({601, QStringLiteral("铃声"), QString(), 0});
        _service.route("POST", QStringLiteral("/bells/try-listen"), [source](const LocalRequest&) {
            return LocalResponse::json(1, QStringLiteral("ok"),
                                       QJsonObject{{QStringLiteral("name"), QStringLiteral("n")},
                                                   {QStringLiteral("source"), source}});
        });
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadBellInfo(601);
        QVERIFY(_service.waitForRequests(2));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
        QCOMPARE(answers.text(), QString());
    }

    void timeoutAndDropReportAFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("dropped connection") << 0;
        QTest::newRow("malformed reply") << 1;
    }

    void timeoutAndDropReportAFailure()
    {
        QFETCH(int, kind);
        _service.script(QStringLiteral("/sound/info"),
                        kind == 0 ? LocalResponse::dropConnection()
                                  : LocalResponse::raw(200, "{\"state\":1,", "application/json"));
        TuvoMediaHttpRequest request;
        Answers answers(&request);
        request.loadSoundInfo(2, 0);
        QVERIFY(answers.waitFor(1));
        QCOMPARE(answers.text(), QStringLiteral("failed:2/0"));
        QTRY_COMPARE(request.findChildren<EntityNetworkReplyHolder*>().size(), 0);
        _service.clearScripts();
    }
};

TUVO_TEST_MAIN_CORE(TestTuvoMediaHttpRequest)
#include "tst_TuvoMediaHttpRequest.moc"
