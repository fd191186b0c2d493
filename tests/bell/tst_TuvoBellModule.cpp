// The ringtone module's three flows against the local service's ringtone shop, with the boxes
// answered as scripted and a scripted folder choice: what is posted, in what order, what is shown
// and what ends on disk.
#include "BellTestSupport.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "TestMain.h"
#include "bell/TuvoBellModule.h"
#include "bell/TuvoBellWorkers.h"
#include "bell/TuvoUploadBell.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "net/HttpMgr.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/promptMessageWidget.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/stat.h>

namespace {
// Records every message box as it is shown (its texts, joined by "|") and answers it with the next
// scripted answer (1 when none is left).
class BoxScript : public QObject
{
public:
    BoxScript() { qApp->installEventFilter(this); }
    ~BoxScript() override { qApp->removeEventFilter(this); }

    QList<int> answers;
    QStringList shown;
    std::function<void()> onShow; // runs instead of answering, once

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<MesgBoxWidhget*>(watched);
        if (event->type() != QEvent::Show || !box || box->property("tuvoSeen").toBool()) {
            return false;
        }
        box->setProperty("tuvoSeen", true);
        QStringList texts;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts.append(label->text());
            }
        }
        for (const QPushButton* button : box->findChildren<QPushButton*>()) {
            if (!button->text().isEmpty() && button->isVisibleTo(box)) {
                texts.append(button->text());
            }
        }
        shown.append(texts.join(QLatin1Char('|')));
        if (onShow) {
            std::exchange(onShow, nullptr)();
            return false;
        }
        MesgBoxWidhget::setNextAnswer(answers.isEmpty() ? 1 : answers.takeFirst());
        return false;
    }
};

// Cuts an earlier run left in the cut folder.
const int kLeftCuts = 12;

// Edit records of a burst, by id from this on.
const int kBurstFirst = 7001;

// Edit-record id: seconds of the cut uploaded for the ringtone added from it.
using SecondsByLog = QMap<int, int>;

QStringList posted(const LocalService& service)
{
    QStringList paths;
    for (const LocalRequest& request : service.requests()) {
        if (request.method == "POST") {
            paths.append(request.path);
        }
    }
    return paths;
}
} // namespace

class TestTuvoBellModule : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    DemoBells* _bells = nullptr;
    QPointer<TuvoBellModule> _module;
    QScopedPointer<QTemporaryDir> _folder;
    QScopedPointer<BoxScript> _boxes;
    QStringList _chosen; // folder choices still to come: a folder, or "" for cancel
    int _folderAsked = 0;
    QList<int> _pages;

    QByteArray bellBytes() { return belltest::served(&_service, QStringLiteral("/media/bell-601.mp3")); }
    QString saved(const QString& name) const { return _folder->filePath(name); }

    // Seconds of audio in what the storage holds; -1 when there is none.
    double uploadedSeconds(const QByteArray& content) const
    {
        const QString cut = _folder->filePath(QStringLiteral("uploaded.m4a"));
        QFile stored(cut);
        if (!stored.open(QIODevice::WriteOnly) || stored.write(content) != content.size()) {
            return -1;
        }
        stored.close();
        const double seconds = belltest::audioSeconds(cut);
        QFile::remove(cut);
        return seconds;
    }

    // Waits until these paths were posted, then a little longer for anything that should not come.
    void settle(const QStringList& expected)
    {
        QTRY_COMPARE_WITH_TIMEOUT(posted(_service).mid(0, expected.size()), expected, 30000);
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        // Before the first cut: the cut folder as an earlier run left it, 96 MiB of cuts (holes:
        // they take no disk), cut-00 the oldest.
        for (int i = 0; i < kLeftCuts; ++i) {
            QFile cut(QDir(bellFolderPath())
                          .filePath(QStringLiteral("cut-%1.m4a").arg(i, 2, 10, QLatin1Char('0'))));
            const QDateTime then = QDateTime::currentDateTime().addSecs(-86400 + i * 60);
            QVERIFY(cut.open(QIODevice::WriteOnly) && cut.resize(8 * 1024 * 1024));
            QVERIFY(cut.setFileTime(then, QFileDevice::FileAccessTime));
            QVERIFY(cut.setFileTime(then, QFileDevice::FileModificationTime));
        }
        _sounds = belltest::startService(&_service);
        QVERIFY(_sounds);
        QVERIFY(!bellBytes().isEmpty());
    }

    void init()
    {
        delete _bells;
        _bells = DemoBells::installDemo(&_service, _sounds);
        // Records beside the demo's: too long, a negative start, a source that is not http, and
        // two more to cut (one the same stretch as 501).
        const QString sound = _sounds->mediaUrl(QStringLiteral("sound-1.mp3"));
        _bells->addEditLog(
            {504, 1, 41, QStringLiteral("0"), QStringLiteral("41"), sound, QStringLiteral("长"), 0});
        _bells->addEditLog(
            {505, 1, 5, QStringLiteral("-1"), QStringLiteral("4"), sound, QStringLiteral("负"), 0});
        _bells->addEditLog({506, 1, 5, QStringLiteral("0"), QStringLiteral("5"),
                            QStringLiteral("file:///etc/hostname"), QStringLiteral("本地"), 0});
        _bells->addEditLog(
            {507, 1, 4, QStringLiteral("1"), QStringLiteral("5"), sound, QStringLiteral("第二段"), 0});
        _bells->addEditLog(
            {508, 1, 10, QStringLiteral("5"), QStringLiteral("15"), sound, QStringLiteral("同一段"), 0});
        _service.clearRequests();
        _service.clearScripts();
        AppConfig::setValue(AppConfig::UploadHost, _service.baseUrl() + QStringLiteral("/upload"));
        TuvoUploadBell::setTimeoutForTesting(0);
        _folder.reset(new QTemporaryDir);
        _boxes.reset(new BoxScript);
        _chosen = QStringList{_folder->path()};
        _folderAsked = 0;
        _pages.clear();
        _module = new TuvoBellModule;
        _module->setFolderChooser([this](QWidget* parent) {
            ++_folderAsked;
            Q_ASSERT(parent == _module);
            return _chosen.isEmpty() ? QString() : _chosen.takeFirst();
        });
        connect(_module, &TuvoBellModule::signal_updateWebPage, this,
                [this](WEB_PAGE_TYPE page) { _pages.append(int(page)); });
    }

    void cleanup()
    {
        Clock::setFake(false);
        delete _module;
        QCOMPARE(TuvoBellWorkers::count(), 0);
        _boxes.reset();
        MesgBoxWidhget::setNextAnswer(-1);
    }

    void buyAndDownload_data()
    {
        QTest::addColumn<int>("bellId");
        QTest::addColumn<int>("balance");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QString>("file"); // saved in the folder, "" none
        const QString info = QStringLiteral("/bells/info");
        const QString coins = QStringLiteral("/user/coins");
        const QString buy = QStringLiteral("/pay/buy");
        const QString download = QStringLiteral("/bells/download");
        const QString buyBox10 =
            QStringLiteral("下载铃声|铃声价格:|当前余额:|10金币|%1金币|(约￥0.9)|确认购买");
        QTest::newRow("bought: straight to the folder")
            << 601 << 100 << QList<int>{} << true << QStringList{info, download} << QStringList{}
            << QList<int>{} << "演示铃声.m4r";
        QTest::newRow("affordable, bought")
            << 602 << 100 << QList<int>{1} << true << QStringList{info, coins, buy, download}
            << QStringList{buyBox10.arg(100)} << QList<int>{} << "晨光.m4r";
        QTest::newRow("balance equals the price")
            << 602 << 10 << QList<int>{1} << true << QStringList{info, coins, buy, download}
            << QStringList{buyBox10.arg(10)} << QList<int>{} << "晨光.m4r";
        QTest::newRow("purchase box closed")
            << 602 << 100 << QList<int>{0} << true << QStringList{info, coins}
            << QStringList{buyBox10.arg(100)} << QList<int>{} << "";
        QTest::newRow("one coin short: recharge")
            << 602 << 9 << QList<int>{1} << true << QStringList{info, coins}
            << QStringList{QStringLiteral("下载铃声|铃声价格:|当前余额:|10金币|9金币|(约￥0.9)|立即充值")}
            << QList<int>{10} << "";
        QTest::newRow("too dear, box closed")
            << 603 << 100 << QList<int>{0} << true << QStringList{info, coins}
            << QStringList{QStringLiteral("下载铃声|铃声价格:|当前余额:|500金币|100金币|(约￥0.9)|立即充值")}
            << QList<int>{} << "";
        QTest::newRow("price not a whole number counts as 0")
            << 605 << 0 << QList<int>{1} << true << QStringList{info, coins, buy, download}
            << QStringList{QStringLiteral("下载铃声|铃声价格:|当前余额:|1.5金币|0金币|(约￥0.9)|确认购买")}
            << QList<int>{} << "一块五.m4r";
        QTest::newRow("name made safe") << 604 << 100 << QList<int>{} << true << QStringList{info, download}
                                        << QStringList{} << QList<int>{} << "夜曲_副歌_ _A_B__.m4r";
        QTest::newRow("folder dialog cancelled")
            << 601 << 100 << QList<int>{} << false << QStringList{info, download} << QStringList{}
            << QList<int>{} << "";
    }
    void buyAndDownload()
    {
        QFETCH(int, bellId);
        QFETCH(int, balance);
        QFETCH(QList<int>, answers);
        QFETCH(bool, folderChosen);
        QFETCH(QStringList, posts);
        QFETCH(QStringList, boxes);
        QFETCH(QList<int>, pages);
        QFETCH(QString, file);
        _bells->addBell({605, QStringLiteral("一块五"), QStringLiteral("1.5"), 0,
                         _sounds->mediaUrl(QStringLiteral("bell-601.mp3"))});
        _bells->setCoins(balance);
        _boxes->answers = answers;
        if (!folderChosen) {
            _chosen = QStringList{QString()};
        }
        _module->slot_BellDownloadDo(bellId);
        settle(posts);
        QCOMPARE(posted(_service), posts);
        QCOMPARE(_boxes->shown, boxes);
        QCOMPARE(_pages, pages);
        const bool downloads = posts.last() == QLatin1String("/bells/download");
        QCOMPARE(_folderAsked, downloads ? 1 : 0);
        if (posts.contains(QStringLiteral("/pay/buy"))) {
            const LocalRequest pay = _service.requestsTo(QStringLiteral("/pay/buy")).value(0);
            QCOMPARE(pay.field(QStringLiteral("channel_id")), QStringLiteral("4"));
            QCOMPARE(pay.field(QStringLiteral("type")), QStringLiteral("5"));
            QCOMPARE(pay.field(QStringLiteral("product_id")), QString::number(bellId));
        }
        if (file.isEmpty()) {
            QCOMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
            return;
        }
        QTRY_COMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
        QFile saved(this->saved(file));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bellBytes());
    }

    void repeatedRequestWhileTheBoxIsOpen()
    {
        _boxes->onShow = [this] {
            // The page sends the same request again while the box waits, then the user buys.
            QTimer::singleShot(0, _module, [this] { _module->slot_BellDownloadDo(602); });
            QTimer::singleShot(500, _module, [this] {
                for (MesgBoxWidhget* box : _module->findChildren<MesgBoxWidhget*>()) {
                    box->ok_clicked();
                }
            });
        };
        _module->slot_BellDownloadDo(602);
        const QStringList posts{QStringLiteral("/bells/info"), QStringLiteral("/user/coins"),
                                QStringLiteral("/pay/buy"), QStringLiteral("/bells/download")};
        settle(posts);
        QCOMPARE(posted(_service), posts);
        QCOMPARE(_boxes->shown.size(), 1);
        QTRY_VERIFY(QFile::exists(saved(QStringLiteral("晨光.m4r"))));
        QCOMPARE(_bells->coins(), 90);
    }

    // The user buys ringtones, and while the purchases go through the page opens a box of its
    // own. The folder dialogs of the bought ringtones wait until that box has its answer, then open
    // one after the other, in the order bought: the coins are spent, every ringtone is saved.
    void boughtRingtonesWaitForTheOpenBox_data()
    {
        QTest::addColumn<QList<int>>("bought");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("coinsLeft");
        QTest::newRow("one") << QList<int>{602} << QStringList{QStringLiteral("晨光.m4r")} << 990;
        QTest::newRow("two, in their order")
            << QList<int>{602, 603} << QStringList{QStringLiteral("晨光.m4r"), QStringLiteral("星河.m4r")}
            << 490;
    }
    void boughtRingtonesWaitForTheOpenBox()
    {
        QFETCH(QList<int>, bought);
        QFETCH(QStringList, files);
        QFETCH(int, coinsLeft);
        const int lateMs = 4000; // each ringtone's download answer: the page's box is open by then
        _bells->setCoins(1000);
        _service.answerLate(QStringLiteral("/bells/download"), lateMs);
        // One folder per dialog, in the order they open.
        QStringList folders;
        for (int i = 0; i < bought.size(); ++i) {
            folders.append(_folder->filePath(QString::number(i)));
            QVERIFY(QDir().mkpath(folders.last()));
        }
        _chosen = folders;
        bool pageBoxOpen = false;
        bool askedOverTheBox = false;
        _module->setFolderChooser([&](QWidget*) {
            ++_folderAsked;
            askedOverTheBox = askedOverTheBox || pageBoxOpen;
            return _chosen.isEmpty() ? QString() : _chosen.takeFirst();
        });
        tuvoBellEditInfo tooLong;
        tooLong.sound_id = 1;
        tooLong.times = 41;
        // The page's box: answered once every download answer has come and been handled (not
        // waiting for ever: a flow that went wrong ends the wait too).
        const std::function<void()> onPageBox = [&] {
            pageBoxOpen = true;
            auto* poll = new QTimer(_module);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(poll, &QTimer::timeout, _module, [&, poll, waited] {
                if (_service.requestsTo(QStringLiteral("/bells/download")).size() < bought.size() &&
                    !waited.hasExpired(30000)) {
                    return;
                }
                poll->stop();
                QTimer::singleShot(lateMs + 1500, _module, [&] {
                    pageBoxOpen = false;
                    for (MesgBoxWidhget* box : _module->findChildren<MesgBoxWidhget*>()) {
                        box->ok_clicked();
                    }
                });
            });
            poll->start(50);
        };
        // Each purchase box is confirmed; once its purchase is on its way, the next ringtone is
        // asked for, and after the last one the page shows its box.
        int confirmed = 0;
        std::function<void()> onPurchaseBox;
        onPurchaseBox = [&] {
            ++confirmed;
            _boxes->onShow = confirmed < bought.size() ? onPurchaseBox : onPageBox;
            QTimer::singleShot(0, _module, [this] {
                for (MesgBoxWidhget* box : _module->findChildren<MesgBoxWidhget*>()) {
                    box->ok_clicked();
                }
            });
        };
        _boxes->onShow = onPurchaseBox;
        // The next ringtone is asked for once the service has the download request of the one
        // before, so that the answers come in the order bought even on a loaded machine; after the
        // last purchase the page opens its box.
        int paid = 0;
        int downloads = 0;
        connect(&_service, &LocalService::requestReceived, _module, [&](const LocalRequest& request) {
            if (request.path == QLatin1String("/bells/download") && ++downloads < bought.size()) {
                const int next = bought.at(downloads);
                QTimer::singleShot(0, _module, [this, next] { _module->slot_BellDownloadDo(next); });
            } else if (request.path == QLatin1String("/pay/buy") && ++paid == bought.size()) {
                // Returns once its box is answered.
                QTimer::singleShot(0, _module, [&] { _module->slot_bellMakeSave(tooLong); });
            }
        });
        _module->slot_BellDownloadDo(bought.first());
        QTRY_COMPARE_WITH_TIMEOUT(_folderAsked, bought.size(), 60000);
        for (int i = 0; i < bought.size(); ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folders.at(i)).filePath(files.at(i))), 15000);
            QFile saved(QDir(folders.at(i)).filePath(files.at(i)));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), bellBytes());
        }
        QVERIFY(_boxes->shown.contains(QStringLiteral("提示|铃声时长请控制40秒以内|我知道了")));
        QVERIFY2(!askedOverTheBox, "a folder dialog opened over the page's box");
        QCOMPARE(_service.requestsTo(QStringLiteral("/pay/buy")).size(), bought.size());
        QCOMPARE(_bells->coins(), coinsLeft);
    }

    // A box waits for its answer while the page goes on sending: no other box or dialog of the
    // module opens over it; each answers as closed, with one log line for them all. Once the
    // waiting box is answered, the next one opens again. A ringtone the user has bought before
    // is not dropped: its folder dialog waits its turn.
    void boxesOfWebMessagesDoNotStack_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<int>("dropped");
        QTest::newRow("the same message sixty times a second") << "too long" << QStringList{} << 1;
        QTest::newRow("a purchase: not bought")
            << "buy" << QStringList{QStringLiteral("/bells/info"), QStringLiteral("/user/coins")} << 1;
        QTest::newRow("a bought ringtone: its folder asked after the box")
            << "bought" << QStringList{QStringLiteral("/bells/info"), QStringLiteral("/bells/download")} << 0;
        QTest::newRow("a saved record: no page")
            << "save" << QStringList{QStringLiteral("/bells/add-edit-log")} << 1;
    }
    void boxesOfWebMessagesDoNotStack()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, posts);
        QFETCH(int, dropped);
        const LogCapture log;
        tuvoBellEditInfo tooLong;
        tooLong.sound_id = 1;
        tooLong.times = 41;
        tooLong.start_time = QStringLiteral("0");
        tooLong.end_time = QStringLiteral("41");
        int delivered = 0;
        const int flood = meanwhile == QLatin1String("too long") ? 100 : 0;
        _boxes->onShow = [&] {
            // As the parser delivers them: queued, each inside the waiting box's loop.
            for (int i = 0; i < flood; ++i) {
                QTimer::singleShot(i * 16, _module, [&] {
                    ++delivered;
                    _module->slot_bellMakeSave(tooLong);
                });
            }
            QTimer::singleShot(0, _module, [&] {
                if (meanwhile == QLatin1String("buy")) {
                    _module->slot_BellDownloadDo(602);
                } else if (meanwhile == QLatin1String("bought")) {
                    _module->slot_BellDownloadDo(601);
                } else if (meanwhile == QLatin1String("save")) {
                    tuvoBellEditInfo record = tooLong;
                    record.times = 10;
                    _module->slot_bellMakeSave(record);
                }
            });
            auto* poll = new QTimer(_module);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(poll, &QTimer::timeout, _module, [&, poll, waited] {
                // Not for ever: a flow that goes further than it should ends the wait too.
                if ((delivered < flood || posted(_service) != posts) && !waited.hasExpired(15000)) {
                    return;
                }
                poll->stop();
                // A little longer for what should not come, then the user answers.
                QTimer::singleShot(300, _module, [this] {
                    for (MesgBoxWidhget* box : _module->findChildren<MesgBoxWidhget*>()) {
                        box->ok_clicked();
                    }
                });
            });
            poll->start(20);
        };
        bool folderAskedOverTheBox = false;
        _module->setFolderChooser([&](QWidget*) {
            folderAskedOverTheBox =
                folderAskedOverTheBox || !_module->findChildren<MesgBoxWidhget*>().isEmpty();
            ++_folderAsked;
            return QString();
        });
        _module->slot_bellMakeSave(tooLong); // returns once its box is answered
        QCOMPARE(_boxes->shown, QStringList{QStringLiteral("提示|铃声时长请控制40秒以内|我知道了")});
        QCOMPARE(posted(_service), posts);
        QCOMPARE(_pages, QList<int>{});
        QCOMPARE(log.count(QStringLiteral("not shown: a box waits")), dropped);
        QTRY_COMPARE(_folderAsked, dropped == 0 ? 1 : 0);
        QVERIFY(!folderAskedOverTheBox);
        QCOMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

        _module->slot_bellMakeSave(tooLong);
        QCOMPARE(_boxes->shown.size(), 2);
    }

    void failedDownloadKeepsTheFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("folderAsked");
        QTest::newRow("404") << "404" << true;
        QTest::newRow("dropped mid-body") << "dropped" << true;
        QTest::newRow("empty address") << "empty" << false;
        QTest::newRow("not an http address") << "ftp" << false;
        QTest::newRow("disk full") << "full" << true;
        QTest::newRow("folder is a file") << "notfolder" << true;
    }
    void failedDownloadKeepsTheFile()
    {
        QFETCH(QString, failure);
        QFETCH(bool, folderAsked);
        const QString path = saved(QStringLiteral("演示铃声.m4r"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the ringtone the user has");
        existing.close();
        const QString media = QStringLiteral("/media/bell-601.mp3");
        if (failure == QLatin1String("404")) {
            _service.script(media, LocalResponse::raw(404, "gone"));
        } else if (failure == QLatin1String("dropped")) {
            _service.script(
                media, LocalResponse::dropMidBody(LocalResponse::raw(200, bellBytes(), "audio/mpeg"), 500));
        } else if (failure == QLatin1String("empty") || failure == QLatin1String("ftp")) {
            _bells->addBell(
                {601, QStringLiteral("演示铃声"), QStringLiteral("2"), 1,
                 failure == QLatin1String("ftp") ? QStringLiteral("ftp://127.0.0.1/a.mp3") : QString()});
        } else if (failure == QLatin1String("notfolder")) {
            _chosen = QStringList{path};
        }
        QScopedPointer<FileSizeLimit> diskFull(failure == QLatin1String("full") ? new FileSizeLimit(1000)
                                                                                : nullptr);
        _module->slot_BellDownloadDo(601);
        QTRY_COMPARE_WITH_TIMEOUT(
            _boxes->shown, QStringList{QStringLiteral("提示|下载失败，请重新点击下载！|我知道了")}, 15000);
        diskFull.reset();
        QCOMPARE(_folderAsked, folderAsked ? 1 : 0);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("the ringtone the user has"));
        QCOMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("演示铃声.m4r")});
    }

    void downloadErrorShowsTheMessage()
    {
        _service.script(
            QStringLiteral("/bells/download"),
            LocalResponse::raw(500, "{\"state\":0,\"message\":\"服务器忙\"}", "application/json"));
        _module->slot_BellDownloadDo(601);
        QTRY_COMPARE(_boxes->shown, QStringList{QStringLiteral("提示|服务器忙|我知道了")});
        QCOMPARE(_folderAsked, 0);
    }

    // Once the ringtone is the user's (paid just now, or bought before) every end of its download
    // says why nothing was saved: the service's message when it gives one, else the usual text.
    void everyEndOfAPaidDownloadIsTold_data()
    {
        QTest::addColumn<int>("bellId");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("box");
        const QString again = QStringLiteral("提示|下载失败，请重新点击下载！|我知道了");
        QTest::newRow("paid, taken down")
            << 602 << "taken down" << QStringLiteral("提示|版权方已下架|我知道了");
        QTest::newRow("bought before, taken down")
            << 601 << "taken down" << QStringLiteral("提示|版权方已下架|我知道了");
        QTest::newRow("paid, refused without a message") << 602 << "no message" << again;
        QTest::newRow("paid, no answer in time") << 602 << "late" << again;
        QTest::newRow("paid, HTTP error without JSON") << 602 << "html error" << again;
        QTest::newRow("bought before, HTTP error without JSON") << 601 << "html error" << again;
    }
    void everyEndOfAPaidDownloadIsTold()
    {
        QFETCH(int, bellId);
        QFETCH(QString, answer);
        QFETCH(QString, box);
        const QString download = QStringLiteral("/bells/download");
        if (answer == QLatin1String("taken down")) {
            _service.script(download, LocalResponse::json(0, QStringLiteral("版权方已下架")));
        } else if (answer == QLatin1String("no message")) {
            _service.script(download, LocalResponse::json(0, QString()));
        } else if (answer == QLatin1String("late")) {
            _service.answerLate(download, 8000); // past the request's time-out
        } else {
            _service.script(download, LocalResponse::raw(502, "<html>Bad Gateway</html>", "text/html"));
        }
        _bells->setCoins(100);
        _module->slot_BellDownloadDo(bellId);
        QTRY_VERIFY_WITH_TIMEOUT(_boxes->shown.contains(box), 20000);
        QTest::qWait(500); // a second box would come now
        QCOMPARE(_boxes->shown.count(box), 1);
        QCOMPARE(_boxes->shown.size(), bellId == 601 ? 1 : 2); // the purchase box, then this one
        QCOMPARE(_service.requestsTo(QStringLiteral("/pay/buy")).size(), bellId == 601 ? 0 : 1);
        QCOMPARE(_folderAsked, 0);
    }

    void fromEditRecord_data()
    {
        QTest::addColumn<int>("logId");
        QTest::addColumn<QString>("upload"); // ok, rejected, refused, timeout
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("file");
        const QString log = QStringLiteral("/bells/edit-log-info");
        const QString token = QStringLiteral("/index/get-upload-token");
        const QString upload = QStringLiteral("/upload");
        const QString add = QStringLiteral("/bells/add");
        const QString info = QStringLiteral("/bells/info");
        const QString coins = QStringLiteral("/user/coins");
        const QString buy = QStringLiteral("/pay/buy");
        const QString download = QStringLiteral("/bells/download");
        const QString failed = QStringLiteral("提示|下载失败，请重新点击下载！|我知道了");
        QTest::newRow("cut, upload, add, buy, download")
            << 501 << "ok" << QStringList{log, token, upload, add, info, coins, buy, download}
            << QStringList{QStringLiteral("下载铃声|铃声价格:|当前余额:|2金币|100金币|(约￥0.9)|确认购买")}
            << "我的铃声.m4r";
        QTest::newRow("ringtone exists and is bought")
            << 502 << "ok" << QStringList{log, info, download} << QStringList{} << "演示铃声.m4r";
        QTest::newRow("ringtone exists, to buy")
            << 503 << "ok" << QStringList{log, info, coins, buy, download}
            << QStringList{QStringLiteral("下载铃声|铃声价格:|当前余额:|10金币|100金币|(约￥0.9)|确认购买")}
            << "晨光.m4r";
        QTest::newRow("upload rejected")
            << 501 << "rejected" << QStringList{log, token, upload} << QStringList{failed} << "";
        QTest::newRow("upload refused")
            << 501 << "refused" << QStringList{log, token} << QStringList{failed} << "";
        QTest::newRow("upload timed out")
            << 501 << "timeout" << QStringList{log, token, upload} << QStringList{failed} << "";
        QTest::newRow("41 s: no cut")
            << 504 << "ok" << QStringList{log}
            << QStringList{QStringLiteral("提示|铃声时长请控制40秒以内|我知道了")} << "";
        QTest::newRow("negative start: no cut")
            << 505 << "ok" << QStringList{log} << QStringList{failed} << "";
        QTest::newRow("source not http: no cut")
            << 506 << "ok" << QStringList{log} << QStringList{failed} << "";
    }
    void fromEditRecord()
    {
        QFETCH(int, logId);
        QFETCH(QString, upload);
        QFETCH(QStringList, posts);
        QFETCH(QStringList, boxes);
        QFETCH(QString, file);
        if (upload == QLatin1String("rejected")) {
            _service.script(QStringLiteral("/upload"), LocalResponse::raw(401, "{\"error\":\"bad token\"}"));
        } else if (upload == QLatin1String("refused")) {
            AppConfig::setValue(AppConfig::UploadHost, belltest::refusedUrl(QStringLiteral("/upload")));
        } else if (upload == QLatin1String("timeout")) {
            _service.script(QStringLiteral("/upload"), LocalResponse::neverAnswer());
            TuvoUploadBell::setTimeoutForTesting(1000);
        }
        _module->slot_BellDownloadLogDo(logId);
        settle(posts);
        QTRY_COMPARE_WITH_TIMEOUT(_boxes->shown.size(), boxes.size(), 15000);
        QTRY_COMPARE(TuvoBellWorkers::count(), 0);
        QTest::qWait(300);
        QCOMPARE(posted(_service), posts);
        QCOMPARE(_boxes->shown, boxes);
        if (posts.contains(QStringLiteral("/upload"))) {
            const LocalRequest sent = _service.requestsTo(QStringLiteral("/upload")).value(0);
            QVERIFY(sent.body.indexOf("name=\"token\"") < sent.body.indexOf("name=\"key\""));
        }
        if (posts.contains(QStringLiteral("/bells/add"))) {
            const LocalRequest add = _service.requestsTo(QStringLiteral("/bells/add")).value(0);
            QCOMPARE(add.field(QStringLiteral("log_id")), QString::number(logId));
            QCOMPARE(add.field(QStringLiteral("sound_id")), QStringLiteral("1"));
            QCOMPARE(add.field(QStringLiteral("start_time")), QStringLiteral("5"));
            QCOMPARE(add.field(QStringLiteral("end_time")), QStringLiteral("15"));
            QCOMPARE(add.field(QStringLiteral("key")).size(), 32);
            QCOMPARE(_bells->uploads().value(0).key, add.field(QStringLiteral("key")));
            QVERIFY(qAbs(uploadedSeconds(_bells->uploads().value(0).content) - 10.0) < 0.05);
        } else {
            QVERIFY(_bells->uploads().isEmpty());
        }
        if (file.isEmpty()) {
            QCOMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        } else {
            QTRY_COMPARE(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
        }
    }

    // A cut put in place keeps the cut folder within its 64 MiB: the oldest cuts go, the new one
    // stays (also when an earlier test's cut already made the folder trim).
    void cutFolderKeepsItsBound()
    {
        _boxes->answers = {0};
        _module->slot_BellDownloadLogDo(507);
        QTRY_COMPARE_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/bells/add")).size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(TuvoBellWorkers::count(), 0, 15000);
        const DemoBells::EditLog log = _bells->editLog(507);
        QVERIFY(QFile::exists(TuvoBellModule::cutFilePath(log.source, log.startTime, log.times, 507)));
        qint64 bytes = 0;
        const QDir folder(bellFolderPath());
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            bytes += file.size();
        }
        QVERIFY2(bytes <= 64 * 1024 * 1024, qPrintable(QString::number(bytes)));
        QVERIFY(!folder.exists(QStringLiteral("cut-00.m4a")));
        QVERIFY(folder.exists(QStringLiteral("cut-%1.m4a").arg(kLeftCuts - 1)));
        QTRY_VERIFY_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/user/coins")).size() == 1, 15000);
    }

    // Two edit records sent back to back: each flow cuts, uploads and adds its own record, under
    // its own key, and the same record twice makes one ringtone.
    void recordsBackToBack_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<SecondsByLog>("added");
        QTest::newRow("two records") << 507 << SecondsByLog{{501, 10}, {507, 4}};
        QTest::newRow("two of the same cut") << 508 << SecondsByLog{{501, 10}, {508, 10}};
        QTest::newRow("one record twice") << 501 << SecondsByLog{{501, 10}};
    }
    void recordsBackToBack()
    {
        QFETCH(int, second);
        QFETCH(SecondsByLog, added);
        _boxes->answers = {0, 0};
        _module->slot_BellDownloadLogDo(501);
        _module->slot_BellDownloadLogDo(second);
        QTRY_COMPARE_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/bells/add")).size(), added.size(),
                                  60000);
        QTRY_COMPARE_WITH_TIMEOUT(TuvoBellWorkers::count(), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/user/coins")).size() == added.size(),
                                 15000);
        QTest::qWait(300);
        SecondsByLog seconds;
        QSet<QString> keys;
        for (const LocalRequest& add : _service.requestsTo(QStringLiteral("/bells/add"))) {
            const QString key = add.field(QStringLiteral("key"));
            keys.insert(key);
            const int logId = add.field(QStringLiteral("log_id")).toInt();
            const DemoBells::EditLog log = _bells->editLog(logId);
            QCOMPARE(add.field(QStringLiteral("start_time")), log.startTime);
            QCOMPARE(add.field(QStringLiteral("end_time")), log.endTime);
            const QList<DemoBells::Upload> uploads = _bells->uploads();
            const auto upload = std::find_if(uploads.cbegin(), uploads.cend(),
                                             [&key](const DemoBells::Upload& u) { return u.key == key; });
            QVERIFY(upload != uploads.cend());
            seconds.insert(logId, qRound(uploadedSeconds(upload->content)));
        }
        QCOMPARE(seconds, added);
        QCOMPARE(keys.size(), added.size());
        QCOMPARE(_bells->uploads().size(), added.size());
        QCOMPARE(_service.requestsTo(QStringLiteral("/bells/edit-log-info")).size(), 2);
    }

    // A page sends a hundred records at once: their flows share the one "downloading" notice, not
    // a window each; once it has gone, the next record shows it again. (Sources that are not http
    // end each flow quickly, with its box.)
    void recordBurstShowsOneNotice()
    {
        Clock::setFake(true);   // the notice stays until time is moved on
        const int records = 20; // each opened a window of its own
        for (int i = 0; i < records; ++i) {
            _bells->addEditLog({kBurstFirst + i, 1, 5, QStringLiteral("0"), QStringLiteral("5"),
                                QStringLiteral("file:///etc/hostname"), QStringLiteral("本地"), 0});
        }
        const auto notices = [this] { return _module->findChildren<promptMessageWidget*>(); };
        for (int i = 0; i < records; ++i) {
            _module->slot_BellDownloadLogDo(kBurstFirst + i);
        }
        QTRY_COMPARE_WITH_TIMEOUT(_boxes->shown.size(), records, 30000);
        QCOMPARE(notices().size(), 1);
        QVERIFY(notices().first()->isVisible());
        QPointer<promptMessageWidget> gone(notices().first());
        Clock::advance(5000);
        QTRY_VERIFY(gone.isNull());
        _module->slot_BellDownloadLogDo(kBurstFirst);
        QTRY_COMPARE(_boxes->shown.size(), records + 1);
        QCOMPARE(notices().size(), 1);
        Clock::advance(5000);
        Clock::setFake(false);
    }

    void saveEditRecord_data()
    {
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("serviceError");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QList<int>>("pages");
        const QString save = QStringLiteral("/bells/add-edit-log");
        const QString log = QStringLiteral("/bells/edit-log-info");
        QTest::newRow("41 s: only the box")
            << 41 << 1 << false << QStringList{}
            << QStringList{QStringLiteral("提示|铃声时长请控制40秒以内|我知道了")} << QList<int>{};
        QTest::newRow("40 s saved, box closed")
            << 40 << 0 << false << QStringList{save} << QStringList{QString()} << QList<int>{};
        QTest::newRow("download and use")
            << 10 << 3 << false << QStringList{save, log} << QStringList{QString()} << QList<int>{6};
        QTest::newRow("ringtone management")
            << 10 << 4 << false << QStringList{save} << QStringList{QString()} << QList<int>{5};
        QTest::newRow("service error")
            << 10 << 1 << true << QStringList{save} << QStringList{QStringLiteral("提示|保存失败|我知道了")}
            << QList<int>{5};
    }
    void saveEditRecord()
    {
        QFETCH(int, times);
        QFETCH(int, answer);
        QFETCH(bool, serviceError);
        QFETCH(QStringList, posts);
        QFETCH(QStringList, boxes);
        QFETCH(QList<int>, pages);
        if (serviceError) {
            _service.script(
                QStringLiteral("/bells/add-edit-log"),
                LocalResponse::raw(500, "{\"state\":0,\"message\":\"保存失败\"}", "application/json"));
        }
        if (answer == 3) {
            // The record's flow ends at its information: what follows is fromEditRecord's, and
            // would still be under way when the next row begins.
            _service.script(QStringLiteral("/bells/edit-log-info"),
                            LocalResponse::json(0, QStringLiteral("无")));
        }
        _boxes->answers = {answer};
        tuvoBellEditInfo record;
        record.sound_id = 1;
        record.times = times;
        record.start_time = QStringLiteral("2");
        record.end_time = QString::number(2 + times);
        _module->slot_bellMakeSave(record);
        if (posts.isEmpty()) {
            QTRY_COMPARE(_boxes->shown.size(), 1);
            QTest::qWait(300);
        } else {
            settle(posts);
        }
        QTRY_COMPARE(_boxes->shown.size(), boxes.size());
        QCOMPARE(posted(_service).mid(0, posts.size()), posts);
        if (!boxes.first().isEmpty()) {
            QCOMPARE(_boxes->shown, boxes);
        }
        QCOMPARE(_pages, pages);
        if (!posts.isEmpty()) {
            const LocalRequest sent = _service.requestsTo(QStringLiteral("/bells/add-edit-log")).value(0);
            QCOMPARE(sent.field(QStringLiteral("sound_id")), QStringLiteral("1"));
            QCOMPARE(sent.field(QStringLiteral("times")), QString::number(times));
            QCOMPARE(sent.field(QStringLiteral("start_time")), QStringLiteral("2"));
            QCOMPARE(sent.field(QStringLiteral("end_time")), QString::number(2 + times));
        }
        if (posts.contains(QStringLiteral("/bells/edit-log-info"))) {
            QCOMPARE(_service.requestsTo(QStringLiteral("/bells/edit-log-info"))
                         .value(0)
                         .field(QStringLiteral("id")),
                     QStringLiteral("800"));
        }
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "晨光"
                               << "晨光.m4r";
        QTest::newRow("separators and reserved") << "a/b\\c:d*e?f\"g<h>i|j"
                                                 << "a_b_c_d_e_f_g_h_i_j.m4r";
        QTest::newRow("control and NUL") << QString::fromUtf8("a\tb\nc", 5) + QChar(0) + "d"
                                         << "a_b_c_d.m4r";
        QTest::newRow("empty") << ""
                               << "tuvo-bell.m4r";
        QTest::newRow("dots") << ".."
                              << "tuvo-bell.m4r";
        QTest::newRow("blanks") << "   "
                                << "tuvo-bell.m4r";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(TuvoBellModule::bellFileName(name), file);
    }

    // With the temporary suffix of its download (43 bytes) a name fits the folder's 255.
    void longNamesLeaveRoomForTheTemporarySuffix()
    {
        const QString name = TuvoBellModule::bellFileName(QString(200, QChar(0x94c3)), _folder->path());
        QVERIFY(name.endsWith(QLatin1String(".m4r")));
        QVERIFY(name.toUtf8().size() <= 255 - 43);
        QVERIFY(name.toUtf8().size() > 255 - 43 - 3);
        const QString emoji =
            TuvoBellModule::bellFileName(QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(100));
        QVERIFY(emoji.toUtf8().size() <= 255 - 43);
        QVERIFY(!QChar(emoji.chopped(4).back()).isHighSurrogate());
    }

    void namesFromTheService_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing"); // the user's files in the folder
        QTest::addColumn<QString>("saved");        // the new ringtone's file
        const QString cjk70(70, QChar(0x94c3));
        const QString cjk69 = cjk70.left(69) + QStringLiteral(".m4r"); // 207 bytes and ".m4r"
        QTest::newRow("the name of a file of the user's")
            << QStringLiteral("晨光") << QStringList{QStringLiteral("晨光.m4r")}
            << QStringLiteral("晨光 (1).m4r");
        QTest::newRow("two such files")
            << QStringLiteral("晨光")
            << QStringList{QStringLiteral("晨光.m4r"), QStringLiteral("晨光 (1).m4r")}
            << QStringLiteral("晨光 (2).m4r");
        QTest::newRow("point, the default name taken")
            << QStringLiteral(".") << QStringList{QStringLiteral("tuvo-bell.m4r")}
            << QStringLiteral("tuvo-bell (1).m4r");
        QTest::newRow("two points") << QStringLiteral("..") << QStringList()
                                    << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("blanks, the default name taken")
            << QStringLiteral("  \t ")
            << QStringList{QStringLiteral("tuvo-bell.m4r"), QStringLiteral("tuvo-bell (1).m4r")}
            << QStringLiteral("tuvo-bell (2).m4r");
        QTest::newRow("70 CJK characters") << cjk70 << QStringList() << cjk69;
        QTest::newRow("200 CJK characters") << QString(200, QChar(0x94c3)) << QStringList{cjk69}
                                            << cjk70.left(69) + QStringLiteral(" (1).m4r");
        QTest::newRow("a bidi override")
            << QStringLiteral("evil\u202Egpj.exe") << QStringList() << QStringLiteral("evil_gpj.exe.m4r");
    }
    // Whatever the service calls a ringtone, it lands in the chosen folder under a free name, as
    // the user's umask has files made, and none of the user's files there changes.
    void namesFromTheService()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, saved);
        for (const QString& file : existing) {
            QFile theirs(this->saved(file));
            QVERIFY(theirs.open(QIODevice::WriteOnly) && theirs.write(file.toUtf8()) > 0);
        }
        _bells->addBell(
            {620, name, QStringLiteral("2"), 1, _sounds->mediaUrl(QStringLiteral("bell-601.mp3"))});
        const mode_t previous = ::umask(022);
        const LogCapture log;
        _module->slot_BellDownloadDo(620);
        QStringList expected = existing;
        expected << saved;
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                                  expected, 30000);
        ::umask(previous);
        QCOMPARE(_boxes->shown, QStringList());
        QFile file(this->saved(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bellBytes());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0644);
        for (const QString& other : existing) {
            QFile theirs(this->saved(other));
            QVERIFY(theirs.open(QIODevice::ReadOnly));
            QCOMPARE(theirs.readAll(), other.toUtf8());
        }
        // The path it took is the one the download reports.
        QTRY_COMPARE(LogCapture::count(QStringLiteral("saved:") + this->saved(saved)), 1);
    }

    void cutsAreKeyedByRecordSourceStartAndLength()
    {
        const QString a =
            TuvoBellModule::cutFilePath(QStringLiteral("http://s/1.mp3"), QStringLiteral("5"), 10, 501);
        QVERIFY(a.endsWith(QLatin1String(".m4a")));
        QVERIFY(a !=
                TuvoBellModule::cutFilePath(QStringLiteral("http://s/1.mp3"), QStringLiteral("6"), 10, 501));
        QVERIFY(a !=
                TuvoBellModule::cutFilePath(QStringLiteral("http://s/1.mp3"), QStringLiteral("5"), 11, 501));
        QVERIFY(a !=
                TuvoBellModule::cutFilePath(QStringLiteral("http://s/2.mp3"), QStringLiteral("5"), 10, 501));
        QVERIFY(a !=
                TuvoBellModule::cutFilePath(QStringLiteral("http://s/1.mp3"), QStringLiteral("5"), 10, 502));
        QCOMPARE(a,
                 TuvoBellModule::cutFilePath(QStringLiteral("http://s/1.mp3"), QStringLiteral("5"), 10, 501));
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoBellModule)
#include "tst_TuvoBellModule.moc"
