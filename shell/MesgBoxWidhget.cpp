#include "shell/MesgBoxWidhget.h"

#include "platform/windowsystem/WindowSystem.h"
#include "shell/ClickedLabel.h"
#include "shell/ModalWaits.h"
#include "shell/ShownText.h"

#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <utility>

namespace {
// Qt spells the pressed state ":pressed"; ":press" would never match.
const char kCloseStyle[] =
    "QPushButton{border-image:url(:/images/widget_clos_1.png);background-repeat:no-repeat;}"
    "QPushButton:hover{border-image:url(:/images/widget_clos_2.png);}";
const char kOkStyle[] = "QPushButton{border-image:url(:/images/msg_ok1.png);background-repeat:no-repeat;}"
                        "QPushButton:hover{border-image:url(:/images/msg_ok2.png);}"
                        "QPushButton:pressed{border-image:url(:/images/msg_ok3.png);}";
const char kCancelStyle[] =
    "QPushButton{border-image:url(:/images/msg_cancle1.png);color: #ffffff;background-repeat:no-repeat;}"
    "QPushButton:hover{border-image:url(:/images/msg_cancle2.png);}"
    "QPushButton:pressed{border-image:url(:/images/msg_cancle3.png);}";
const char kPageWhiteTextStyle[] =
    "QPushButton{border-image:url(:/images/msg_cancle1.png);color:#ffffff;background-repeat:no-repeat;}"
    "QPushButton:hover{border-image:url(:/images/msg_cancle2.png);}"
    "QPushButton:pressed{border-image:url(:/images/msg_cancle3.png);}";
const char kPageGreyTextStyle[] =
    "QPushButton{border-image:url(:/images/msg_ok1.png);color:#666666;background-repeat:no-repeat;}"
    "QPushButton:hover{border-image:url(:/images/msg_ok2.png);}"
    "QPushButton:pressed{border-image:url(:/images/msg_ok3.png);}";

const char kFontFamily[] = "微软雅黑";

QFont pageFont(int pointSize)
{
    return QFont(QString::fromUtf8(kFontFamily), pointSize);
}
} // namespace

MesgBoxWidhget::MesgBoxWidhget(QWidget* parent) : BaseMainWidget(parent)
{
    _answer = 0;
    resize(360, 280);
    scaleWidget(this, true);
    setResizable(false);
    moveToScreenCenter();
    setWindowFlags(
        WindowSystem::windowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    initWidget();
}

void MesgBoxWidhget::initWidget()
{
    _background = QPixmap(QStringLiteral(":/images/msgBox_bk.png"));

    _closeButton = new QPushButton(this);
    _closeButton->setObjectName(QStringLiteral("pushButtonClose"));
    _closeButton->setStyleSheet(QString::fromLatin1(kCloseStyle));
    connect(_closeButton, SIGNAL(released()), this, SLOT(closeBox()));

    // Callers pass texts from the service: shown as they are, never as markup.
    _titleLabel = new QLabel(this);
    _titleLabel->setObjectName(QStringLiteral("labelTitle"));
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    _messageLabel = new QLabel(this);
    _messageLabel->setObjectName(QStringLiteral("labelMessage"));
    _messageLabel->setTextFormat(Qt::PlainText);
    _messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    _messageLabel->setWordWrap(true);
    _messageLabel->setStyleSheet(QStringLiteral("color: #666666;"));

    _okButton = new QPushButton(tr("Ok"), this);
    _okButton->setObjectName(QStringLiteral("pushButtonOk"));
    _okButton->setStyleSheet(QString::fromLatin1(kOkStyle));
    _okButton->hide();
    connect(_okButton, SIGNAL(released()), this, SLOT(ok_clicked()));

    _cancelButton = new QPushButton(tr("Cancle"), this);
    _cancelButton->setObjectName(QStringLiteral("pushButtonCancle"));
    _cancelButton->setStyleSheet(QString::fromLatin1(kCancelStyle));
    _cancelButton->hide();
    connect(_cancelButton, SIGNAL(released()), this, SLOT(cancle_clicked()));
}

// Titles, messages and page texts may come from the service: bounded before they are laid out.
void MesgBoxWidhget::setTitle(QString title)
{
    _titleLabel->setText(ShownText::bounded(title));
}

void MesgBoxWidhget::setMessage(QString message)
{
    _messageLabel->setText(ShownText::bounded(message));
}

void MesgBoxWidhget::layoutButtons(bool showCancel)
{
    const int w = width();
    const int h = height();
    _okButton->setVisible(true);
    if (showCancel) {
        _cancelButton->setVisible(true);
        _okButton->setGeometry(int(w * 0.25), int(h * 0.7), int(w * 0.2), int(h * 0.1));
        _cancelButton->setGeometry(int(w * 0.55), int(h * 0.7), int(w * 0.2), int(h * 0.1));
    } else {
        _cancelButton->setVisible(false);
        _okButton->setGeometry(int(w * 0.35), int(h * 0.68), int(w * 0.3), int(h * 0.12));
        _okButton->setStyleSheet(QString::fromLatin1(kCancelStyle));
    }
}

int MesgBoxWidhget::_nextAnswer = -1;

void MesgBoxWidhget::setNextAnswer(int code)
{
    _nextAnswer = code;
}

int MesgBoxWidhget::exec()
{
    if (_nextAnswer >= 0) {
        const int code = std::exchange(_nextAnswer, -1);
        answer(code);
        return code;
    }
    QEventLoop loop;
    connect(this, SIGNAL(signal_clickButton(bool)), &loop, SLOT(quit()));
    // A box closed by other means than its buttons, or destroyed, must not leave its caller waiting.
    connect(this, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<MesgBoxWidhget> self(this);
    const ModalWaits::Scope waiting;
    loop.exec(QEventLoop::DialogExec);
    return self ? self->_answer : 0;
}

void MesgBoxWidhget::answer(int code)
{
    _answer = code;
    emit signal_clickButton(code != 0);
    close();
}

void MesgBoxWidhget::closeBox()
{
    answer(0);
}

void MesgBoxWidhget::ok_clicked()
{
    answer(1);
}

void MesgBoxWidhget::cancle_clicked()
{
    answer(0);
}

void MesgBoxWidhget::downlad_clicked()
{
    answer(3);
}

void MesgBoxWidhget::manage_clicked()
{
    answer(4);
}

int MesgBoxWidhget::showMessage(QWidget* parent, const QString& title, const QString& message, QString okText,
                                QString cancelText, bool showCancel)
{
    MesgBoxWidhget* box = new MesgBoxWidhget(parent);
    box->setTitle(title);
    box->setMessage(message);
    box->_okButton->setText(okText);
    box->_cancelButton->setText(cancelText);
    box->layoutButtons(showCancel);
    box->show();
    return box->exec();
}

int MesgBoxWidhget::showBuyBell(QWidget* parent, const QString& title, QString priceText, QString priceNote,
                                QString balanceText, QString hint, QString okText, QString cancelText,
                                bool showCancel)
{
    MesgBoxWidhget* box = new MesgBoxWidhget(parent);
    box->setTitle(title);
    box->setBuyBellPage(priceText, priceNote, balanceText, hint);
    box->_okButton->setText(okText);
    box->_cancelButton->setText(cancelText);
    box->layoutButtons(showCancel);
    box->show();
    return box->exec();
}

int MesgBoxWidhget::showBellSaved(QWidget* parent, const QString& title, QString okText, QString cancelText,
                                  bool showCancel)
{
    MesgBoxWidhget* box = new MesgBoxWidhget(parent);
    box->setTitle(title);
    box->_okButton->setText(okText);
    box->_cancelButton->setText(cancelText);
    box->layoutButtons(showCancel);
    box->setBellSavedPage();
    box->show();
    return box->exec();
}

int MesgBoxWidhget::showBellInstructions(QWidget* parent, const QString& title, QString okText,
                                         QString cancelText, bool showCancel)
{
    MesgBoxWidhget* box = new MesgBoxWidhget(parent);
    box->setTitle(title);
    box->_okButton->setText(okText);
    box->_cancelButton->setText(cancelText);
    box->layoutButtons(showCancel);
    box->setBellInstructionsPage();
    box->show();
    return box->exec();
}

QRect MesgBoxWidhget::scaledRect(int x, int y, int width, int height) const
{
    return QRect(scaledRound(x), scaledFloor(y), scaledRound(width), scaledFloor(height));
}

QLabel* MesgBoxWidhget::makePageLabel(const QString& text, int pointSize, const QString& style,
                                      const QRect& designRect)
{
    QLabel* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(ShownText::bounded(text));
    label->setFont(pageFont(pointSize));
    label->setStyleSheet(style);
    label->setGeometry(scaledRect(designRect.x(), designRect.y(), designRect.width(), designRect.height()));
    label->show();
    return label;
}

void MesgBoxWidhget::setBuyBellPage(QString priceText, QString priceNote, QString balanceText, QString hint)
{
    _messageLabel->hide();

    const QString grey = QStringLiteral("color: #666666;");
    const QString dark = QStringLiteral("color:#333333;");
    _pageLabels[0] = makePageLabel(tr("铃声价格:"), 8, grey, QRect(100, 106, 52, 20));
    _pageLabels[1] = makePageLabel(tr("当前余额:"), 8, grey, QRect(100, 135, 52, 20));
    _pageLabels[2] = makePageLabel(hint, 8, QStringLiteral("color:#999999;"), QRect(90, 160, 200, 20));
    _pageLabels[3] = makePageLabel(priceText, 9, dark, QRect(180, 106, 50, 20));
    _pageLabels[4] = makePageLabel(balanceText, 9, dark, QRect(180, 135, 100, 20));
    _pageLabels[5] = makePageLabel(priceNote, 7, grey, QRect(223, 106, 52, 20));

    const QPixmap coin(QStringLiteral(":/images/globPic.png"));
    _pagePicture1 = new ClickedLabel(this);
    _pagePicture1->setPixmap(coin);
    _pagePicture1->setGeometry(scaledRect(158, 108, 16, 16));
    _pagePicture1->show();
    _pagePicture2 = new ClickedLabel(this);
    _pagePicture2->setPixmap(coin);
    _pagePicture2->setGeometry(scaledRect(158, 137, 16, 16));
    _pagePicture2->show();
}

void MesgBoxWidhget::setBellSavedPage()
{
    _titleLabel->hide();
    _messageLabel->hide();
    _okButton->hide();
    _cancelButton->hide();
    _closeButton->hide();

    const QSize size = scaledSize(420, 320);
    setMinimumSize(size);
    setMaximumSize(size);
    _background = QPixmap(QStringLiteral(":/images/bellSave.png"));

    _pageCloseButton = new QPushButton(this);
    _pageCloseButton->setObjectName(QStringLiteral("pushButtonPageClose"));
    _pageCloseButton->setStyleSheet(QString::fromLatin1(kCloseStyle));
    _pageCloseButton->setGeometry(scaledRect(372, 35, 13, 13));
    _pageCloseButton->show();
    connect(_pageCloseButton, SIGNAL(released()), this, SLOT(closeBox()));

    _pageButton1 = new QPushButton(tr("下载铃声并使用"), this);
    _pageButton1->setFont(pageFont(8));
    _pageButton1->setStyleSheet(QString::fromLatin1(kPageWhiteTextStyle));
    _pageButton1->setGeometry(scaledRect(140, 140, 140, 32));
    _pageButton1->show();
    connect(_pageButton1, SIGNAL(clicked(bool)), this, SLOT(downlad_clicked()));

    _pageButton2 = new QPushButton(tr("铃声管理"), this);
    _pageButton2->setFont(pageFont(8));
    _pageButton2->setStyleSheet(QString::fromLatin1(kPageGreyTextStyle));
    _pageButton2->setGeometry(scaledRect(140, 182, 140, 32));
    _pageButton2->show();
    connect(_pageButton2, SIGNAL(clicked(bool)), this, SLOT(manage_clicked()));

    _pageLabels[0] = makePageLabel(QStringLiteral("铃声保存成功！"), 9, QStringLiteral("color:#6ed56c;"),
                                   QRect(175, 70, 140, 20));
    _pageLabels[1] = makePageLabel(QStringLiteral("你可以在铃声管理中找到保存的铃声"), 8,
                                   QStringLiteral("color: #666666;"), QRect(120, 96, 220, 20));

    _pagePicture1 = new ClickedLabel(this);
    _pagePicture1->setPixmap(QPixmap(QStringLiteral(":/images/finished.png")));
    _pagePicture1->setGeometry(scaledRect(152, 70, 20, 20));
    _pagePicture1->show();

    _pagePicture2 = new ClickedLabel(QStringLiteral("如何使用铃声？"), this);
    _pagePicture2->setObjectName(QStringLiteral("labelBellInstructions"));
    _pagePicture2->setFont(pageFont(8));
    _pagePicture2->setStyleSheet(
        QStringLiteral("QLabel{color:#666666;background-repeat:no-repeat;}QLabel:hover{color:#6ed56c;}"));
    _pagePicture2->setGeometry(scaledRect(170, 260, 80, 20));
    _pagePicture2->show();
    connect(_pagePicture2, &ClickedLabel::Clicked, this, &MesgBoxWidhget::slot_clickBellInstructions);

    moveToScreenCenter();
}

void MesgBoxWidhget::setBellInstructionsPage()
{
    _titleLabel->hide();
    _messageLabel->hide();
    _okButton->hide();
    _cancelButton->hide();
    _closeButton->hide();
    _background = QPixmap(QStringLiteral(":/images/alert_background.png"));
    const QSize size = scaledSize(500, 480);
    setMinimumSize(size);
    setMaximumSize(size);

    _pageLabels[0] =
        makePageLabel(tr("如何使用铃声"), 9, QStringLiteral("color:#666666;"), QRect(200, 30, 140, 30));

    _pageCloseButton = new QPushButton(this);
    _pageCloseButton->setObjectName(QStringLiteral("pushButtonPageClose"));
    _pageCloseButton->setStyleSheet(QString::fromLatin1(kCloseStyle));
    _pageCloseButton->setGeometry(scaledRect(450, 35, 13, 13));
    _pageCloseButton->show();
    connect(_pageCloseButton, SIGNAL(released()), this, SLOT(closeBox()));

    _pageLabels[1] = new QLabel(this);
    _pageLabels[1]->setStyleSheet(QStringLiteral("border-image: url(:/images/bellUseInfo.png);"));
    _pageLabels[1]->setGeometry(scaledRect(50, 80, 395, 290));
    _pageLabels[1]->show();

    _pageButton1 = new QPushButton(tr("我知道了"), this);
    _pageButton1->setFont(pageFont(9));
    _pageButton1->setStyleSheet(QString::fromLatin1(kPageWhiteTextStyle));
    _pageButton1->setGeometry(scaledRect(175, 405, 140, 32));
    _pageButton1->show();
    connect(_pageButton1, SIGNAL(clicked(bool)), this, SLOT(downlad_clicked()));

    moveToScreenCenter();
}

void MesgBoxWidhget::slot_clickBellInstructions()
{
    showBellInstructions(this, QStringLiteral("如何使用铃声"), QStringLiteral("我知道了"), QString(), false);
}

void MesgBoxWidhget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), _background);
}

void MesgBoxWidhget::resizeEvent(QResizeEvent*)
{
    if (!_closeButton) {
        return;
    }
    const int w = width();
    const int h = height();
    const int side = int(w * 0.04);
    _closeButton->setGeometry(int(w * 0.85), int(h * 0.15), side, side);
    _titleLabel->setGeometry(int(w * 0.08), int(h * 0.12), int(w * 0.78), int(h * 0.15));
    _messageLabel->setGeometry(int(w * 0.08), int(h * 0.3), int(w * 0.84), int(h * 0.4));
}
