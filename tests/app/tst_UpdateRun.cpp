// The update road through the real program against the local service: after login the service
// offers a newer version, the user accepts, the installer downloads, its signature is checked and
// only a good one starts, once, before the program ends with 666 a second later. Installers are
// signed here and now with a test CA.
#include "DemoUpdate.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "ProbeProcess.h"
#include "TestMain.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
const char kRetryQuestion[] = "box 升级失败,是否重新升级?";
const QString kFileName = QStringLiteral("tuvoSetup.ps1");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line of the probe's output that starts with prefix, without it.
QByteArray lineAfter(const QByteArray& out, const QByteArray& prefix)
{
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return QByteArray();
}
} // namespace

class TestUpdateRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_installers.isValid());
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral(TUVO_MAKE_INSTALLERS), {_installers.path()});
        QVERIFY(make.waitForFinished(120000));
        QVERIFY2(make.exitCode() == 0, make.readAll().constData());
        LocalServiceDemo::install(&_service);
        QVERIFY(_service.start());
    }

    void updateRoad_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("preload");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("failedDownloads");
        QTest::addColumn<int>("retryQuestions");
        QTest::addColumn<int>("downloads");
        QTest::addColumn<bool>("starts");

        QTest::newRow("good signature") << "good"
                                        << "pin"
                                        << ""
                                        << "1" << 0 << 0 << 1 << true;
        QTest::newRow("unsigned") << "unsigned"
                                  << "pin"
                                  << ""
                                  << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("tampered") << "tampered"
                                  << "pin"
                                  << ""
                                  << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("foreign CA") << "foreign"
                                    << "foreign"
                                    << ""
                                    << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("expired") << "expired"
                                 << "expired"
                                 << ""
                                 << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("other publisher") << "other"
                                         << "pin"
                                         << ""
                                         << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("no pin configured") << "good"
                                           << ""
                                           << ""
                                           << "1,0" << 0 << 1 << 1 << false;
        QTest::newRow("rejected, retried, rejected again") << "tampered"
                                                           << "pin"
                                                           << ""
                                                           << "1,1,0" << 0 << 2 << 2 << false;
        QTest::newRow("failed download, then retry") << "good"
                                                     << "pin"
                                                     << ""
                                                     << "1,1" << 1 << 1 << 2 << true;
        QTest::newRow("earlier good file: reused and checked") << "good"
                                                               << "pin"
                                                               << "good"
                                                               << "1" << 0 << 0 << 0 << true;
        QTest::newRow("earlier tampered file: checked, removed, downloaded again")
            << "good"
            << "pin"
            << "tampered"
            << "1,1" << 0 << 1 << 1 << true;
    }

    void updateRoad()
    {
        QFETCH(QString, served);
        QFETCH(QString, pin);
        QFETCH(QString, preload);
        QFETCH(QString, answers);
        QFETCH(int, failedDownloads);
        QFETCH(int, retryQuestions);
        QFETCH(int, downloads);
        QFETCH(bool, starts);

        const QString started = _installers.filePath(QStringLiteral("started"));
        QFile::remove(started);
        QTemporaryDir data;
        const QString installerPath = DemoUpdate::installerPath(kFileName);
        DemoUpdate::offer(&_service, QStringLiteral("1.1.6"), readAll(_installers.filePath(served + ".ps1")),
                          kFileName);
        _service.clearScripts();
        if (failedDownloads > 0) {
            _service.script(installerPath, LocalResponse::raw(500, "busy"), failedDownloads);
        }
        _service.clearRequests();

        QHash<QString, QString> environment{
            {QStringLiteral("XDG_DATA_HOME"), data.path()},
            {QStringLiteral("TUVO_PROBE_ANSWERS"), answers},
            {QStringLiteral("TUVO_PROBE_CA_FILE"), _installers.filePath("ca.pem")}};
        environment.insert(
            QStringLiteral("TUVO_PROBE_PIN"),
            pin.isEmpty() ? QString()
                          : QString::fromLatin1(readAll(_installers.filePath(pin + ".sha256")).trimmed()));
        const QString address = _service.baseUrl() + installerPath;
        if (!preload.isEmpty()) {
            environment.insert(QStringLiteral("TUVO_PROBE_PRELOAD"),
                               _installers.filePath(preload + ".ps1") + QLatin1Char(':') + address);
        }
        Probe probe(_service.baseUrl(), true, environment);
        QVERIFY2(probe.says("update window shown"), probe.err.right(4000).constData());
        QVERIFY(probe.out.contains("box " + DemoUpdate::kDescription.toUtf8() + '\n'));
        if (!preload.isEmpty()) {
            QVERIFY(probe.out.contains("preloaded\n"));
        }

        const QString cached = QString::fromUtf8(lineAfter(probe.out, "installer folder ")) +
                               QLatin1Char('/') + NetWorkDownloadReplyHolder::cacheFileName(address);
        if (starts) {
            QVERIFY2(probe.ends(), probe.out.constData());
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            QCOMPARE(probe.exitCode(), 154);
            QVERIFY(probe.out.endsWith("tuvoMain returned 666\n"));
            // One second after the installer started, with a wide margin for a busy machine.
            const int quitAfter = lineAfter(probe.out, "quit after update ").split(' ').value(0).toInt();
            QVERIFY2(quitAfter >= 950 && quitAfter < 5000, probe.out.constData());
            qInfo("the program ended %d ms after the installer started", quitAfter);
            QTRY_VERIFY(QFile::exists(started));
            QCOMPARE(readAll(started).count('\n'), 1);
            QVERIFY(readAll(started).endsWith(" good\n"));
        } else {
            QVERIFY2(probe.says("answers done"), probe.out.constData());
            QVERIFY(probe.says(kRetryQuestion, retryQuestions, 30000));
            // Rejected files do not stay in the download cache.
            QTRY_VERIFY(!QFile::exists(cached));
            probe.tell("quit");
            QVERIFY(probe.ends());
            QCOMPARE(probe.exitCode(), 0);
            QVERIFY(!QFile::exists(started));
        }
        QCOMPARE(probe.out.count(kRetryQuestion), retryQuestions);
        QCOMPARE(_service.requestsTo(installerPath).size(), downloads);
    }

private:
    QTemporaryDir _installers;
    LocalService _service;
};

TUVO_TEST_MAIN_CORE(TestUpdateRun)
#include "tst_UpdateRun.moc"
