// The cutting and upload workers: the real ffmpeg on a generated sound served over loopback, the
// upload to the local service's storage, each a thread that reports once and deletes itself.
#include "BellTestSupport.h"
#include "TestMain.h"
#include "bell/TuvoBellWorkers.h"
#include "bell/TuvoFfmpeg.h"
#include "bell/TuvoUploadBell.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// Stands in for the module: the slots the workers' results are connected to by name.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList results;
public slots:
    void slot_bellCutFinish(QString file) { results.append(QStringLiteral("cut:") + file); }
    void slot_bellCutFailed() { results.append(QStringLiteral("cut failed")); }
    void slot_uploadBellFinish(QString key) { results.append(QStringLiteral("uploaded:") + key); }
    void slot_uploadBellFailed() { results.append(QStringLiteral("upload failed")); }
};
} // namespace

class TestBellWorkers : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    DemoBells* _bells = nullptr;
    QTemporaryDir _folder;

private slots:
    void initTestCase()
    {
        _sounds = belltest::startService(&_service);
        QVERIFY(_sounds);
        QVERIFY(_folder.isValid());
    }

    void init()
    {
        delete _bells;
        _bells = new DemoBells(&_service);
        _service.clearScripts();
        TuvoUploadBell::setTimeoutForTesting(0);
        TuvoFfmpeg::setTimeoutForTesting(0);
    }

    void cut_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<double>("length");                                     // -1: the cut fails
        const QString sound = _sounds->mediaUrl(QStringLiteral("sound-1.mp3")); // 20 s
        QTest::newRow("3 s from 2 s") << sound << "2"
                                      << "3" << 3.0;
        QTest::newRow("10 s from 5.5 s") << sound << "5.5"
                                         << "10" << 10.0;
        QTest::newRow("past the end: no audio") << sound << "30"
                                                << "5" << -1.0;
        QTest::newRow("not found") << _sounds->mediaUrl(QStringLiteral("none.mp3")) << "0"
                                   << "3" << -1.0;
        QTest::newRow("not http") << QStringLiteral("/etc/hostname") << "0"
                                  << "3" << -1.0;
    }
    void cut()
    {
        QFETCH(QString, input);
        QFETCH(QString, start);
        QFETCH(QString, seconds);
        QFETCH(double, length);
        Receiver receiver;
        const QString output = _folder.filePath(QStringLiteral("cut.m4a"));
        // An earlier cut's output, and the partial file of a cut killed mid-way.
        const QString partial = _folder.filePath(QStringLiteral("cut.cutting.m4a"));
        for (const QString& path : {output, partial}) {
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("left by an earlier cut");
        }
        TuvoFfmpeg::startCut(&receiver, input, start, seconds, output);
        QCOMPARE(TuvoBellWorkers::count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results.size(), 1, 60000);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0); // deleted once its thread ended
        QVERIFY(!QFile::exists(partial));
        if (length < 0) {
            QCOMPARE(receiver.results, QStringList{QStringLiteral("cut failed")});
            QVERIFY(!QFile::exists(output));
            return;
        }
        QCOMPARE(receiver.results, QStringList{QStringLiteral("cut:") + output});
        // AAC frames are 1024 samples: the length is exact to within one frame.
        QVERIFY2(qAbs(belltest::audioSeconds(output) - length) < 0.05,
                 qPrintable(QString::number(belltest::audioSeconds(output))));
    }

    // Until a cut is whole the previous output stays as it was: a process killed mid-cut leaves it.
    void previousOutputStaysDuringCut()
    {
        _service.script(QStringLiteral("/media/sound-2.mp3"), LocalResponse::neverAnswer());
        const QString output = _folder.filePath(QStringLiteral("kept.m4a"));
        QFile previous(output);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("the previous cut");
        previous.close();
        Receiver receiver;
        TuvoFfmpeg::startCut(&receiver, _sounds->mediaUrl(QStringLiteral("sound-2.mp3")), QStringLiteral("0"),
                             QStringLiteral("1"), output);
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requestsTo(QStringLiteral("/media/sound-2.mp3")).isEmpty(), 20000);
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("the previous cut"));
        previous.close();
        TuvoBellWorkers::stopAll();
        QTRY_COMPARE(receiver.results, QStringList{QStringLiteral("cut failed")});
    }

    void missingProgramFails()
    {
        Receiver receiver;
        TuvoFfmpeg::setProgramPath(_folder.filePath(QStringLiteral("no-ffmpeg")));
        TuvoFfmpeg::startCut(&receiver, _sounds->mediaUrl(QStringLiteral("sound-1.mp3")), QStringLiteral("0"),
                             QStringLiteral("1"), _folder.filePath(QStringLiteral("x.m4a")));
        TuvoFfmpeg::setProgramPath(QString());
        QTRY_COMPARE(receiver.results, QStringList{QStringLiteral("cut failed")});
    }

    void hangingCutTimesOut()
    {
        _service.script(QStringLiteral("/media/sound-2.mp3"), LocalResponse::neverAnswer());
        TuvoFfmpeg::setTimeoutForTesting(1500);
        Receiver receiver;
        TuvoFfmpeg::startCut(&receiver, _sounds->mediaUrl(QStringLiteral("sound-2.mp3")), QStringLiteral("0"),
                             QStringLiteral("1"), _folder.filePath(QStringLiteral("y.m4a")));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results, QStringList{QStringLiteral("cut failed")}, 20000);
    }

    void stopAllEndsRunningWorkers()
    {
        _service.script(QStringLiteral("/media/sound-2.mp3"), LocalResponse::neverAnswer());
        _service.script(QStringLiteral("/upload"), LocalResponse::neverAnswer());
        Receiver receiver;
        TuvoFfmpeg::startCut(&receiver, _sounds->mediaUrl(QStringLiteral("sound-2.mp3")), QStringLiteral("0"),
                             QStringLiteral("1"), _folder.filePath(QStringLiteral("z.m4a")));
        const QString file = _folder.filePath(QStringLiteral("up.m4a"));
        QFile up(file);
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write("bytes");
        up.close();
        TuvoUploadBell::startUpload(&receiver, QStringLiteral("k"), file, DemoBells::kUploadToken);
        QTRY_VERIFY(!_service.requestsTo(QStringLiteral("/upload")).isEmpty());
        QCOMPARE(TuvoBellWorkers::count(), 2);
        TuvoBellWorkers::stopAll();
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        QCOMPARE(receiver.results.size(), 2);
        QVERIFY(receiver.results.contains(QStringLiteral("cut failed")));
        QVERIFY(receiver.results.contains(QStringLiteral("upload failed")));
    }

    void upload_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("script"); // 0 none, 1 never answer, 2 answers without a key
        QTest::addColumn<QString>("result");
        QTest::newRow("stored") << DemoBells::kUploadToken << 0 << "uploaded:key-1";
        QTest::newRow("no key answered: the one sent") << DemoBells::kUploadToken << 2 << "uploaded:key-1";
        QTest::newRow("rejected") << "forged" << 0 << "upload failed";
        QTest::newRow("timed out") << DemoBells::kUploadToken << 1 << "upload failed";
    }
    void upload()
    {
        QFETCH(QString, token);
        QFETCH(int, script);
        QFETCH(QString, result);
        if (script == 1) {
            _service.script(QStringLiteral("/upload"), LocalResponse::neverAnswer());
            TuvoUploadBell::setTimeoutForTesting(1000);
        } else if (script == 2) {
            _service.script(QStringLiteral("/upload"),
                            LocalResponse::raw(200, "{\"hash\":\"h\"}", "application/json"));
        }
        const QString file = _folder.filePath(QStringLiteral("upload.m4a"));
        QFile content(file);
        QVERIFY(content.open(QIODevice::WriteOnly));
        content.write("cut ringtone");
        content.close();
        Receiver receiver;
        TuvoUploadBell::startUpload(&receiver, QStringLiteral("key-1"), file, token);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results, QStringList{result}, 15000);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        QCOMPARE(_bells->uploads().size(), script == 0 && token == DemoBells::kUploadToken ? 1 : 0);
    }
};

TUVO_TEST_MAIN_CORE(TestBellWorkers)
#include "tst_BellWorkers.moc"
