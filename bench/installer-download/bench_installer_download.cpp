// A 64 MiB installer from the local service through the client's download road (downloadInstaller:
// the shared manager, a temporary file renamed into the installer folder), against a bare
// QNetworkAccessManager GET written to a file, alternating rounds in one run. The signature check
// of the downloaded installer is timed on its own and is no part of the ratio.
#include "BenchFigures.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/system/InstallerVerifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Each round is timed once through our road and once bare, and pairedRounds pairs them up; five
// pairs give five ratios.
const int kRounds = 5;
// Handed to the maker below through TUVO_INSTALLER_PAD_MIB; the printed size and the size check
// both come from the file it writes, not from this value.
const int kPadMib = 64;

// Returns the file's contents without surrounding whitespace, so a trailing newline in the pin
// file never reaches the verifier; it returns an empty array when the file can't be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

int main(int argc, char** argv)
{
    // The installer folder of this run, not the user's.
    QTemporaryDir home;
    // Set before QCoreApplication is built and before any path is asked for; everything under home
    // is deleted when home goes out of scope at the end of main.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double limit = 1.10;

    QProcess make;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUVO_INSTALLER_PAD_MIB"), QString::number(kPadMib));
    make.setProcessEnvironment(environment);
    // The second argument is the program that writes the installers, the CA file and the pin into
    // home/signed; it gets up to 600000 ms (ten minutes), and a timeout or a non-zero exit ends
    // the run with 2.
    make.start(args.value(2), {home.filePath(QStringLiteral("signed"))});
    if (!make.waitForFinished(600000) || make.exitCode() != 0) {
        std::printf("cannot make the installers\n");
        return 2;
    }
    const QString installer = home.filePath(QStringLiteral("signed/good.ps1"));

    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The first argument is the service; port 0 lets it pick one, and the 30 s wait covers it
    // reading the large installer before it writes its first line.
    service.start(args.value(1), {"--port", "0", "--quiet", "--update-installer", installer});
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(30000)) {
        std::printf("cannot start %s\n", qUtf8Printable(args.value(1)));
        return 2;
    }
    const QString base = QString::fromUtf8(service.readLine()).trimmed().section(' ', -1);
    const QString url = base + QStringLiteral("/files/good.ps1");
    const qint64 size = QFile(installer).size();
    // Where the download road keeps this URL's installer inside installerFolderPath(); each of our
    // rounds deletes it first, and the signature checks later run on the copy the last of our
    // rounds left.
    const QString cached = NetWorkDownloadReplyHolder::cacheFilePath(url, installerFolderPath());
    const QString bareTarget = home.filePath(QStringLiteral("bare.ps1"));

    int failures = 0;
    const auto ourRound = [&] {
        // A cached file would be reused without any transfer.
        QFile::remove(cached);
        // The return value is taken before the locals are destroyed, so the receiver's teardown
        // falls outside the timing.
        auto receiver = std::make_unique<QObject>();
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        NetWorkDownloadReplyHolder* holder = downloadInstaller(receiver.get(), url);
        QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, &loop, [&](QString path) {
            // A download that reports success but has the wrong size still counts as a failure.
            if (QFile(path).size() != size) {
                ++failures;
            }
            loop.quit();
        });
        QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, &loop, [&](int) {
            ++failures;
            loop.quit();
        });
        loop.exec();
        return timer.nsecsElapsed() / 1e6;
    };
    QNetworkAccessManager bare;
    const auto bareRound = [&] {
        QFile::remove(bareTarget);
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        QFile file(bareTarget);
        // The file is created inside the timing, as our road creates its temporary file inside its
        // own.
        file.open(QIODevice::WriteOnly);
        QNetworkReply* reply = bare.get(QNetworkRequest(QUrl(url)));
        // Each chunk is written as it arrives, so the 64 MiB body is never held whole in memory;
        // finished writes whatever is left.
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            file.write(reply->readAll());
            file.close();
            // After close, file.size() is the number of bytes written to disk.
            if (reply->error() != QNetworkReply::NoError || file.size() != size) {
                ++failures;
            }
            reply->deleteLater();
            loop.quit();
        });
        loop.exec();
        return timer.nsecsElapsed() / 1e6;
    };

    // The result is the median of the pairs' ratios.
    const PairedRounds rounds = pairedRounds(kRounds, ourRound, bareRound);

    // The check of what the client would start, on its own.
    std::vector<double> checks;
    // The verifier gets the CA file and the pin text, which is empty if the pin file can't be
    // read.
    InstallerVerifier verifier(
        home.filePath(QStringLiteral("signed/ca.pem")),
        QString::fromLatin1(readAll(home.filePath(QStringLiteral("signed/pin.sha256")))), nullptr);
    // Three checks, each waiting on its own event loop until signal_finished arrives.
    for (int i = 0; i < 3; ++i) {
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        QObject::connect(&verifier, &InstallerVerifier::signal_finished, &loop,
                         [&](InstallerVerifier::Result result) {
                             if (result != InstallerVerifier::Result::Verified) {
                                 ++failures;
                             }
                             loop.quit();
                         });
        verifier.verify(cached);
        loop.exec();
        // Drops this iteration's connection, so the next verify reaches only the next loop's
        // handler.
        verifier.disconnect(&loop);
        checks.push_back(timer.nsecsElapsed() / 1e6);
    }

    service.terminate();
    service.waitForFinished(5000);

    const Figures o = figures(rounds.ours);
    const Figures b = figures(rounds.bare);
    const Figures r = figures(rounds.ratios);
    const Figures v = figures(checks);
    // Size in MiB, e.g. 67108864 bytes prints 64.0.
    std::printf("installer: %.1f MiB, rounds: %d, failures: %d\n", size / 1048576.0, kRounds, failures);
    std::printf("ours (ms): median %.1f, min %.1f, max %.1f\n", o.median, o.min, o.max);
    std::printf("bare QNetworkAccessManager to a file (ms): median %.1f, min %.1f, max %.1f\n", b.median,
                b.min, b.max);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("signature check, not in the ratio (ms): median %.1f, min %.1f, max %.1f\n", v.median, v.min,
                v.max);
    const double ratio = r.median;
    std::printf("bench installer-download: ratio %.2f (limit %.2f)\n", ratio, limit);
    // Exits with 0 only when no download and no check failed and the median ratio is at most 1.10;
    // a median of 1.12 fails even with no failures.
    return failures == 0 && ratio <= limit ? 0 : 1;
}
