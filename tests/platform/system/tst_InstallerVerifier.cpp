// The installer signature check with the real osslsigncode, against installers and certificates
// made at test time: only the pinned publisher's intact signature under the pinned CA, with nothing
// after its signature block, passes; everything else, and a missing tool, pin or file, or a tool
// that hangs, fails closed. What starts is the private copy that was checked, unchanged.
#include "TestMain.h"
#include "core/AppPaths.h"
#include "platform/system/CheckedInstaller.h"
#include "platform/system/InstallerLauncher.h"
#include "platform/system/InstallerVerifier.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using Result = InstallerVerifier::Result;
// Lets QSignalSpy hold, and QTest compare, the Result values that signal_finished carries; the
// runtime registration in initTestCase is needed as well for the spy to store them.
Q_DECLARE_METATYPE(InstallerVerifier::Result)

namespace {
// Returns the file's contents with surrounding whitespace removed, or an empty array when it
// cannot be opened. Trimming turns a pin file's trailing newline into a bare digest, and lets a
// one-line marker written by an installer be compared exactly.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

// Each test builds its own InstallerVerifier from files made once in initTestCase. The tool and
// timeout overrides are set through static calls, so cleanup must undo them or they would reach
// the next test.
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
    void checksAPrivateCopy();
    void rejectedCopyGoes();
    void copyFolderOfAnotherUserIsRefused();
    void swapAfterTheCheckStartsTheCheckedFile();
    void launcherRefusesAChangedCopy_data();
    void launcherRefusesAChangedCopy();
    void launcherStartsOnlyTheCheckedFile();
    void installerGetsTheUsersMask();
    void cleanup();

private:
    QString path(const QString& name) const { return _folder.filePath(name); }
    // Reads the digest pinned for the certificate called name from name.sha256 in the test folder;
    // a name with no such file gives an empty pin.
    QString pin(const QString& name) const { return QString::fromLatin1(readAll(path(name + ".sha256"))); }
    Result verifyNow(InstallerVerifier* verifier, const QString& file);
    // A verifier with the pinned publisher's pin, and the copy it checked of name.
    CheckedInstaller verifiedCopy(InstallerVerifier* verifier, const QString& name);

    // Holds the generated installers, CA files and pin files, and the scripts a test writes
    // itself; it and everything in it is removed when the test object goes.
    QTemporaryDir _folder;
};

void TestInstallerVerifier::initTestCase()
{
    // Registered before any spy is made, so QSignalSpy can store the Result argument.
    qRegisterMetaType<InstallerVerifier::Result>();
    QVERIFY(_folder.isValid());
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    // TUVO_MAKE_INSTALLERS is a script path fixed at build time; it fills the folder with every
    // installer, CA and pin file the rows below name. Merged channels put its error output into
    // the failure message.
    make.start(QStringLiteral(TUVO_MAKE_INSTALLERS), {_folder.path()});
    // Two minutes, since certificates and signatures are made here; a script that hangs fails the
    // whole test case.
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitCode() == 0, make.readAll().constData());
}

void TestInstallerVerifier::cleanup()
{
    // Runs after every test function, so a missing or hanging tool, or a short timeout, set by one
    // test never reaches the next.
    InstallerVerifier::setToolForTesting(QString());
    InstallerVerifier::setTimeoutForTesting(0);
}

// Starts a check and waits for its report. If none comes within 60 s the answer is TimedOut as
// well, so a caller cannot tell a verifier timeout from no report at all. The result is the first
// argument of the first emission.
Result TestInstallerVerifier::verifyNow(InstallerVerifier* verifier, const QString& file)
{
    QSignalSpy finished(verifier, &InstallerVerifier::signal_finished);
    verifier->verify(file);
    if (!finished.wait(60000)) {
        return Result::TimedOut;
    }
    return finished.at(0).at(0).value<Result>();
}

void TestInstallerVerifier::verifies_data()
{
    // Each row gives the installer and CA file in the test folder, the certificate whose .sha256
    // file supplies the pin, a change verifies() makes to that pin, and the expected result.
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("pinName");
    QTest::addColumn<QString>("pinOverride");
    QTest::addColumn<Result>("result");

    QTest::newRow("pinned publisher") << "good.ps1"
                                      << "ca.pem"
                                      << "pin"
                                      << "" << Result::Verified;
    // The same digest in upper-case hex must still match.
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
    // Pinning the signer's own certificate leaves the CA as the only mismatch, so the pin alone
    // cannot be what rejects these two rows.
    QTest::newRow("foreign CA, its own pin") << "foreign.ps1"
                                             << "ca.pem"
                                             << "foreign"
                                             << "" << Result::Rejected;
    QTest::newRow("expired, its own pin") << "expired.ps1"
                                          << "ca.pem"
                                          << "expired"
                                          << "" << Result::Rejected;
    // appended.ps1 and trailing.ps1 carry bytes after the signature block; both must be rejected
    // even with the right pin and CA.
    QTest::newRow("appended after the signature") << "appended.ps1"
                                                  << "ca.pem"
                                                  << "pin"
                                                  << "" << Result::Rejected;
    QTest::newRow("appended to a script without exit") << "trailing.ps1"
                                                       << "ca.pem"
                                                       << "pin"
                                                       << "" << Result::Rejected;
    QTest::newRow("other publisher of the CA") << "other.ps1"
                                               << "ca.pem"
                                               << "pin"
                                               << "" << Result::Rejected;
    // The intact good.ps1 still fails when the pin names another certificate.
    QTest::newRow("another certificate pinned") << "good.ps1"
                                                << "ca.pem"
                                                << "foreign"
                                                << "" << Result::Rejected;
    // An empty CA column becomes a null path in verifies().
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
    // A pin shortened or made non-hex is reported as NoPin, not Rejected: it is not treated as a
    // pin at all.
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
    // An empty name makes path() return the folder itself, which is not a file.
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
    // No pin name gives a null pin; otherwise the digest read from the file, changed below as the
    // row asks.
    QString leaf = pinName.isEmpty() ? QString() : pin(pinName);
    if (pinOverride == QLatin1String("upper")) {
        leaf = leaf.toUpper();
    } else if (pinOverride == QLatin1String("short")) {
        // Drops the last two hex digits: a 64-digit SHA-256 digest becomes 62.
        leaf.chop(2);
    } else if (pinOverride == QLatin1String("nothex")) {
        // Overwrites the first digit with 'g', keeping the length but leaving hexadecimal.
        leaf.replace(0, 1, QLatin1Char('g'));
    }
    InstallerVerifier verifier(caFile.isEmpty() ? QString() : path(caFile), leaf, nullptr);
    QCOMPARE(verifyNow(&verifier, path(installer)), result);
    // Whatever the result, the verifier is idle once it has reported.
    QVERIFY(!verifier.isRunning());
}

void TestInstallerVerifier::failsClosedWithoutItsTool()
{
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    // A tool path with no file behind it.
    InstallerVerifier::setToolForTesting(path("no-such-tool"));
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::NoTool);
    // A tool that is there but cannot run.
    QFile notExecutable(path("not-executable"));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\nexit 0\n");
    notExecutable.close();
    // The file was created by QFile without any execute bit, unlike hanging-tool below, so
    // starting it fails even though it exists.
    InstallerVerifier::setToolForTesting(notExecutable.fileName());
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::NoTool);
}

void TestInstallerVerifier::hangingToolTimesOut()
{
    QFile hanging(path("hanging-tool"));
    QVERIFY(hanging.open(QIODevice::WriteOnly));
    // exec makes sleep replace the shell, so killing the process the verifier started ends the
    // sleep itself instead of leaving it behind a killed shell.
    hanging.write("#!/bin/sh\nexec sleep 60\n");
    hanging.close();
    QVERIFY(hanging.setPermissions(hanging.permissions() | QFileDevice::ExeOwner));
    InstallerVerifier::setToolForTesting(hanging.fileName());
    InstallerVerifier::setTimeoutForTesting(300);
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::TimedOut);
    // After a timeout the verifier is idle again, so a later verify() may start.
    QVERIFY(!verifier.isRunning());
    // The killed tool is gone: a second check runs afresh and times out again.
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::TimedOut);
}

void TestInstallerVerifier::reportsFromTheEventLoopOnce()
{
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QSignalSpy finished(&verifier, &InstallerVerifier::signal_finished);
    // missing.ps1 would give NoFile at once, yet nothing is emitted inside verify(): even an
    // immediate result comes from the event loop, and the verifier counts as running until then.
    verifier.verify(path("missing.ps1"));
    QCOMPARE(finished.size(), 0);
    QVERIFY(verifier.isRunning());
    // A second call replaces the first: one report, for the second file.
    verifier.verify(path("good.ps1"));
    QVERIFY(finished.wait(60000));
    // Extra time in which a late report for the replaced first file would still arrive and raise
    // the count.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    // The one report is the good file's Verified, not NoFile from the replaced call.
    QCOMPARE(finished.at(0).at(0).value<Result>(), Result::Verified);
}

void TestInstallerVerifier::deletedWhileRunningReportsNothing()
{
    int reports = 0;
    {
        InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
        // The lambda writes to reports, which outlives the verifier, so any report from a
        // destroyed verifier would still be counted.
        connect(&verifier, &InstallerVerifier::signal_finished, this, [&reports] { ++reports; });
        verifier.verify(path("good.ps1"));
        QVERIFY(verifier.isRunning());
    }
    // The verifier was destroyed mid-check at the end of the block; 200 ms gives a stray report
    // time to arrive.
    QTest::qWait(200);
    QCOMPARE(reports, 0);
}

CheckedInstaller TestInstallerVerifier::verifiedCopy(InstallerVerifier* verifier, const QString& name)
{
    // Any result but Verified gives a null CheckedInstaller, which callers test with isNull().
    if (verifyNow(verifier, path(name)) != Result::Verified) {
        return CheckedInstaller();
    }
    // The copy the verifier checked, not the path it was given.
    return verifier->checkedInstaller();
}

void TestInstallerVerifier::checksAPrivateCopy()
{
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    const CheckedInstaller checked = verifiedCopy(&verifier, "good.ps1");
    QVERIFY(!checked.isNull());
    // The copy lives directly in the verifier's copy folder and keeps the download's file name.
    QCOMPARE(QFileInfo(checked.path()).absolutePath(), InstallerVerifier::copyFolder());
    QCOMPARE(QFileInfo(checked.path()).fileName(), QStringLiteral("good.ps1"));
    QCOMPARE(readAll(checked.path()), readAll(path("good.ps1")));
    QVERIFY(isPrivateFolder(InstallerVerifier::copyFolder()));
    // lstat describes the path itself, so a symbolic link placed there would show its own mode
    // rather than its target's.
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(checked.path()).constData(), &info), 0);
    // Only the permission bits are compared: owner read, write and execute, nothing for group or
    // others.
    QCOMPARE(int(info.st_mode & 0777), 0700);
    // isUnchanged() holds for a copy nobody has touched since the check.
    QVERIFY(checked.isUnchanged());
}

// A rejected copy goes, and so do the copies of earlier checks.
void TestInstallerVerifier::rejectedCopyGoes()
{
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QVERIFY(!verifiedCopy(&verifier, "good.ps1").isNull());
    QCOMPARE(verifyNow(&verifier, path("appended.ps1")), Result::Rejected);
    QCOMPARE(verifyNow(&verifier, path("tampered.ps1")), Result::Rejected);
    QVERIFY(verifier.checkedInstaller().isNull());
    // Hidden entries are listed too, so no leftover of any check escapes notice; a failure prints
    // what is left.
    const QStringList left = QDir(InstallerVerifier::copyFolder())
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    // A copy folder that others may enter is closed again.
    QVERIFY(QFile::setPermissions(InstallerVerifier::copyFolder(), QFileDevice::Permissions(0x7777)));
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::Verified);
    // The Verified check itself brought the folder back to private after the wide permissions set
    // above.
    QVERIFY(isPrivateFolder(InstallerVerifier::copyFolder()));
}

void TestInstallerVerifier::copyFolderOfAnotherUserIsRefused()
{
    // Giving a folder another owner needs an effective uid of 0.
    if (::geteuid() != 0) {
        QSKIP("needs root to give a folder to another user");
    }
    const QByteArray folder = QFile::encodeName(InstallerVerifier::copyFolder());
    QVERIFY(makePrivateFolder(InstallerVerifier::copyFolder()));
    // Hands the copy folder to a different user and group id, so the running user no longer owns
    // it.
    QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::NoCopy);
    // Owned again by root, the test's own user, the same folder is accepted.
    QCOMPARE(::chown(folder.constData(), 0, 0), 0);
    QCOMPARE(verifyNow(&verifier, path("good.ps1")), Result::Verified);
}

// Another process renames a file over the download right after the check: the file checked starts.
void TestInstallerVerifier::swapAfterTheCheckStartsTheCheckedFile()
{
    const QString started = path("started");
    // Removed first so files left by earlier tests cannot satisfy or upset the checks below.
    QFile::remove(started);
    const QString download = path("download.ps1");
    QFile::remove(download);
    QVERIFY(QFile::copy(path("good.ps1"), download));
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    // Connected before verifyNow's spy, so this slot runs first when the report is emitted: the
    // download is replaced just after the check and before the wait returns.
    connect(&verifier, &InstallerVerifier::signal_finished, this, [this, download] {
        QFile::copy(path("unsigned.ps1"), download + ".swap");
        QFile::setPermissions(download + ".swap", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // rename() replaces the name in one step, as another process would, leaving no moment
        // without a file at that path.
        std::rename(QFile::encodeName(download + ".swap").constData(),
                    QFile::encodeName(download).constData());
    });
    QCOMPARE(verifyNow(&verifier, download), Result::Verified);
    // The download path now holds the unsigned script.
    QCOMPARE(readAll(download), readAll(path("unsigned.ps1")));
    QVERIFY(InstallerLauncher::startDetached(verifier.checkedInstaller()));
    // The marker written by the installer ends in " good", so what ran was good.ps1's content; no
    // newline inside the trimmed marker means a single line was written.
    QTRY_VERIFY(readAll(started).endsWith(" good"));
    QCOMPARE(readAll(started).count('\n'), 0);
}

void TestInstallerVerifier::launcherRefusesAChangedCopy_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another file renamed over it") << "rename";
    QTest::newRow("written in place") << "write";
    QTest::newRow("mode changed") << "chmod";
    QTest::newRow("removed") << "remove";
    QTest::newRow("its folder opened to others") << "folder";
}

void TestInstallerVerifier::launcherRefusesAChangedCopy()
{
    QFETCH(QString, change);
    const QString started = path("started");
    QFile::remove(started);
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    const CheckedInstaller checked = verifiedCopy(&verifier, "good.ps1");
    QVERIFY(!checked.isNull());
    const QByteArray copy = QFile::encodeName(checked.path());
    if (change == "rename") {
        QVERIFY(QFile::copy(path("unsigned.ps1"), checked.path() + ".swap"));
        // The replacement gets the copy's own name and mode 0700, so neither gives it away; only
        // the file itself differs.
        QCOMPARE(::chmod(QFile::encodeName(checked.path() + ".swap").constData(), 0700), 0);
        QCOMPARE(std::rename(QFile::encodeName(checked.path() + ".swap").constData(), copy.constData()), 0);
    } else if (change == "write") {
        QFile file(checked.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The same file, with one byte of its content changed in place.
        QVERIFY(file.seek(10));
        QCOMPARE(file.write("x"), qint64(1));
    } else if (change == "chmod") {
        QCOMPARE(::chmod(copy.constData(), 0755), 0);
    } else if (change == "remove") {
        QCOMPARE(::unlink(copy.constData()), 0);
    } else {
        // The "folder" row leaves the copy alone and opens its folder to everyone.
        QCOMPARE(::chmod(QFile::encodeName(InstallerVerifier::copyFolder()).constData(), 0777), 0);
    }
    QVERIFY(!checked.isUnchanged());
    QVERIFY(!InstallerLauncher::startDetached(checked));
    // Time in which a wrongly started installer would write its marker.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(started));
    // Restores the private copy folder that the "folder" row opened, before the next row runs.
    QVERIFY(makePrivateFolder(InstallerVerifier::copyFolder()));
}

void TestInstallerVerifier::launcherStartsOnlyTheCheckedFile()
{
    const QString started = path("started");
    QFile::remove(started);
    // A default CheckedInstaller, as verifiedCopy returns on failure, is never started.
    QVERIFY(!InstallerLauncher::startDetached(CheckedInstaller()));
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    const CheckedInstaller checked = verifiedCopy(&verifier, "good.ps1");
    QVERIFY(InstallerLauncher::startDetached(checked));
    QTRY_VERIFY(readAll(started).endsWith(" good"));
}

// The client keeps its own files private; the installer it starts gets the user's mask.
void TestInstallerVerifier::installerGetsTheUsersMask()
{
    const QString masks = path("umask.good");
    QFile::remove(masks);
    // umask() sets and returns in one call; 022 stands for the user's own mask, and before is kept
    // to restore at the end.
    const mode_t before = ::umask(022);
    keepClientFilesPrivate();
    // Reading the mask means setting it; 077 is also the value expected to be in force, so reading
    // it leaves it unchanged.
    const mode_t inForce = ::umask(077);
    QCOMPARE(int(inForce), 077);
    InstallerVerifier verifier(path("ca.pem"), pin("pin"), nullptr);
    const CheckedInstaller checked = verifiedCopy(&verifier, "good.ps1");
    QVERIFY(InstallerLauncher::startDetached(checked));
    // The installer records its mask in umask.good; 0022 shows it got the user's mask back, not
    // the client's 077.
    QTRY_COMPARE(readAll(masks), QByteArray("0022"));
    // Starting the installer left the client's own mask at 077.
    QCOMPARE(int(::umask(077)), 077);
    ::umask(before);
}

TUVO_TEST_MAIN_CORE(TestInstallerVerifier)
#include "tst_InstallerVerifier.moc"
