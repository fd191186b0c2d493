// The update road through the real program against the local service: after login the service
// offers a newer version, the user accepts, the installer downloads, its signature is checked and
// only a good one starts, once, before the program ends with 666 a second later. Installers are
// signed here and now with a test CA. What starts is the file that was checked: a file put in place
// of the download right after the check never starts.
#include "DemoUpdate.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "ProbeProcess.h"
#include "TestMain.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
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

// A folder holding an "osslsigncode" that runs the real one and then, as another process could
// right after the check, puts TUVO_SWAP_WITH in place of TUVO_SWAP_TARGET ("checked": the very file
// the tool was asked about).
bool writeSwappingTool(const QString& folder)
{
    const QString real = QStandardPaths::findExecutable(QStringLiteral("osslsigncode"));
    QFile tool(folder + QStringLiteral("/osslsigncode"));
    if (real.isEmpty() || !tool.open(QIODevice::WriteOnly)) {
        return false;
    }
    tool.write("#!/bin/sh\n\"" + QFile::encodeName(real) +
               "\" \"$@\"\ncode=$?\n"
               "in=; previous=\nfor argument in \"$@\"; do\n"
               "  [ \"$previous\" = -in ] && in=$argument\n  previous=$argument\ndone\n"
               "target=$TUVO_SWAP_TARGET\n[ \"$target\" = checked ] && target=$in\n"
               "cp \"$TUVO_SWAP_WITH\" \"$target.swap\" && chmod 0755 \"$target.swap\" && "
               "mv -f \"$target.swap\" \"$target\"\n"
               "exit $code\n");
    tool.close();
    return tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        // "cached": the downloaded file is replaced right after the check; "checked": the file
        // the check read is.
        QTest::addColumn<QString>("swap");

        QTest::newRow("good signature") << "good"
                                        << "pin"
                                        << ""
                                        << "1" << 0 << 0 << 1 << true << "";
        QTest::newRow("unsigned") << "unsigned"
                                  << "pin"
                                  << ""
                                  << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("tampered") << "tampered"
                                  << "pin"
                                  << ""
                                  << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("foreign CA") << "foreign"
                                    << "foreign"
                                    << ""
                                    << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("expired") << "expired"
                                 << "expired"
                                 << ""
                                 << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("other publisher") << "other"
                                         << "pin"
                                         << ""
                                         << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("no pin configured") << "good"
                                           << ""
                                           << ""
                                           << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("rejected, retried, rejected again") << "tampered"
                                                           << "pin"
                                                           << ""
                                                           << "1,1,0" << 0 << 2 << 2 << false << "";
        QTest::newRow("failed download, then retry") << "good"
                                                     << "pin"
                                                     << ""
                                                     << "1,1" << 1 << 1 << 2 << true << "";
        QTest::newRow("earlier good file: reused and checked") << "good"
                                                               << "pin"
                                                               << "good"
                                                               << "1" << 0 << 0 << 0 << true << "";
        QTest::newRow("earlier tampered file: checked, removed, downloaded again")
            << "good"
            << "pin"
            << "tampered"
            << "1,1" << 0 << 1 << 1 << true << "";
        QTest::newRow("a line appended after the signature block") << "trailing"
                                                                   << "pin"
                                                                   << ""
                                                                   << "1,0" << 0 << 1 << 1 << false << "";
        QTest::newRow("download replaced right after the check: the checked file starts")
            << "good"
            << "pin"
            << ""
            << "1" << 0 << 0 << 1 << true << "cached";
        QTest::newRow("checked file replaced right after the check: nothing starts")
            << "good"
            << "pin"
            << ""
            << "1,0" << 0 << 1 << 1 << false << "checked";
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
        QFETCH(QString, swap);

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
        // The probe's data folder is named after its executable.
        const QString installerFolder =
            data.filePath(QFileInfo(QStringLiteral(TUVO_LOGIN_PROBE_PATH)).fileName() +
                          QStringLiteral("/download/installer"));
        QTemporaryDir tools;
        if (!swap.isEmpty()) {
            QVERIFY(writeSwappingTool(tools.path()));
            environment.insert(QStringLiteral("PATH"),
                               tools.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
            environment.insert(QStringLiteral("TUVO_SWAP_WITH"), _installers.filePath("unsigned.ps1"));
            environment.insert(QStringLiteral("TUVO_SWAP_TARGET"),
                               swap == QLatin1String("checked")
                                   ? swap
                                   : installerFolder + QLatin1Char('/') +
                                         NetWorkDownloadReplyHolder::cacheFileName(address));
        }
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

        QCOMPARE(QString::fromUtf8(lineAfter(probe.out, "installer folder ")), installerFolder);
        const QString cached =
            installerFolder + QLatin1Char('/') + NetWorkDownloadReplyHolder::cacheFileName(address);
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
            // Rejected files do not stay in the download cache, nor their checked copies.
            QTRY_VERIFY(!QFile::exists(cached));
            QVERIFY(QDir(installerFolder + QStringLiteral("/verified")).isEmpty());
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
