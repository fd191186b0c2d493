/*
 * Builds and wires the title bar: the head picture, back and forward buttons, the search box, a
 * centred logo, and the mini-play, minimise, maximise and close buttons. Most clicks only emit
 * signals for the window to act on. The head picture is fetched through loadHeadPic and decoded at
 * the label's size when the download succeeds. An event filter on the search box turns its focus
 * changes into signals, and several handlers move focus away from the box so that it loses focus.
 */
#include "ui/TuvoWidgetTitle.h"

#include "core/AppPaths.h"
#include "core/FolderBound.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "shell/ClickedLabel.h"
#include "shell/NetworkImageReplyHolder.h"
#include "shell/WidgetImage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QtDebug>

namespace {

// Makes a square button with a fixed side, three pictures for normal, hover and pressed, and no
// keyboard focus; the three names fill %1, %2 and %3 in one arg call.
QPushButton* makeButton(QWidget* parent, const char* name, int side, const QString& normal,
                        const QString& hover, const QString& pressed)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(side, side);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/%1.png);border:none;"
                                         "background-repeat:no-repeat;}"
                                         "QPushButton:hover{border-image:url(:/images/%2.png);}"
                                         "QPushButton:pressed{border-image:url(:/images/%3.png);}")
                              .arg(normal, hover, pressed));
    return button;
}

// Row layout with no spacing and no margins, used where a container wraps its children edge to
// edge.
QHBoxLayout* tightRow(QWidget* parent, const char* name)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

TuvoWidgetTitle::TuvoWidgetTitle(QWidget* parent) : BaseWidget(parent)
{
    buildForm();
    scaleWidget(this, false);
    initWidget();
}

void TuvoWidgetTitle::buildForm()
{
    setObjectName(QStringLiteral("TuvoWidgetTitle"));
    // The bar is built at 1000 by 50 before the constructor scales it.
    resize(1000, 50);
    auto* outer = tightRow(this, "horizontalLayout_5");
    auto* widgetBg = new QWidget(this);
    widgetBg->setObjectName(QStringLiteral("widgetBg"));
    widgetBg->setStyleSheet(QStringLiteral("QWidget#widgetBg{border-image:url(:/images/bkTitle.png);}"));
    outer->addWidget(widgetBg);
    auto* row = tightRow(widgetBg, "horizontalLayout_9");

    auto* left = new QHBoxLayout;
    left->setObjectName(QStringLiteral("horizontalLayout_4"));
    left->setSpacing(0);
    auto* leftInner = new QHBoxLayout;
    leftInner->setObjectName(QStringLiteral("horizontalLayout_3"));
    leftInner->setSpacing(0);
    // The left margin is set to 0; -1 keeps the style's default for the other sides.
    leftInner->setContentsMargins(0, -1, -1, -1);

    _widgetLogo = new QWidget(widgetBg);
    _widgetLogo->setObjectName(QStringLiteral("widgetLogo"));
    _widgetLogo->setFixedSize(76, 44);
    auto* logoRow = tightRow(_widgetLogo, "horizontalLayout_10");
    _widgetHead = new QWidget(_widgetLogo);
    _widgetHead->setObjectName(QStringLiteral("widgetHead"));
    _widgetHead->setFixedSize(28, 28);
    // Round frame for the head picture. The 2-pixel margins of headRow below leave the label 4
    // pixels smaller than the frame.
    _widgetHead->setStyleSheet(
        QStringLiteral("QWidget#widgetHead{border-image:url(:/images/user_btn_bk.png);border-radius:15px;}"));
    logoRow->addWidget(_widgetHead);
    auto* headRow = tightRow(_widgetHead, "horizontalLayout_11");
    headRow->setContentsMargins(2, 2, 2, 2);
    _labelHead = new ClickedLabel(_widgetHead);
    _labelHead->setObjectName(QStringLiteral("labelHead"));
    _labelHead->setCursor(Qt::PointingHandCursor);
    headRow->addWidget(_labelHead);

    _widgetSkip = new QWidget(widgetBg);
    _widgetSkip->setObjectName(QStringLiteral("widgetSkip"));
    _widgetSkip->setFixedWidth(65);
    auto* skipRow = tightRow(_widgetSkip, "horizontalLayout_7");
    skipRow->setSpacing(8);
    _pushButtonPrev = makeButton(_widgetSkip, "pushButtonPrev", 20, QStringLiteral("left"),
                                 QStringLiteral("left1"), QStringLiteral("left1"));
    _pushButtonNext = makeButton(_widgetSkip, "pushButtonNext", 20, QStringLiteral("right"),
                                 QStringLiteral("right1"), QStringLiteral("right1"));
    skipRow->addWidget(_pushButtonPrev);
    skipRow->addWidget(_pushButtonNext);

    _widgetSearch = new QWidget(widgetBg);
    _widgetSearch->setObjectName(QStringLiteral("widgetSearch"));
    _widgetSearch->setFixedSize(240, 26);
    _widgetSearch->setStyleSheet(
        QStringLiteral("QWidget#widgetSearch{border-image:url(:/images/search_bk.png);}"));
    _horizontalLayoutEdit = new QHBoxLayout(_widgetSearch);
    _horizontalLayoutEdit->setObjectName(QStringLiteral("horizontalLayout_Edit"));
    _horizontalLayoutEdit->setSpacing(0);
    _lineEdit = new QLineEdit(_widgetSearch);
    _lineEdit->setObjectName(QStringLiteral("lineEdit"));
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(9);
    _lineEdit->setFont(font);
    _lineEdit->setFocusPolicy(Qt::ClickFocus);
    _lineEdit->setStyleSheet(
        QStringLiteral("QLineEdit#lineEdit{border-image:url(:/images/search_bk.png);color:#ffffff;}"));
    _lineEdit->setPlaceholderText(QCoreApplication::translate("TuvoWidgetTitle", "搜索铃声、途沃、频道"));
    _pushButtonSearch = new QPushButton(_widgetSearch);
    _pushButtonSearch->setObjectName(QStringLiteral("pushButtonSearch"));
    _pushButtonSearch->setFixedSize(15, 15);
    _pushButtonSearch->setCursor(Qt::PointingHandCursor);
    _pushButtonSearch->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/images/search.png);border:none;background-repeat:no-repeat;}"));
    _horizontalLayoutEdit->addWidget(_lineEdit);
    _horizontalLayoutEdit->addWidget(_pushButtonSearch);

    leftInner->addWidget(_widgetLogo);
    leftInner->addWidget(_widgetSkip);
    // Fixed 20-pixel gap between the back and forward buttons and the search box.
    leftInner->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    leftInner->addWidget(_widgetSearch);
    left->addLayout(leftInner);
    // Expanding spacers on both sides of the logo label share the spare width, which keeps the
    // logo between the left and right groups.
    left->addItem(new QSpacerItem(90, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));

    _labelLogo = new QLabel(widgetBg);
    _labelLogo->setObjectName(QStringLiteral("labelLogo"));
    _labelLogo->setFixedSize(77, 29);
    _labelLogo->setStyleSheet(QStringLiteral("border-image: url(:/images/logo.png);"));

    auto* right = new QHBoxLayout;
    right->setObjectName(QStringLiteral("horizontalLayout_8"));
    right->setSpacing(0);
    right->addItem(new QSpacerItem(210, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    _widgetControl = new QWidget(widgetBg);
    _widgetControl->setObjectName(QStringLiteral("widgetControl"));
    _widgetControl->setMinimumWidth(135);
    auto* controlRow = tightRow(_widgetControl, "horizontalLayout_6");
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(10);
    buttons->setContentsMargins(-1, -1, 6, -1);
    _pushButtonChangeModel =
        makeButton(_widgetControl, "pushButtonChangeModel", 26, QStringLiteral("tuoguan"),
                   QStringLiteral("tuoguan1"), QStringLiteral("tuoguan2"));
    _pushButtonMin = makeButton(_widgetControl, "pushButtonMin", 26, QStringLiteral("min"),
                                QStringLiteral("min1"), QStringLiteral("min2"));
    _pushButtonMax = makeButton(_widgetControl, "pushButtonMax", 26, QStringLiteral("max"),
                                QStringLiteral("max1"), QStringLiteral("max2"));
    _pushButtonClose = makeButton(_widgetControl, "pushButtonClose", 26, QStringLiteral("close"),
                                  QStringLiteral("close1"), QStringLiteral("close2"));
    for (QPushButton* b : {_pushButtonChangeModel, _pushButtonMin, _pushButtonMax, _pushButtonClose}) {
        buttons->addWidget(b);
    }
    controlRow->addLayout(buttons);
    right->addWidget(_widgetControl);

    row->addLayout(left);
    row->addWidget(_labelLogo);
    row->addLayout(right);

    // Back, forward and mini-play are wired here; the rest is wired in initWidget, after the
    // scaling.
    connect(_pushButtonPrev, &QPushButton::clicked, this, &TuvoWidgetTitle::on_pushButtonPrev_clicked);
    connect(_pushButtonNext, &QPushButton::clicked, this, &TuvoWidgetTitle::on_pushButtonNext_clicked);
    connect(_pushButtonChangeModel, &QPushButton::clicked, this,
            &TuvoWidgetTitle::on_pushButtonChangeModel_clicked);
}

void TuvoWidgetTitle::initWidget()
{
    // The head frame is scaled before the label's minimum size is derived from it. At an unscaled
    // 28 by 28 the label gets 24 by 24, which leaves room for the 2-pixel margins on each side.
    scaleWidget(_widgetLogo, true);
    scaleWidget(_widgetHead, true);
    _labelHead->setMinimumSize(_widgetHead->width() - 4, _widgetHead->height() - 4);
    for (QWidget* w :
         {_widgetSkip, static_cast<QWidget*>(_pushButtonPrev), static_cast<QWidget*>(_pushButtonNext),
          _widgetSearch, static_cast<QWidget*>(_pushButtonSearch), static_cast<QWidget*>(_labelLogo),
          _widgetControl, static_cast<QWidget*>(_pushButtonChangeModel),
          static_cast<QWidget*>(_pushButtonMin), static_cast<QWidget*>(_pushButtonMax),
          static_cast<QWidget*>(_pushButtonClose)}) {
        scaleWidget(w, true);
    }
    // The search row's left and right padding go through scaledRound, because they are set after
    // the scaling.
    _horizontalLayoutEdit->setContentsMargins(scaledRound(15), scaledRound(0), scaledRound(10),
                                              scaledRound(0));
    _lineEdit->clearFocus();
    // The filter turns the box's focus changes into signals; see eventFilter.
    _lineEdit->installEventFilter(this);

    connect(_labelHead, &ClickedLabel::Clicked, this, &TuvoWidgetTitle::on_labelHead_clicked);
    connect(_pushButtonMin, &QPushButton::clicked, this, &TuvoWidgetTitle::signal_widgetMin);
    connect(_pushButtonMax, &QPushButton::clicked, this, &TuvoWidgetTitle::signal_widgetMax);
    connect(_pushButtonClose, &QPushButton::clicked, this, &TuvoWidgetTitle::signal_widgetClose);
    connect(_pushButtonSearch, &QPushButton::clicked, this, &TuvoWidgetTitle::slot_searchBtnClicked);
    // Every edit is passed on as typed, including a change to empty text.
    connect(_lineEdit, &QLineEdit::textChanged, this, &TuvoWidgetTitle::signal_searchStrChange);
    // Return does the same as the search button, including the check for empty text.
    connect(_lineEdit, &QLineEdit::returnPressed, this, &TuvoWidgetTitle::slot_searchBtnClicked);
}

void TuvoWidgetTitle::on_pushButtonPrev_clicked()
{
    emit signal_gotoBackOrForward(false);
}

void TuvoWidgetTitle::on_pushButtonNext_clicked()
{
    emit signal_gotoBackOrForward(true);
}

void TuvoWidgetTitle::on_pushButtonChangeModel_clicked()
{
    emit signal_widgetMiniPlay();
}

void TuvoWidgetTitle::on_labelHead_clicked()
{
    // Moving focus here takes it off the search box, which the event filter reports as
    // signal_searchFocusOut.
    _labelHead->setFocus(Qt::OtherFocusReason);
    // The point sent is just below the label's bottom-left corner, shifted left by
    // scaledRound(12). A label at global (20, 10) that is 24 high gives (20 - scaledRound(12),
    // 34).
    QPoint p = _labelHead->mapToGlobal(QPoint(0, 0));
    p.ry() += _labelHead->height();
    p.rx() -= scaledRound(12);
    qDebug() << "searchPoint:" << p;
    emit signal_clickUserWidget(p);
}

void TuvoWidgetTitle::slot_searchBtnClicked()
{
    // Focus moves to the button for the same reason as in on_labelHead_clicked; empty text then
    // sends no search.
    _pushButtonSearch->setFocus(Qt::OtherFocusReason);
    const QString text = _lineEdit->text();
    if (!text.isEmpty()) {
        emit signal_searchMusic(text);
    }
}

void TuvoWidgetTitle::slot_loadHeadPicSuccess(QString filePath)
{
    qDebug() << "slot_loadHeadPicSuccess filePath:" << filePath;
    // Decoded at the size it is painted at (the label and its one-pixel rim); a picture that does
    // not decode or is too large leaves the frame as it was, as a failed download does.
    // Before the bar is first laid out the label's own size means nothing; its frame fixes it.
    const QSize label = _labelHead->isVisible() ? _labelHead->size() : _labelHead->minimumSize();
    // Example: a 24 by 24 label is decoded at 26 by 26.
    const QSize shown = label + QSize(2, 2);
    const QImage picture = readScaledImage(filePath, shown);
    if (picture.isNull()) {
        imageFolderBound()->remove(filePath); // not kept to be tried again
    } else {
        _labelHead->setPixmap(QPixmap::fromImage(picture));
    }
}

void TuvoWidgetTitle::loadHeadPic(const QString& url)
{
    // An empty url keeps the current picture and any download already running.
    if (url.isEmpty()) {
        return;
    }
    // A newer login's picture replaces the one still on its way, which is then only checked.
    if (_headPicReply) {
        _headPicReply->disconnect(this);
        connect(_headPicReply, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
                &NetworkImageReplyHolder::removeIfUndecodable);
    }
    // When downloadImage gives no reply, nothing is connected and no success slot will run for
    // this url.
    _headPicReply = downloadImage(this, url);
    if (_headPicReply) {
        connect(_headPicReply, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
                &TuvoWidgetTitle::slot_loadHeadPicSuccess);
    }
}

QPoint TuvoWidgetTitle::searchPopupPos() const
{
    // Example: a box at global (300, 12) with a line edit 26 pixels high gives (300, 38).
    return _widgetSearch->mapToGlobal(QPoint(0, 0)) + QPoint(0, _lineEdit->height());
}

bool TuvoWidgetTitle::eventFilter(QObject* watched, QEvent* event)
{
    // Only the search box is watched. Returning false for every event lets the box handle it as
    // usual.
    if (watched == _lineEdit) {
        // Regaining focus with text in the box repeats signal_searchStrChange as if the text had
        // just been typed; with an empty box nothing is sent.
        if (event->type() == QEvent::FocusIn && !_lineEdit->text().isEmpty()) {
            emit signal_searchStrChange(_lineEdit->text());
        } else if (event->type() == QEvent::FocusOut) {
            emit signal_searchFocusOut();
        }
    }
    return false;
}

void TuvoWidgetTitle::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double-click on the bar emits wndDoubleClicked and also takes focus away from the search
    // box.
    emit wndDoubleClicked();
    _lineEdit->clearFocus();
}
