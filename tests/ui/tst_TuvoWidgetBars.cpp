// The title bar and the left page column: what each click asks the main window for, the
// highlight, the geometry and the head picture from the local service.
#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "LocalService.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/ClickedLabel.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

class TestTuvoWidgetBars : public QObject
{
    Q_OBJECT
private:
    static QList<QToolButton*> pageButtons(const TuvoWidgetLeft& left)
    {
        return left.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    }

private slots:
    void initTestCase() { qRegisterMetaType<WEB_PAGE_TYPE>("WEB_PAGE_TYPE"); }

    // At 84 pixels wide (a 1080-pixel screen).
    void leftGeometry()
    {
        TuvoWidgetLeft left;
        left.resize(84, 530);
        left.show();
        QVERIFY(QTest::qWaitForWindowExposed(&left));
        const QList<QToolButton*> buttons = pageButtons(left);
        QCOMPARE(buttons.size(), 5);
        const int ys[] = {42, 105, 168, 231};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(buttons[i]->geometry(), QRect(12, ys[i], 42, 46));
            QCOMPARE(buttons[i]->iconSize(), QSize(23, 23));
        }
        QCOMPARE(buttons[4]->geometry(), QRect(10, left.height() - 84, 50, 58));
        QCOMPARE(buttons[4]->iconSize(), QSize(37, 37));
    }

    void leftClicksAskForPages_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("releaseOutside");
        QTest::addColumn<int>("page"); // -1: nothing asked
        QTest::newRow("recommend") << 0 << false << int(WEB_PAGE_INDEX);
        QTest::newRow("recommend released outside") << 0 << true << -1;
        QTest::newRow("channel") << 1 << false << int(WEB_PAGE_CHANNEL);
        QTest::newRow("channel released outside") << 1 << true << int(WEB_PAGE_CHANNEL);
        QTest::newRow("video") << 2 << false << int(WEB_PAGE_MV);
        QTest::newRow("ringtone") << 3 << false << int(WEB_PAGE_BELL);
        QTest::newRow("publish") << 4 << false << int(WEB_PAGE_SOUND_UPLOAD);
    }

    void leftClicksAskForPages()
    {
        QFETCH(int, button);
        QFETCH(bool, releaseOutside);
        QFETCH(int, page);
        TuvoWidgetLeft left;
        left.show();
        QVERIFY(QTest::qWaitForWindowExposed(&left));
        QSignalSpy asked(&left, &TuvoWidgetLeft::signal_updateWebPage);
        QToolButton* b = pageButtons(left)[button];
        const QPalette before = b->palette();
        const QPoint end = releaseOutside ? QPoint(-20, -20) : QPoint(5, 5);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The drag off the button, with the button still held.
        QMouseEvent move(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, end);
        QCOMPARE(asked.size(), page < 0 ? 0 : 1);
        if (page >= 0) {
            QCOMPARE(int(asked.at(0).at(0).value<WEB_PAGE_TYPE>()), page);
        }
        // The highlight waits for the page.
        QCOMPARE(b->palette().color(QPalette::ButtonText), before.color(QPalette::ButtonText));
    }

    void leftHighlight_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("index") << 0 << 0;
        QTest::newRow("channel") << 1 << 1;
        QTest::newRow("mv") << 2 << 2;
        QTest::newRow("bell") << 4 << 3;
        QTest::newRow("upload") << 7 << 4;
        for (int none : {3, 5, 6, 8, 12, 15}) {
            QTest::addRow("page %d", none) << none << -1;
        }
    }

    void leftHighlight()
    {
        QFETCH(int, page);
        QFETCH(int, selected);
        TuvoWidgetLeft left;
        left.setBtnState(static_cast<WEB_PAGE_TYPE>(page));
        const QList<QToolButton*> buttons = pageButtons(left);
        for (int i = 0; i < buttons.size(); ++i) {
            const QColor expected = i == selected ? QColor(110, 213, 108) : QColor(153, 153, 153);
            QCOMPARE(buttons[i]->palette().color(QPalette::ButtonText), expected);
        }
    }

    void titleButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("signal");
        QTest::newRow("close") << "pushButtonClose"
                               << "close";
        QTest::newRow("max") << "pushButtonMax"
                             << "max";
        QTest::newRow("min") << "pushButtonMin"
                             << "min";
        QTest::newRow("mini player") << "pushButtonChangeModel"
                                     << "mini";
        QTest::newRow("back") << "pushButtonPrev"
                              << "back";
        QTest::newRow("forward") << "pushButtonNext"
                                 << "forward";
    }

    void titleButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, signal);
        TuvoWidgetTitle title;
        title.show();
        QVERIFY(QTest::qWaitForWindowExposed(&title));
        QSignalSpy close(&title, &TuvoWidgetTitle::signal_widgetClose);
        QSignalSpy max(&title, &TuvoWidgetTitle::signal_widgetMax);
        QSignalSpy min(&title, &TuvoWidgetTitle::signal_widgetMin);
        QSignalSpy mini(&title, &TuvoWidgetTitle::signal_widgetMiniPlay);
        QSignalSpy skip(&title, &TuvoWidgetTitle::signal_gotoBackOrForward);
        QTest::mouseClick(title.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(close.size(), signal == QLatin1String("close") ? 1 : 0);
        QCOMPARE(max.size(), signal == QLatin1String("max") ? 1 : 0);
        QCOMPARE(min.size(), signal == QLatin1String("min") ? 1 : 0);
        QCOMPARE(mini.size(), signal == QLatin1String("mini") ? 1 : 0);
        QCOMPARE(skip.size(), signal == QLatin1String("back") || signal == QLatin1String("forward") ? 1 : 0);
        if (!skip.isEmpty()) {
            QCOMPARE(skip.at(0).at(0).toBool(), signal == QLatin1String("forward"));
        }
    }

    void titleSearch()
    {
        TuvoWidgetTitle title;
        title.show();
        QVERIFY(QTest::qWaitForWindowExposed(&title));
        auto* edit = title.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        QSignalSpy changes(&title, &TuvoWidgetTitle::signal_searchStrChange);
        QSignalSpy search(&title, &TuvoWidgetTitle::signal_searchMusic);
        QSignalSpy focusOut(&title, &TuvoWidgetTitle::signal_searchFocusOut);
        title.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&title));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(search.size(), 0);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("ab "));
        QCOMPARE(changes.size(), 3);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(search.size(), 1);
        QCOMPARE(search.at(0).at(0).toString(), QStringLiteral("ab "));
        QVERIFY(!edit->hasFocus());
        QVERIFY(focusOut.size() >= 1);
        // Back into a filled box: the pop-up text again, without a keystroke.
        changes.clear();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("ab "));
        edit->clear();
        QCOMPARE(changes.last().at(0).toString(), QString());
        QSignalSpy doubled(&title, &TuvoWidgetTitle::wndDoubleClicked);
        QTest::mouseDClick(&title, Qt::LeftButton, Qt::NoModifier, QPoint(title.width() / 2 + 120, 5));
        QCOMPARE(doubled.size(), 1);
        QVERIFY(!edit->hasFocus());
    }

    void titleHeadPicture()
    {
        LocalService service;
        QVERIFY(service.start());
        DemoPictures::install(&service);
        TuvoWidgetTitle title;
        title.show();
        auto* head = title.findChild<ClickedLabel*>(QStringLiteral("labelHead"));
        title.loadHeadPic(QString());
        QVERIFY(head->pixmap(Qt::ReturnByValue).isNull());
        title.loadHeadPic(service.baseUrl() + DemoPictures::avatarPath());
        // The 100 x 100 picture decoded at the size it is painted at: the label and its rim.
        QTRY_VERIFY_WITH_TIMEOUT(!head->pixmap(Qt::ReturnByValue).isNull(), 10000);
        QCOMPARE(head->pixmap(Qt::ReturnByValue).size(), head->size() + QSize(2, 2));
        const qint64 shown = head->pixmap(Qt::ReturnByValue).cacheKey();
        // A picture too large to decode, or an address of the program's own pictures, leaves the
        // frame as it was, as a failed download does.
        service.serveFile(QStringLiteral("/media/huge.png"), DemoHugePictures::blackPng(20000, 20000),
                          "image/png");
        for (const QString& address :
             {service.baseUrl() + QStringLiteral("/media/huge.png"), QStringLiteral(":/images/logo.png")}) {
            title.loadHeadPic(address);
            // The newest holder (an earlier one may not have gone yet).
            const QList<NetWorkDownloadReplyHolder*> downloads =
                title.findChildren<NetWorkDownloadReplyHolder*>();
            QVERIFY(!downloads.isEmpty());
            NetWorkDownloadReplyHolder* download = downloads.last();
            QSignalSpy done(download, &NetWorkDownloadReplyHolder::signal_onFinish);
            QVERIFY(done.wait(10000));
            QCOMPARE(head->pixmap(Qt::ReturnByValue).cacheKey(), shown);
        }
        QSignalSpy menu(&title, &TuvoWidgetTitle::signal_clickUserWidget);
        QTest::mouseClick(head, Qt::LeftButton);
        QCOMPARE(menu.size(), 1);
        const QPoint expected =
            head->mapToGlobal(QPoint(0, head->height())) - QPoint(title.scaledRound(12), 0);
        QCOMPARE(menu.at(0).at(0).toPoint(), expected);
    }

    // A picture that arrives after the next login asked for its own is not shown; one that does
    // not decode leaves the picture cache all the same, one that does stays.
    void replacedHeadPictureIsChecked_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("kept");
        QTest::newRow("broken") << DemoHugePictures::brokenPng(30, 30, 2000) << false;
        QTest::newRow("decodes") << DemoPictures::png(60, 60, Qt::red, Qt::blue) << true;
    }

    void replacedHeadPictureIsChecked()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, kept);
        LocalService service;
        QVERIFY(service.start());
        DemoPictures::install(&service);
        const QString path =
            QStringLiteral("/media/late-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        service.script(path, LocalResponse::late(LocalResponse::raw(200, picture, "image/png"), 300));
        TuvoWidgetTitle title;
        title.show();
        auto* head = title.findChild<ClickedLabel*>(QStringLiteral("labelHead"));
        const QString lateUrl = service.baseUrl() + path;
        title.loadHeadPic(lateUrl);
        const QList<NetWorkDownloadReplyHolder*> downloads =
            title.findChildren<NetWorkDownloadReplyHolder*>();
        QCOMPARE(downloads.size(), 1);
        QSignalSpy lateDone(downloads.first(), &NetWorkDownloadReplyHolder::signal_onFinish);
        title.loadHeadPic(service.baseUrl() + DemoPictures::avatarPath());
        QTRY_VERIFY_WITH_TIMEOUT(!head->pixmap(Qt::ReturnByValue).isNull(), 10000);
        const qint64 shown = head->pixmap(Qt::ReturnByValue).cacheKey();
        QTRY_COMPARE_WITH_TIMEOUT(lateDone.size(), 1, 10000);
        QCOMPARE(QFile::exists(NetWorkDownloadReplyHolder::cacheFilePath(lateUrl, imageFolderPath())), kept);
        QCOMPARE(head->pixmap(Qt::ReturnByValue).cacheKey(), shown);
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoWidgetBars)
#include "tst_TuvoWidgetBars.moc"
