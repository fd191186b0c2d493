// The update window against the local service: progress, the questions of its close button and
// of a failed download, and what happens to an installer that is not verified. (The road to a
// started installer runs through the whole program in tst_UpdateRun.)
#include "LocalService.h"
#include "MessageBoxAnswers.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/TuvoUpdateAppMgr.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
UpdateInfo infoFor(const QString& address)
{
    UpdateInfo info;
    info.versions = QStringLiteral("1.1.6");
    info.updesp = QStringLiteral("new");
    info.downloadurl = address;
    return info;
}

const QString kRetry = QStringLiteral("升级失败,是否重新升级?");
const QString kCancel = QStringLiteral("升级未完成,确定要取消升级吗？");
const QString kWaiting = QStringLiteral("等待回答");
} // namespace

class TestTuvoUpdateAppMgr : public QObject
{
    Q_OBJECT
private:
    LocalService _service;

private slots:
    void initTestCase()
    {
        QVERIFY(_service.start());
        // No pin: nothing downloaded here may ever run.
        AppConfig::setValue(AppConfig::InstallerCaFile, QString());
        AppConfig::setValue(AppConfig::InstallerLeafSha256, QString());
    }

    void looksAsDesigned()
    {
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        QVERIFY(window->windowFlags() & Qt::Tool);
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("正在下载..."));
        QCOMPARE(window->progress(), 0);
        window->close();
        QTRY_VERIFY(!window);
    }

    // No address: the window shows at 0 % and fetches nothing; its close button still asks.
    void emptyAddressDownloadsNothing()
    {
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        _service.clearRequests();
        window->upgrade(infoFor(QString()));
        window->show();
        QTest::qWait(300);
        QVERIFY(_service.requests().isEmpty());
        QCOMPARE(window->state(), TuvoUpdateAppMgr::State::Idle);
        QCOMPARE(window->progress(), 0);
        {
            MessageBoxAnswers boxes;
            QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
            QCOMPARE(boxes.texts, QStringList{kCancel});
            QVERIFY(window && window->isVisible());
        }
        MessageBoxAnswers boxes(1);
        QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
        QTRY_VERIFY(!window);
    }

    void progress_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<int>("shown");
        QTest::newRow("99.9 shows as 99") << 99.9 << qlonglong(1000) << 99;
        QTest::newRow("half") << 50.0 << qlonglong(1000) << 50;
        QTest::newRow("no total: ignored") << 50.0 << qlonglong(0) << 7;
        QTest::newRow("unknown total: ignored") << 50.0 << qlonglong(-1) << 7;
    }

    void progress()
    {
        QFETCH(double, percent);
        QFETCH(qlonglong, total);
        QFETCH(int, shown);
        TuvoUpdateAppMgr window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(QMetaObject::invokeMethod(&window, "slot_downloadProgress_download", Q_ARG(double, 7.0),
                                          Q_ARG(qlonglong, 7), Q_ARG(qlonglong, 100)));
        QVERIFY(QMetaObject::invokeMethod(&window, "slot_downloadProgress_download", Q_ARG(double, percent),
                                          Q_ARG(qlonglong, 1), Q_ARG(qlonglong, total)));
        QCOMPARE(window.progress(), shown);
    }

    // (address, how the service answers) -> the retry question, the window stays, nothing kept.
    void failuresAskToRetry_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::newRow("not http(s)") << "file:///etc/passwd" << 0;
        QTest::newRow("server error") << "/files/setup.ps1" << 500;
        QTest::newRow("not verified: no pin") << "/files/setup.ps1" << 200;
    }

    void failuresAskToRetry()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        const QString url = address.startsWith('/') ? _service.baseUrl() + address : address;
        _service.script(address, LocalResponse::raw(status, "#!/bin/sh\nexit 0\n"));
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        window->upgrade(infoFor(url));
        window->show();
        MessageBoxAnswers boxes;
        QTRY_COMPARE(boxes.texts, QStringList{kRetry});
        QTRY_COMPARE(window->state(), TuvoUpdateAppMgr::State::Idle);
        QVERIFY(window->isVisible());
        // A file that was not verified is not left for the cache to hand out again.
        QVERIFY(!QFile::exists(NetWorkDownloadReplyHolder::cacheFilePath(url, installerFolderPath())));
        window->close();
        _service.clearScripts();
    }

    // Confirmed retry: a new download; here it fails again and asks again.
    void retryDownloadsAgain()
    {
        const QString address = QStringLiteral("/files/again.ps1");
        _service.script(address, LocalResponse::raw(503, "busy"));
        _service.clearRequests();
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        MessageBoxAnswers boxes(1);
        window->upgrade(infoFor(_service.baseUrl() + address));
        QTRY_COMPARE(boxes.texts, QStringList({kRetry, kRetry}));
        QTRY_COMPARE(window->state(), TuvoUpdateAppMgr::State::Idle);
        QCOMPARE(_service.requestsTo(address).size(), 2);
        window->close();
        _service.clearScripts();
    }

    // The retry question follows the update question, which a web message may start: while another
    // box waits it does not open and answers "no"; otherwise it opens as ever.
    void failureBoxNotOverAWaitingBox_data()
    {
        QTest::addColumn<bool>("boxWaits");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing waits") << false << QStringList{kRetry};
        QTest::newRow("a box waits") << true << QStringList{kWaiting};
    }

    void failureBoxNotOverAWaitingBox()
    {
        QFETCH(bool, boxWaits);
        QFETCH(QStringList, shown);
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        window->show();
        const MessageBoxAnswers boxes(0, false);
        // Inside the innermost box's loop, once the download has failed: closes every box.
        QTimer poll;
        connect(&poll, &QTimer::timeout, window, [&] {
            if (window->state() == TuvoUpdateAppMgr::State::Downloading) {
                return;
            }
            poll.stop();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<MesgBoxWidhget*>(top)) {
                    box->closeBox();
                }
            }
        });
        const auto failingUpgrade = [&] {
            window->upgrade(infoFor(QStringLiteral("file:///etc/passwd")));
            poll.start(20);
        };
        if (boxWaits) {
            QTimer::singleShot(0, window, failingUpgrade);
            MesgBoxWidhget::showMessage(nullptr, QStringLiteral("提示"), kWaiting, QStringLiteral("确定"),
                                        QString(), false);
        } else {
            failingUpgrade();
        }
        QTRY_COMPARE(window->state(), TuvoUpdateAppMgr::State::Idle);
        QCOMPARE(boxes.texts, shown);
        QVERIFY(window->isVisible());
        window->close();
        QTRY_VERIFY(!window);
    }

    // Closing while the download runs: asked, then aborted and closed; nothing more is asked.
    void closeAbortsARunningDownload()
    {
        const QString address = QStringLiteral("/files/slow.ps1");
        _service.script(address,
                        LocalResponse::stallMidBody(LocalResponse::raw(200, QByteArray(4096, 'x')), 100));
        QPointer<TuvoUpdateAppMgr> window = new TuvoUpdateAppMgr;
        window->upgrade(infoFor(_service.baseUrl() + address));
        window->show();
        QVERIFY(_service.waitForRequests(1));
        MessageBoxAnswers boxes(1);
        QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
        QTRY_VERIFY(!window);
        QTest::qWait(300);
        QCOMPARE(boxes.texts, QStringList{kCancel});
        _service.clearScripts();
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoUpdateAppMgr)
#include "tst_TuvoUpdateAppMgr.moc"
