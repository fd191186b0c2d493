// The cutting and upload workers: the real ffmpeg on a generated sound served over loopback, the
// upload to the local service's storage, each a thread that reports once and deletes itself.
#include "BellTestSupport.h"
#include "LogCapture.h"
#include "PeakGrowth.h"
#include "TestMain.h"
#include "bell/TuvoBellWorkers.h"
#include "bell/TuvoFfmpeg.h"
#include "bell/TuvoUploadBell.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>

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

// The sanitizer's allocator keeps freed memory from reuse for a while: resident memory then tells
// how much was allocated, not how much was held at once.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryTells = false;
#else
constexpr bool kMemoryTells = true;
#endif

// What a noisy stand-in writes to each of its streams.
const char kNoise[] = "yes 'stand-in noise' | head -c 134217728";
} // namespace

class TestBellWorkers : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    DemoBells* _bells = nullptr;
    QTemporaryDir _folder;

    // A shell script of that name in a folder of its own, where the cut looks for ffprobe beside
    // ffmpeg; in it the real programs are those on the PATH.
    QString standIn(const QString& name, const QByteArray& body)
    {
        const QString folder = _folder.filePath(QStringLiteral("bin"));
        QDir().mkpath(folder);
        QFile script(QDir(folder).filePath(name));
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            script.write("#!/bin/sh\n" + body + "\n") < 0) {
            return QString();
        }
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script.fileName();
    }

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
        QCOMPARE(QDir(_folder.path()).entryList({QStringLiteral("cut.source*")}, QDir::Files), QStringList());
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

    // However many cuts come at once, two fetch or run; the others wait their turn, in order, and
    // each still reports once.
    void cutsTakeTurns()
    {
        const int cuts = 6;
        for (int i = 0; i < cuts; ++i) {
            _service.script(QStringLiteral("/media/slow-%1.mp3").arg(i), LocalResponse::neverAnswer());
        }
        TuvoFfmpeg::setTimeoutForTesting(1500);
        Receiver receiver;
        for (int i = 0; i < cuts; ++i) {
            TuvoFfmpeg::startCut(&receiver, _service.baseUrl() + QStringLiteral("/media/slow-%1.mp3").arg(i),
                                 QStringLiteral("0"), QStringLiteral("1"),
                                 _folder.filePath(QStringLiteral("turn-%1.m4a").arg(i)));
        }
        const auto asked = [this] {
            QStringList paths;
            for (const LocalRequest& request : _service.requests()) {
                if (request.path.startsWith(QLatin1String("/media/slow-"))) {
                    paths << request.path;
                }
            }
            return paths;
        };
        QTRY_COMPARE(asked().size(), 2);
        QTest::qWait(500); // no third comes while the first two wait for their answers
        QCOMPARE(asked().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results.size(), cuts, 30000);
        QCOMPARE(receiver.results, QVector<QString>(cuts, QStringLiteral("cut failed")).toList());
        // In turn: two at a time, in the order they came (the two of a turn in either order).
        QStringList inOrder;
        for (int i = 0; i < cuts; ++i) {
            inOrder << QStringLiteral("/media/slow-%1.mp3").arg(i);
        }
        QStringList seen = asked();
        for (int turn = 0; turn < cuts; turn += 2) {
            std::sort(seen.begin() + turn, seen.begin() + turn + 2);
        }
        QCOMPARE(seen, inOrder);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
    }

    // A cut is audio only, whatever its source carries; and it reads at most the ringtone bound
    // from its source, declared or not, so a sound behind a larger header is not cut.
    void cutReadsBoundedAudio_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a video: its sound only") << "video" << true;
        QTest::newRow("past the bound, declared") << "large" << false;
        QTest::newRow("past the bound, not declared") << "large-undeclared" << false;
    }
    void cutReadsBoundedAudio()
    {
        QFETCH(QString, source);
        QFETCH(bool, cut);
        const QString path = QStringLiteral("/media/") + source;
        if (source == QLatin1String("video")) {
            const QString video = _folder.filePath(QStringLiteral("source.mp4"));
            QCOMPARE(
                QProcess::execute(QStringLiteral("ffmpeg"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=320x240:rate=25:duration=6"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-c:v"),
                                   QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                   QStringLiteral("-movflags"), QStringLiteral("+faststart"), video}),
                0);
            QFile file(video);
            QVERIFY(file.open(QIODevice::ReadOnly));
            _service.script(path, LocalResponse::raw(200, file.readAll(), "video/mp4"));
        } else {
            // An ID3 tag of padding, then the sound: the audio starts past 32 MiB.
            const int padding = 33 * 1024 * 1024;
            QByteArray body("ID3\x03\x00\x00", 6);
            for (int shift : {21, 14, 7, 0}) {
                body.append(char((padding >> shift) & 0x7f));
            }
            body.append(QByteArray(padding, '\0'));
            body.append(belltest::served(&_service, QStringLiteral("/media/sound-1.mp3")));
            LocalResponse response = LocalResponse::raw(200, body, "audio/mpeg");
            response.closeDelimited = source.endsWith(QLatin1String("undeclared"));
            _service.script(path, response);
        }
        Receiver receiver;
        const QString output = _folder.filePath(QStringLiteral("bounded.m4a"));
        TuvoFfmpeg::startCut(&receiver, _service.baseUrl() + path, QStringLiteral("1"), QStringLiteral("3"),
                             output);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results.size(), 1, 60000);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        QCOMPARE(receiver.results.first(),
                 cut ? QStringLiteral("cut:") + output : QStringLiteral("cut failed"));
        QCOMPARE(QDir(_folder.path()).entryList({QStringLiteral("bounded.*")}, QDir::Files),
                 cut ? QStringList{QStringLiteral("bounded.m4a")} : QStringList());
        if (cut) {
            QVERIFY(qAbs(belltest::audioSeconds(output) - 3.0) < 0.05);
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                         QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
                         QStringLiteral("csv=p=0"), output});
            QVERIFY(probe.waitForFinished(30000));
            QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("audio"));
        }
    }

    // ffmpeg and ffprobe print as much as their source makes them: what the cut keeps of it is a
    // few KiB (ffprobe's answer, the end of the error text for the log), and it ends as it would
    // in silence.
    void noisyProgramsKeepLittle_data()
    {
        QTest::addColumn<QByteArray>("ffmpeg");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a cut under the noise")
            << QByteArray(QByteArray(kNoise) + " >&2\n" + kNoise + "\nexec ffmpeg \"$@\"") << true;
        QTest::newRow("ffmpeg fails after the noise")
            << QByteArray(QByteArray(kNoise) + " >&2\n" + kNoise +
                          "\necho '\nstand-in: invalid data found' >&2\nexit 1")
            << false;
    }
    void noisyProgramsKeepLittle()
    {
        QFETCH(QByteArray, ffmpeg);
        QFETCH(bool, cut);
        const QString program = standIn(QStringLiteral("ffmpeg"), ffmpeg);
        // Its answer first, the noise after it.
        QVERIFY(!standIn(QStringLiteral("ffprobe"),
                         QByteArray(kNoise) + " >&2\nffprobe \"$@\"\ncode=$?\n" + kNoise + "\nexit $code")
                     .isEmpty());
        QVERIFY(!program.isEmpty());
        const LogCapture log;
        const PeakGrowth growth;
        Receiver receiver;
        const QString output = _folder.filePath(QStringLiteral("noisy.m4a"));
        TuvoFfmpeg::setProgramPath(program);
        TuvoFfmpeg::startCut(&receiver, _sounds->mediaUrl(QStringLiteral("sound-1.mp3")), QStringLiteral("1"),
                             QStringLiteral("3"), output);
        TuvoFfmpeg::setProgramPath(QString());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results.size(), 1, 120000);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        if (kMemoryTells && growth.reset()) {
            QVERIFY2(growth.mib() < 64, qPrintable(QString::number(growth.mib())));
        }
        if (cut) {
            QCOMPARE(receiver.results, QStringList{QStringLiteral("cut:") + output});
            QVERIFY(qAbs(belltest::audioSeconds(output) - 3.0) < 0.05);
            return;
        }
        QCOMPARE(receiver.results, QStringList{QStringLiteral("cut failed")});
        const QStringList lines = log.lines().filter(QStringLiteral("tuvoffmpeg ffmpeg exited with 1:"));
        QCOMPARE(lines.size(), 1);
        // The end of what it printed, the noise before its last words.
        QVERIFY2(lines.first().endsWith(QLatin1String(" stand-in: invalid data found")) &&
                     lines.first().contains(QLatin1String("stand-in noise stand-in noise")),
                 qPrintable(lines.first().right(200)));
        QVERIFY2(lines.first().size() < 1100, qPrintable(QString::number(lines.first().size())));
    }

    // However a cut ends, its fetched source goes with it, as does a copy a killed process left
    // under its name; nothing of the cut is left beside its output.
    void sourceGoesWithTheCut_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("not http: never fetched") << "not http";
        QTest::newRow("stopped waiting its turn") << "waiting";
        QTest::newRow("stopped while fetching") << "fetching";
        QTest::newRow("ffmpeg fails") << "fails";
        QTest::newRow("stopped while ffmpeg runs") << "running";
    }
    void sourceGoesWithTheCut()
    {
        QFETCH(QString, end);
        const QStringList leftBehind{QStringLiteral("left.*")};
        for (const QString& name : QDir(_folder.path()).entryList(leftBehind, QDir::Files | QDir::Hidden)) {
            QFile::remove(_folder.filePath(name));
        }
        const QString started = _folder.filePath(QStringLiteral("started"));
        QFile::remove(started);
        if (end == QLatin1String("fails")) {
            TuvoFfmpeg::setProgramPath(standIn(QStringLiteral("ffmpeg"), "exit 1"));
        } else if (end == QLatin1String("running")) {
            TuvoFfmpeg::setProgramPath(standIn(QStringLiteral("ffmpeg"),
                                               "touch '" + QFile::encodeName(started) + "'\nexec sleep 60"));
        }
        const QString stalling = QStringLiteral("/media/stalling.mp3");
        _service.script(stalling,
                        LocalResponse::stallMidBody(
                            LocalResponse::raw(200, QByteArray(64 * 1024, 'x'), "audio/mpeg"), 4096));
        Receiver holders;
        if (end == QLatin1String("waiting")) {
            for (const QString& name : {QStringLiteral("hold-0.mp3"), QStringLiteral("hold-1.mp3")}) {
                _service.script(QStringLiteral("/media/") + name, LocalResponse::neverAnswer());
                TuvoFfmpeg::startCut(&holders, _service.baseUrl() + QStringLiteral("/media/") + name,
                                     QStringLiteral("0"), QStringLiteral("1"),
                                     _folder.filePath(name + ".m4a"));
            }
        }
        const QString input = end == QLatin1String("not http") ? QStringLiteral("/etc/hostname")
                              : end == QLatin1String("fetching")
                                  ? _service.baseUrl() + stalling
                                  : _sounds->mediaUrl(QStringLiteral("sound-1.mp3"));
        const QString copy =
            _folder.filePath(end == QLatin1String("not http") ? QStringLiteral("left.source")
                                                              : QStringLiteral("left.source.mp3"));
        QFile killed(copy);
        QVERIFY(killed.open(QIODevice::WriteOnly));
        killed.write("a source a killed process left");
        killed.close();
        Receiver receiver;
        TuvoFfmpeg* worker = TuvoFfmpeg::startCut(&receiver, input, QStringLiteral("0"), QStringLiteral("1"),
                                                  _folder.filePath(QStringLiteral("left.m4a")));
        TuvoFfmpeg::setProgramPath(QString());
        if (end == QLatin1String("waiting")) {
            QCOMPARE(TuvoFfmpeg::waitingCount(), 1);
            worker->stop();
        } else if (end == QLatin1String("fetching")) {
            // Some of the body is in the download's temporary file.
            QTRY_VERIFY_WITH_TIMEOUT(QDir(_folder.path())
                                             .entryList(leftBehind, QDir::Files)
                                             .filter(QStringLiteral(".tuvo{"))
                                             .size() == 1,
                                     20000);
            TuvoBellWorkers::stopAll();
        } else if (end == QLatin1String("running")) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
            // ffmpeg has the fetched copy, not the one left.
            QVERIFY(QFileInfo(copy).size() > 1000);
            TuvoBellWorkers::stopAll();
        }
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results, QStringList{QStringLiteral("cut failed")}, 30000);
        TuvoBellWorkers::stopAll();
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        QCOMPARE(QDir(_folder.path()).entryList(leftBehind, QDir::Files | QDir::Hidden), QStringList());
        _service.clearScripts();
    }

    void upload_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("script"); // 0 none, 1 never answer, 2 answers without a key, 3 a bare 500
        QTest::addColumn<QString>("result");
        QTest::newRow("stored") << DemoBells::kUploadToken << 0 << "uploaded:key-1";
        QTest::newRow("no key answered: the one sent") << DemoBells::kUploadToken << 2 << "uploaded:key-1";
        QTest::newRow("rejected") << "forged" << 0 << "upload failed";
        QTest::newRow("rejected without a reason") << DemoBells::kUploadToken << 3 << "upload failed";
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
        } else if (script == 3) {
            _service.script(QStringLiteral("/upload"), LocalResponse::raw(500, "no"));
        }
        const LogCapture log;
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
        // The storage's address is logged without its port, also inside the transport's error.
        QCOMPARE(log.count(_service.baseUrl()), 0);
        QVERIFY(log.count(QStringLiteral("http://127.0.0.1/upload")) > 0);
        // No line carries a raw control character, a tab included.
        const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        for (const QString& line : qAsConst(LogCapture::lines())) {
            QVERIFY2(!control.match(line).hasMatch(), qPrintable(line));
        }
    }
};

TUVO_TEST_MAIN_CORE(TestBellWorkers)
#include "tst_BellWorkers.moc"
