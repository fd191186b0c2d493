#include "TestMain.h"
#include "shell/ClickedLabel.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ShownText.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>
#include <functional>

namespace {
enum BoxKind
{
    Message,
    BuyBell,
    BellSaved,
    BellInstructions
};

QList<MesgBoxWidhget*> visibleBoxes()
{
    QList<MesgBoxWidhget*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<MesgBoxWidhget*>(w)) {
            if (box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed()) {
                boxes << box;
            }
        }
    }
    return boxes;
}

// Runs act on the first visible box other than notThis, as soon as one shows.
void whenBoxShown(const std::function<void(MesgBoxWidhget*)>& act, MesgBoxWidhget* notThis = nullptr)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act, notThis] {
        for (MesgBoxWidhget* box : visibleBoxes()) {
            if (box != notThis) {
                poll->stop();
                poll->deleteLater();
                act(box);
                return;
            }
        }
    });
    poll->start();
}

QPushButton* buttonOf(MesgBoxWidhget* box, const QString& nameOrText)
{
    for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->objectName() == nameOrText || b->text() == nameOrText) {
            return b;
        }
    }
    return nullptr;
}

bool shown(QWidget* w)
{
    return w && w->isVisible();
}

QSize expectedSize(BoxKind kind)
{
    const int h = QGuiApplication::primaryScreen()->geometry().height();
    const bool tall = h == 1200;
    if (h != 1080 && !tall) {
        return QSize();
    }
    switch (kind) {
    case BellSaved:
        return tall ? QSize(513, 391) : QSize(420, 320);
    case BellInstructions:
        return tall ? QSize(611, 586) : QSize(500, 480);
    default:
        return tall ? QSize(440, 342) : QSize(360, 280);
    }
}

QPoint centredPosition(const QSize& size)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

// What a box showed just before the test answered it.
struct Seen
{
    bool titleShown = false;
    QString title;
    bool messageShown = false;
    QString message;
    Qt::TextFormat messageFormat = Qt::AutoText;
    bool okShown = false;
    QString okText;
    QRect okGeometry;
    QString okStyle;
    bool cancelShown = false;
    QString cancelText;
    bool closeShown = false;
    QStringList labels;
    QSize size;
    QPoint pos;
    QList<bool> clicks;
};

void look(MesgBoxWidhget* box, Seen* seen)
{
    auto* title = box->findChild<QLabel*>(QStringLiteral("labelTitle"));
    auto* message = box->findChild<QLabel*>(QStringLiteral("labelMessage"));
    QPushButton* ok = buttonOf(box, QStringLiteral("pushButtonOk"));
    QPushButton* cancel = buttonOf(box, QStringLiteral("pushButtonCancle"));
    seen->titleShown = shown(title);
    seen->title = title->text();
    seen->messageShown = shown(message);
    seen->message = message->text();
    seen->messageFormat = message->textFormat();
    seen->okShown = shown(ok);
    seen->okText = ok->text();
    seen->okGeometry = ok->geometry();
    seen->okStyle = ok->styleSheet();
    seen->cancelShown = shown(cancel);
    seen->cancelText = cancel->text();
    seen->closeShown = shown(buttonOf(box, QStringLiteral("pushButtonClose")));
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            seen->labels << label->text();
        }
    }
    seen->size = box->size();
    seen->pos = box->pos();
    QObject::connect(box, &MesgBoxWidhget::signal_clickButton, [seen](bool b) { seen->clicks << b; });
}
} // namespace

Q_DECLARE_METATYPE(BoxKind)

class tst_MesgBoxWidhget : public QObject
{
    Q_OBJECT
private slots:
    void staticFunctions_data();
    void staticFunctions();
    void howToUseBoxNestsInSavedBox();
    void timersAndRepliesRunWhileWaiting();
    void closedOtherwiseAnswersZero_data();
    void closedOtherwiseAnswersZero();
    void answerReadableBeforeDeletion();
    void directUseClosesOnAnyButton();
    void pressedPicturesShow();
    void windowFlags();
    void nextAnswerGivenByTheTest_data();
    void nextAnswerGivenByTheTest();
    void nextAnswerReportsAsAPress();
    void serviceTextsBoundedBeforeLayout_data();
    void serviceTextsBoundedBeforeLayout();
};

void tst_MesgBoxWidhget::staticFunctions_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<bool>("showCancel");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");

    QTest::newRow("message: ok") << Message << true << "pushButtonOk" << 1;
    QTest::newRow("message: cancel") << Message << true << "pushButtonCancle" << 0;
    QTest::newRow("message: close") << Message << true << "pushButtonClose" << 0;
    QTest::newRow("message, one button: ok") << Message << false << "pushButtonOk" << 1;
    QTest::newRow("message, one button: close") << Message << false << "pushButtonClose" << 0;
    QTest::newRow("buy: ok") << BuyBell << true << "pushButtonOk" << 1;
    QTest::newRow("buy: cancel") << BuyBell << true << "pushButtonCancle" << 0;
    QTest::newRow("buy: close") << BuyBell << true << "pushButtonClose" << 0;
    QTest::newRow("saved: download") << BellSaved << true << "下载铃声并使用" << 3;
    QTest::newRow("saved: manage") << BellSaved << true << "铃声管理" << 4;
    QTest::newRow("saved: close") << BellSaved << true << "pushButtonPageClose" << 0;
    QTest::newRow("how-to-use: got it") << BellInstructions << false << "我知道了" << 3;
    QTest::newRow("how-to-use: close") << BellInstructions << false << "pushButtonPageClose" << 0;
}

void tst_MesgBoxWidhget::staticFunctions()
{
    QFETCH(BoxKind, kind);
    QFETCH(bool, showCancel);
    QFETCH(QString, press);
    QFETCH(int, answer);

    const QString title = QStringLiteral("温馨提示");
    // Texts from the service are shown as they are.
    const QString message = QStringLiteral("<b>确定</b>要删除这首铃声吗？");
    const QString okText = QStringLiteral("确定");
    const QString cancelText = QStringLiteral("取消");

    Seen seen;
    bool pressed = false;
    whenBoxShown([&](MesgBoxWidhget* box) {
        look(box, &seen);
        if (QPushButton* button = buttonOf(box, press)) {
            pressed = true;
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            box->close();
        }
    });

    int result = -1;
    switch (kind) {
    case Message:
        result = MesgBoxWidhget::showMessage(nullptr, title, message, okText, cancelText, showCancel);
        break;
    case BuyBell:
        result = MesgBoxWidhget::showBuyBell(
            nullptr, title, QStringLiteral("2"), QStringLiteral("途币"), QStringLiteral("100途币"),
            QStringLiteral("购买后可在铃声管理中下载"), okText, cancelText, showCancel);
        break;
    case BellSaved:
        result = MesgBoxWidhget::showBellSaved(nullptr, title, okText, cancelText, showCancel);
        break;
    case BellInstructions:
        result = MesgBoxWidhget::showBellInstructions(nullptr, title, okText, cancelText, showCancel);
        break;
    }
    QVERIFY2(pressed, qPrintable(press));
    QCOMPARE(result, answer);
    QCOMPARE(seen.clicks, QList<bool>{answer != 0});
    QTRY_VERIFY(visibleBoxes().isEmpty());

    const QSize size = expectedSize(kind);
    if (size.isValid()) {
        QCOMPARE(seen.size, size);
    }
    QCOMPARE(seen.pos, centredPosition(seen.size));

    switch (kind) {
    case Message:
    case BuyBell:
        QVERIFY(seen.titleShown);
        QCOMPARE(seen.title, title);
        QVERIFY(seen.closeShown);
        QVERIFY(seen.okShown);
        QCOMPARE(seen.okText, okText);
        QCOMPARE(seen.cancelShown, showCancel);
        QCOMPARE(seen.cancelText, cancelText);
        break;
    case BellSaved:
    case BellInstructions:
        // The title and button texts given to these never show.
        QVERIFY(!seen.titleShown);
        QVERIFY(!seen.okShown);
        QVERIFY(!seen.cancelShown);
        QVERIFY(!seen.closeShown);
        QVERIFY(!seen.labels.contains(title));
        break;
    }

    if (kind == Message) {
        QVERIFY(seen.messageShown);
        QCOMPARE(seen.message, message);
        QCOMPARE(seen.messageFormat, Qt::PlainText);
        if (!showCancel) {
            // One centred OK button with the white-text look.
            const int w = seen.size.width();
            const int h = seen.size.height();
            QCOMPARE(seen.okGeometry, QRect(int(w * 0.35), int(h * 0.68), int(w * 0.3), int(h * 0.12)));
            QVERIFY(seen.okStyle.contains(QStringLiteral("msg_cancle1.png")));
        }
    } else {
        QVERIFY(!seen.messageShown);
    }
    if (kind == BuyBell) {
        for (const QString& text : {QStringLiteral("铃声价格:"), QStringLiteral("当前余额:"),
                                    QStringLiteral("2"), QStringLiteral("途币"), QStringLiteral("100途币"),
                                    QStringLiteral("购买后可在铃声管理中下载")}) {
            QVERIFY2(seen.labels.contains(text), qPrintable(text));
        }
    }
    if (kind == BellSaved) {
        QVERIFY(seen.labels.contains(QStringLiteral("铃声保存成功！")));
        QVERIFY(seen.labels.contains(QStringLiteral("你可以在铃声管理中找到保存的铃声")));
        QVERIFY(seen.labels.contains(QStringLiteral("如何使用铃声？")));
    }
    if (kind == BellInstructions) {
        QVERIFY(seen.labels.contains(QStringLiteral("如何使用铃声")));
    }
}

void tst_MesgBoxWidhget::howToUseBoxNestsInSavedBox()
{
    QPointer<QWidget> nestedParent;
    QSize nestedSize;
    bool savedStillShown = false;
    bool nestedSeen = false;
    whenBoxShown([&](MesgBoxWidhget* saved) {
        whenBoxShown(
            [&](MesgBoxWidhget* nested) {
                nestedSeen = true;
                nestedParent = nested->parentWidget();
                nestedSize = nested->size();
                QTest::mouseClick(buttonOf(nested, QStringLiteral("我知道了")), Qt::LeftButton);
            },
            saved);
        // Opens the how-to-use box and waits in a second loop until it is answered.
        QTest::mouseClick(saved->findChild<ClickedLabel*>(QStringLiteral("labelBellInstructions")),
                          Qt::LeftButton);
        savedStillShown = saved->isVisible();
        QTest::mouseClick(buttonOf(saved, QStringLiteral("铃声管理")), Qt::LeftButton);
    });

    const int answer = MesgBoxWidhget::showBellSaved(nullptr, QStringLiteral("t"), QStringLiteral("ok"),
                                                     QStringLiteral("cancel"), true);
    QVERIFY(nestedSeen);
    // The inner answer closed only the inner box.
    QVERIFY(savedStillShown);
    QCOMPARE(answer, 4);
    if (expectedSize(BellInstructions).isValid()) {
        QCOMPARE(nestedSize, expectedSize(BellInstructions));
    }
    QTRY_VERIFY(visibleBoxes().isEmpty());
}

void tst_MesgBoxWidhget::timersAndRepliesRunWhileWaiting()
{
    // A loopback server that answers a little later.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            if (socket->property("answered").toBool()) {
                return;
            }
            socket->setProperty("answered", true);
            QTimer::singleShot(150, socket, [socket] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
    });

    QNetworkAccessManager manager;
    int ticks = 0;
    int ticksAtReply = -1;
    QByteArray body;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });

    whenBoxShown([&](MesgBoxWidhget* box) {
        ticker.start();
        QNetworkReply* reply = manager.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
        connect(reply, &QNetworkReply::finished, [&, reply, box] {
            body = reply->readAll();
            ticksAtReply = ticks;
            reply->deleteLater();
            // The reply is handled while the caller still waits; it answers the box.
            QTest::mouseClick(buttonOf(box, QStringLiteral("pushButtonOk")), Qt::LeftButton);
        });
    });

    const int answer =
        MesgBoxWidhget::showMessage(nullptr, QStringLiteral("更新"), QStringLiteral("发现新版本"),
                                    QStringLiteral("确定"), QStringLiteral("取消"), true);
    QCOMPARE(answer, 1);
    QCOMPARE(body, QByteArray("ok"));
    // The timer kept ticking during the 150 ms the reply took.
    QVERIFY2(ticksAtReply >= 3, qPrintable(QString::number(ticksAtReply)));
}

void tst_MesgBoxWidhget::closedOtherwiseAnswersZero_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closed") << "close";
    QTest::newRow("window system close request") << "close-window";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("parent deleted") << "delete-parent";
}

void tst_MesgBoxWidhget::closedOtherwiseAnswersZero()
{
    QFETCH(QString, how);

    auto* parent = new QWidget;
    QPointer<MesgBoxWidhget> seenBox;
    whenBoxShown([&](MesgBoxWidhget* box) {
        seenBox = box;
        if (how == QLatin1String("close")) {
            box->close();
        } else if (how == QLatin1String("close-window")) {
            // As the window system's close request arrives.
            QCloseEvent event;
            QApplication::sendEvent(box, &event);
            box->hide();
        } else if (how == QLatin1String("delete")) {
            delete box;
        } else {
            delete parent;
            parent = nullptr;
        }
    });
    const int answer = MesgBoxWidhget::showMessage(parent, QStringLiteral("提示"), QStringLiteral("正文"),
                                                   QStringLiteral("确定"), QStringLiteral("取消"), true);
    QCOMPARE(answer, 0);
    QTRY_VERIFY(seenBox.isNull() || !seenBox->isVisible());
    delete parent;
    delete seenBox.data();
}

void tst_MesgBoxWidhget::answerReadableBeforeDeletion()
{
    auto* box = new MesgBoxWidhget(nullptr);
    box->setTitle(QStringLiteral("提示"));
    box->layoutButtons(true);
    QPointer<MesgBoxWidhget> guard(box);
    whenBoxShown([](MesgBoxWidhget* shownBox) {
        QTest::mouseClick(buttonOf(shownBox, QStringLiteral("pushButtonOk")), Qt::LeftButton);
    });
    box->show();
    QCOMPARE(box->exec(), 1);
    // Deleted only once control is back in the outer loop.
    QVERIFY(!guard.isNull());
    QTRY_VERIFY(guard.isNull());
}

void tst_MesgBoxWidhget::directUseClosesOnAnyButton()
{
    // As the login window uses it: shown, nobody waits.
    auto* box = new MesgBoxWidhget(nullptr);
    QPointer<MesgBoxWidhget> guard(box);
    box->setTitle(QStringLiteral("警告"));
    box->setMessage(QStringLiteral("账号或密码没有输入..."));
    box->layoutButtons(false);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(!buttonOf(box, QStringLiteral("pushButtonCancle"))->isVisible());
    QTest::mouseClick(buttonOf(box, QStringLiteral("pushButtonOk")), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
}

void tst_MesgBoxWidhget::pressedPicturesShow()
{
    MesgBoxWidhget box(nullptr);
    box.setAttribute(Qt::WA_DeleteOnClose, false);
    box.layoutButtons(true);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const struct
    {
        const char* button;
        const char* normalPicture;
        const char* pressedPicture;
    } cases[] = {{"pushButtonOk", ":/images/msg_ok1.png", ":/images/msg_ok3.png"},
                 {"pushButtonCancle", ":/images/msg_cancle1.png", ":/images/msg_cancle3.png"}};
    for (const auto& c : cases) {
        QPushButton* button = buttonOf(&box, QString::fromLatin1(c.button));
        QVERIFY(button);
        // Top middle: inside the picture, clear of the text.
        auto sample = [button] { return button->grab().toImage().pixelColor(button->width() / 2, 3); };
        auto pictureColour = [](const char* path) {
            const QImage picture(QString::fromLatin1(path));
            return picture.pixelColor(picture.width() / 2, 4);
        };
        auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) < 10 && qAbs(a.green() - b.green()) < 10 &&
                   qAbs(a.blue() - b.blue()) < 10;
        };
        const QColor normal = sample();
        button->setDown(true);
        const QColor pressed = sample();
        button->setDown(false);
        QVERIFY2(near(normal, pictureColour(c.normalPicture)), c.button);
        QVERIFY2(near(pressed, pictureColour(c.pressedPicture)), c.button);
        QVERIFY2(!near(pressed, normal), c.button);
    }
}

void tst_MesgBoxWidhget::windowFlags()
{
    MesgBoxWidhget box(nullptr);
    box.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(box.windowFlags().testFlag(Qt::Tool));
    QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    // An override-redirect window would take no keyboard focus on X11.
    QVERIFY(!box.windowFlags().testFlag(Qt::BypassWindowManagerHint));
    QCOMPARE(box.windowModality(), Qt::ApplicationModal);
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(box.windowIcon().isNull(), false);
}

void tst_MesgBoxWidhget::nextAnswerGivenByTheTest_data()
{
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<int>("answer");
    QTest::newRow("message: ok") << Message << 1;
    QTest::newRow("message: cancelled") << Message << 0;
    QTest::newRow("buy: ok") << BuyBell << 1;
    QTest::newRow("saved: download") << BellSaved << 3;
    QTest::newRow("saved: manage") << BellSaved << 4;
    QTest::newRow("how-to-use: got it") << BellInstructions << 3;
}

void tst_MesgBoxWidhget::nextAnswerGivenByTheTest()
{
    QFETCH(BoxKind, kind);
    QFETCH(int, answer);

    const auto showBox = [kind] {
        const QString t = QStringLiteral("t");
        switch (kind) {
        case Message:
            return MesgBoxWidhget::showMessage(nullptr, t, QStringLiteral("m"), t, t, true);
        case BuyBell:
            return MesgBoxWidhget::showBuyBell(nullptr, t, t, t, t, t, t, t, true);
        case BellSaved:
            return MesgBoxWidhget::showBellSaved(nullptr, t, t, t, true);
        case BellInstructions:
            return MesgBoxWidhget::showBellInstructions(nullptr, t, t, t, false);
        }
        return -1;
    };

    const int windowsBefore = QApplication::topLevelWidgets().size();
    MesgBoxWidhget::setNextAnswer(answer);
    QCOMPARE(showBox(), answer);
    // The box went the way a press goes: closed, and deleted once back in the outer loop.
    QVERIFY(visibleBoxes().isEmpty());
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), windowsBefore);

    // Given once: the next box waits for its press again.
    bool pressed = false;
    whenBoxShown([&](MesgBoxWidhget* box) {
        pressed = true;
        box->closeBox();
    });
    QCOMPARE(showBox(), 0);
    QVERIFY(pressed);
}

void tst_MesgBoxWidhget::nextAnswerReportsAsAPress()
{
    auto* box = new MesgBoxWidhget(nullptr);
    QPointer<MesgBoxWidhget> guard(box);
    QSignalSpy clicked(box, &MesgBoxWidhget::signal_clickButton);
    box->layoutButtons(true);
    box->show();
    MesgBoxWidhget::setNextAnswer(4);
    QCOMPARE(box->exec(), 4);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toBool(), true);
    QVERIFY(!guard.isNull());
    QTRY_VERIFY(guard.isNull());
}

void tst_MesgBoxWidhget::serviceTextsBoundedBeforeLayout_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownText");
    // A reply may bring megabytes: a label lays all of it out on every paint.
    const QString huge = QStringLiteral("很长的消息").repeated(800 * 1024);
    const int most = ShownText::kMaxChars;
    const QString kept = huge.left(most - 1) + QChar(0x2026);
    QTest::newRow("title") << "labelTitle" << huge << kept;
    QTest::newRow("message") << "labelMessage" << huge << kept;
    QTest::newRow("price") << "price" << huge << kept;
    QTest::newRow("the bound's length stays whole") << "labelMessage" << huge.left(most) << huge.left(most);
    // Cut between the halves of a pair, the first half goes too.
    const QString notes =
        QString(most - 2, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8E\xB5").repeated(3);
    QTest::newRow("no half character")
        << "labelMessage" << notes << QString(most - 2, QLatin1Char('x')) + QChar(0x2026);
}

void tst_MesgBoxWidhget::serviceTextsBoundedBeforeLayout()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QString, shownText);
    MesgBoxWidhget box(nullptr);
    box.setAttribute(Qt::WA_DeleteOnClose, false);
    QLabel* label = nullptr;
    if (where == QLatin1String("price")) {
        box.setBuyBellPage(text, QStringLiteral("(约￥0.9)"), QStringLiteral("9金币"), QString());
        for (QLabel* candidate : box.findChildren<QLabel*>()) {
            if (candidate->text().startsWith(text.left(10))) {
                label = candidate;
            }
        }
    } else {
        box.setTitle(text);
        box.setMessage(text);
        label = box.findChild<QLabel*>(where);
    }
    QVERIFY(label);
    QCOMPARE(label->text(), shownText);
}

TUVO_TEST_MAIN_GUI(tst_MesgBoxWidhget)
#include "tst_MesgBoxWidhget.moc"
