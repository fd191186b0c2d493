// The installer signature check with the real osslsigncode, against installers and certificates
// made at test time: only the pinned publisher's intact signature under the pinned CA passes;
// everything else, and a missing tool, pin or file, or a tool that hangs, fails closed.
#include "TestMain.h"
#include "platform/system/InstallerLauncher.h"
#include "platform/system/InstallerVerifier.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using Result = InstallerVerifier::Result;
// Declaring Result a metatype, with qRegisterMetaType in initTestCase, lets it be held in a
// QVariant: QSignalSpy stores signal arguments that way, and the data rows hold Result columns.
Q_DECLARE_METATYPE(InstallerVerifier::Result)

namespace {
// Returns the file's content with surrounding whitespace trimmed, or an empty array when the file
// cannot be opened. The trim keeps a trailing newline in a .sha256 file out of the pin.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

class TestInstallerVerifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verifies_data();
    void verifies();
    void failsClosedWithoutItsTool();
    void hangingToolTimesOut();
    void reportsFromTheEventLoopOnce();
    void deletedWhileRunningReportsNothing();
    void launcherStartsOnlyFiles();
    void cleanup();

private:
    // Every fixture file lives in one temporary folder that belongs to the test object. An empty
    // name resolves to the folder itself, which the "a folder" row relies on.
    QString path(const QString& name) const { return _folder.filePath(name); }
    // Reads the pin stored beside a certificate as <name>.sha256. An unreadable file gives an
    // empty pin.
    QString pin(const QString& name) const { return QString::fromLatin1(readAll(path(name + ".sha256"))); }
    Result verifyNow(InstallerVerifier* verifier, const QString& file);

    // QTemporaryDir removes the folder and everything made in it when the test object is
    // destroyed.
    QTemporaryDir _folder;
};

void TestInstallerVerifier::initTestCase()
{
    qRegisterMetaType<InstallerVerifier::Result>();
    QVERIFY(_folder.isValid());
    // Runs the program named by TUVO_MAKE_INSTALLERS on the folder, allowing it up to 120 s. Its
    // stdout and stderr are merged, so its whole output becomes the failure message when it exits
    // non-zero.
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral(TUVO_MAKE_INSTALLERS), {_folder.path()});
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitCode() == 0, make.readAll().constData());
}

// Runs after every test function. It resets the tool and timeout overrides with an empty path and
// zero, so an override set by one test does not carry into the next.
void TestInstallerVerifier::cleanup()
{
    InstallerVerifier::setToolForTesting(QString());
    InstallerVerifier::setTimeoutForTesting(0);
}

Result TestInstallerVerifier::verifyNow(InstallerVerifier* verifier, const QString& file)
{
    // The spy is attached before verify() is called, so a report delivered later from the event
    // loop is not missed. Waiting up to 60 s, it returns the first argument of the first emission.
    // A spy that never fires also yields TimedOut.
    QSignalSpy finished(verifier, &InstallerVerifier::signal_finished);
    verifier->verify(file);
    if (!finished.wait(60000)) {
        return Result::TimedOut;
    }
    return finished.at(0).at(0).value<Result>();
}

// Each row names an installer and a CA file in the folder, the pin to load, and a change to that
// pin. "upper" upper-cases it, "short" drops its last two characters, and "nothex" puts 'g' in
// place of its first character.
void TestInstallerVerifier::verifies_data()
{
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("pinName");
    QTest::addColumn<QString>("pinOverride");
    QTest::addColumn<Result>("result");

    QTest::newRow("pinned publisher") << "good.ps1"
                                      << "ca.pem"
                                      << "pin"
                                      << "" << Result::Verified;
    QTest::newRow("pin in upper case") << "good.ps1"
                                       << "ca.pem"
                                       << "pin"
                                       << "upper" << Result::Verified;
    QTest::newRow("unsigned") << "unsigned.ps1"
                              << "ca.pem"
                              << "pin"
                              << "" << Result::Rejected;
    QTest::newRow("tampered") << "tampered.ps1"
                              << "ca.pem"
                              << "pin"
                              << "" << Result::Rejected;
    QTest::newRow("foreign CA, its own pin") << "foreign.ps1"
                                             << "ca.pem"
                                             << "foreign"
                                             << "" << Result::Rejected;
    QTest::newRow("expired, its own pin") << "expired.ps1"
                                          << "ca.pem"
                                          << "expired"
                                          << "" << Result::Rejected;
    QTest::newRow("other publisher of the CA") << "other.ps1"
                                               << "ca.pem"
                                               << "pin"
                                               << "" << Result::Rejected;
    QTest::newRow("another certificate pinned") << "good.ps1"
                                                << "ca.pem"
                                                << "foreign"
                                                << "" << Result::Rejected;
    // An empty CA name makes the test pass a null CA path, not a path inside the folder.
    QTest::newRow("no CA file") << "good.ps1"
                                << ""
                                << "pin"
                                << "" << Result::NoPin;
    QTest::newRow("CA file missing") << "good.ps1"
                                     << "missing.pem"
                                     << "pin"
                                     << "" << Result::NoPin;
    QTest::newRow("no pin") << "good.ps1"
                            << "ca.pem"
                            << ""
                            << "" << Result::NoPin;
    QTest::newRow("pin too short") << "good.ps1"
                                   << "ca.pem"
                                   << "pin"
                                   << "short" << Result::NoPin;
    QTest::newRow("pin not hexadecimal") << "good.ps1"
                                         << "ca.pem"
                                         << "pin"
                                         << "nothex" << Result::NoPin;
    QTest::newRow("no installer") << "missing.ps1"
                                  << "ca.pem"
                                  << "pin"
                                  << "" << Result::NoFile;
    // An empty installer name makes path() resolve to the folder itself, so a directory is handed
    // in where a file is expected.
    QTest::newRow("a folder") << ""
                              << "ca.pem"
                              << "pin"
                              << "" << Result::NoFile;
}

void TestInstallerVerifier::verifies()
{
    QFETCH(QString, installer);
    QFETCH(QString, caFile);
    QFETCH(QString, pinName);
    QFETCH(QString, pinOverride);
    QFETCH(Result, result);
    // An empty pinName gives a null pin without reading any file.
    QString leaf = pinName.isEmpty() ? QString() : pin(pinName);
    if (pinOverride == QLatin1String("upper")) {
        leaf = leaf.toUpper();
    } else if (pinOverride == QLatin1String("short")) {
        leaf.chop(2);
    } else if (pinOverride == QLatin1String("nothex")) {
        leaf.replace(0, 1, QLatin1Char('g'));
    }
    // The verifier has no parent and lives on the stack for this row only.
    InstallerVerifier verifier(caFile.isEmpty() ? QString() : path(caFile), leaf, nullptr);
    QCOMPARE(verifyNow(&verifier, path(installer)), result);
    // Once it has reported, the verifier no longer counts as running.
    QVERIFY(!verifier.isRunning());
}

void TestInstallerVerifier::failsClosedWithoutItsTool()
{
    // The first check points at a tool path where no file exists. The second writes a script,
    // which QFile creates without execute permission. Both must end as NoTool.
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    InstallerVerifier::setToolForTesting(path("no-such-tool"));
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::NoTool);
    // A tool that is there but cannot run.
    QFile notExecutable(path("not-executable"));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\nexit 0\n");
    notExecutable.close();
    InstallerVerifier::setToolForTesting(notExecutable.fileName());
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::NoTool);
}

void TestInstallerVerifier::hangingToolTimesOut()
{
    QFile hanging(path("hanging-tool"));
    QVERIFY(hanging.open(QIODevice::WriteOnly));
    // exec replaces the shell with sleep, so the process the verifier started is the one that
    // sleeps for 60 s. With the timeout at 300 ms, the check must end as TimedOut and the verifier
    // must stop running.
    hanging.write("#!/bin/sh\nexec sleep 60\n");
    hanging.close();
    QVERIFY(hanging.setPermissions(hanging.permissions() | QFileDevice::ExeOwner));
    InstallerVerifier::setToolForTesting(hanging.fileName());
    InstallerVerifier::setTimeoutForTesting(300);
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::TimedOut);
    QVERIFY(!verifier.isRunning());
    // The killed tool is gone: a second check runs afresh and times out again.
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::TimedOut);
}

// Even for a missing file, verify() reports nothing before returning: the spy is empty and the
// verifier still counts as running. The second verify() takes over. The extra 100 ms wait gives
// any late report from the first call time to arrive before the count is checked.
void TestInstallerVerifier::reportsFromTheEventLoopOnce()
{
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QSignalSpy finished(&verifier, &InstallerVerifier::signal_finished);
    verifier.verify(path("missing.ps1"));
    QCOMPARE(finished.size(), 0);
    QVERIFY(verifier.isRunning());
    // A second call replaces the first: one report, for the second file.
    verifier.verify(path("good.ps1"));
    QVERIFY(finished.wait(60000));
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<Result>(), Result::Verified);
}

// The verifier is destroyed at the end of the block while its check is still running. Waiting 200
// ms afterwards shows that no report arrives for the destroyed object.
void TestInstallerVerifier::deletedWhileRunningReportsNothing()
{
    int reports = 0;
    {
        InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
        connect(&verifier, &InstallerVerifier::signal_finished, this, [&reports] { ++reports; });
        verifier.verify(path("good.ps1"));
        QVERIFY(verifier.isRunning());
    }
    QTest::qWait(200);
    QCOMPARE(reports, 0);
}

void TestInstallerVerifier::launcherStartsOnlyFiles()
{
    // The file "started" is removed first, so output left by an earlier run cannot satisfy the
    // final check.
    const QString started = path("started");
    QFile::remove(started);
    // startDetached refuses a missing path and a folder. It accepts the generated script and must
    // leave it executable by its owner, before the "started" file comes to end with " good".
    QVERIFY(!InstallerLauncher::startDetached(path("missing.ps1")));
    QVERIFY(!InstallerLauncher::startDetached(_folder.path()));
    QVERIFY(InstallerLauncher::startDetached(path("good.ps1")));
    QVERIFY(QFileInfo(path("good.ps1")).permissions() & QFileDevice::ExeOwner);
    QTRY_VERIFY(readAll(started).endsWith(" good"));
}

TUVO_TEST_MAIN_CORE(TestInstallerVerifier)
#include "tst_InstallerVerifier.moc"
