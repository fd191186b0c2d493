// The local service with its demo account, for running the client on this machine.
#include "DemoUpdate.h"
#include "HostileAnswers.h"
#include "HostileDoorAnswers.h"
#include "LocalFaults.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tuvoLocalService"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fake of the tuvo service on loopback."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("18080"));
    QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Demo account name."),
                                  QStringLiteral("name"), LocalServiceDemo::Account().username);
    QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Demo account password."),
                                      QStringLiteral("password"), LocalServiceDemo::Account().password);
    QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not keep or print requests."));
    QCommandLineOption installerOption(QStringLiteral("update-installer"),
                                       QStringLiteral("Offer an update with this installer file."),
                                       QStringLiteral("file"));
    QCommandLineOption versionOption(QStringLiteral("update-version"),
                                     QStringLiteral("The version the update offers."),
                                     QStringLiteral("version"), QStringLiteral("1.1.6"));

    QCommandLineOption faultsOption(
        QStringLiteral("faults"),
        QStringLiteral("Accept fault scripts on POST /__fault (reliability runs)."));
    QCommandLineOption hostileOption(
        QStringLiteral("hostile"),
        QStringLiteral("Answer as a hostile service: 40,000 search hits, a 20000 x 20000 user picture, "
                       "3,000 MiB covers, 20,000 sounds for every play list."));
    parser.addOptions({portOption, userOption, passwordOption, quietOption, installerOption, versionOption,
                       faultsOption, hostileOption});
    parser.process(app);

    LocalService service;
    LocalServiceDemo::Account account;
    account.username = parser.value(userOption);
    account.password = parser.value(passwordOption);
    LocalServiceDemo::install(&service, account);
    if (parser.isSet(faultsOption)) {
        LocalFaults::installControl(&service);
        HostileAnswers::addCoverSounds(&service);
        if (!HostileDoorAnswers::install(&service)) {
            std::fprintf(stderr, "tuvoLocalService: the foreign hosts cannot listen\n");
            return 1;
        }
    }
    if (parser.isSet(installerOption)) {
        QFile installer(parser.value(installerOption));
        if (!installer.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tuvoLocalService: cannot read %s\n", qUtf8Printable(installer.fileName()));
            return 1;
        }
        DemoUpdate::offer(&service, parser.value(versionOption), installer.readAll(),
                          QFileInfo(installer.fileName()).fileName());
    }
    service.setRecording(false);
    if (!parser.isSet(quietOption)) {
        QObject::connect(&service, &LocalService::requestReceived, [](const LocalRequest& r) {
            std::fprintf(stderr, "%s %s\n", r.method.constData(), qUtf8Printable(r.path));
        });
    }
    if (!service.start(quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "tuvoLocalService: cannot listen on port %s\n",
                     qUtf8Printable(parser.value(portOption)));
        return 1;
    }
    if (parser.isSet(hostileOption)) {
        HostileAnswers::scriptDemo(&service);
    }
    std::printf("tuvoLocalService listening on %s\n", qUtf8Printable(service.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
