/*
 * Builds the left page bar: five text-under-icon buttons made from one table, the first four with
 * a dot indicator, plus a thin separator line. Clicks only emit page requests, while setBtnState
 * repaints the icons, text colours and dots for the page it is given.
 */
#include "ui/TuvoWidgetLeft.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {
const QString kPointOff = QStringLiteral(":/images/point1.png");
const QString kPointOn = QStringLiteral(":/images/point2.png");
// Index of the publish button in both the table and _buttons; it gets no indicator and a larger
// icon.
constexpr int kPublish = 4;

// Copy of the palette with only the button text colour changed, in every colour group.
QPalette textPalette(const QPalette& base, const QColor& colour)
{
    QPalette palette = base;
    palette.setColor(QPalette::All, QPalette::ButtonText, colour);
    return palette;
}
} // namespace

TuvoWidgetLeft::TuvoWidgetLeft(QWidget* parent) : BaseWidget(parent)
{
    resize(84, 530);
    scaleWidget(this, false);
    initWidget();
}

QToolButton* TuvoWidgetLeft::makeButton(const char* caption, double iconFraction)
{
    auto* button = new QToolButton(this);
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(8);
    button->setFont(font);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setStyleSheet(QStringLiteral("QToolButton{border: none;};color:#999999;"));
    button->setCursor(Qt::PointingHandCursor);
    // Looked up under the same context as the QT_TRANSLATE_NOOP marks in the table, so those
    // captions are translated here.
    button->setText(QCoreApplication::translate("TuvoWidgetLeft", caption));
    // The icon side is a fraction of the bar's width at the time of the call, which is why the
    // constructor resizes and scales before initWidget. At a width of 84, 0.28 gives 23 pixels and
    // 0.45 gives 37.
    const int side = static_cast<int>(width() * iconFraction);
    button->setIconSize(QSize(side, side));
    return button;
}

void TuvoWidgetLeft::initWidget()
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(palette);
    setAutoFillBackground(true);

    _separator = new QLabel(this);
    _separator->setStyleSheet(QStringLiteral("QLabel{background-color:#e8e8e8;}"));

    const struct
    {
        const char* caption;
        WEB_PAGE_TYPE page;
        const char* normal;
        const char* selected;
    } pages[] = {
        {QT_TRANSLATE_NOOP("TuvoWidgetLeft", "推荐"), WEB_PAGE_INDEX, ":/images/tuijian1.png",
         ":/images/tujian3.png"},
        {QT_TRANSLATE_NOOP("TuvoWidgetLeft", "频道"), WEB_PAGE_CHANNEL, ":/images/pindao1.png",
         ":/images/piandao3.png"},
        {QT_TRANSLATE_NOOP("TuvoWidgetLeft", "视频"), WEB_PAGE_MV, ":/images/mv1.png", ":/images/mv3.png"},
        {QT_TRANSLATE_NOOP("TuvoWidgetLeft", "铃声"), WEB_PAGE_BELL, ":/images/bell1.png",
         ":/images/bell3.png"},
        {QT_TRANSLATE_NOOP("TuvoWidgetLeft", "发布音乐"), WEB_PAGE_SOUND_UPLOAD, ":/images/fabu1.png",
         ":/images/fabu2.png"},
    };
    // The count of 5 must match both the table and _buttons.
    for (int i = 0; i < 5; ++i) {
        PageButton& b = _buttons[i];
        b.button = makeButton(pages[i].caption, i == kPublish ? 0.45 : 0.28);
        b.page = pages[i].page;
        b.normalIcon = QString::fromLatin1(pages[i].normal);
        b.selectedIcon = QString::fromLatin1(pages[i].selected);
        if (i != kPublish) {
            b.indicator = new QLabel(this);
            b.indicator->setScaledContents(true);
        }
    }
    // Recommend answers a release over the button only; the others any release after a press.
    connect(_buttons[0].button, &QToolButton::clicked, this, &TuvoWidgetLeft::tuijianClicked);
    connect(_buttons[1].button, &QToolButton::released, this, &TuvoWidgetLeft::pindaoClicked);
    connect(_buttons[2].button, &QToolButton::released, this, &TuvoWidgetLeft::shipinClicked);
    connect(_buttons[3].button, &QToolButton::released, this, &TuvoWidgetLeft::lingsheng_Clicked);
    connect(_buttons[4].button, &QToolButton::released, this, &TuvoWidgetLeft::fabuClicked);
    // Starts with the recommend page highlighted.
    setBtnState(WEB_PAGE_INDEX);
}

void TuvoWidgetLeft::tuijianClicked()
{
    emit signal_updateWebPage(WEB_PAGE_INDEX);
}

void TuvoWidgetLeft::pindaoClicked()
{
    emit signal_updateWebPage(WEB_PAGE_CHANNEL);
}

void TuvoWidgetLeft::shipinClicked()
{
    emit signal_updateWebPage(WEB_PAGE_MV);
}

void TuvoWidgetLeft::lingsheng_Clicked()
{
    emit signal_updateWebPage(WEB_PAGE_BELL);
}

void TuvoWidgetLeft::fabuClicked()
{
    emit signal_updateWebPage(WEB_PAGE_SOUND_UPLOAD);
}

void TuvoWidgetLeft::setBtnState(const WEB_PAGE_TYPE& page)
{
    const QPalette grey = textPalette(palette(), QColor(153, 153, 153));
    const QPalette green = textPalette(palette(), QColor(110, 213, 108));
    for (PageButton& b : _buttons) {
        // A page that no button has, such as an info page, leaves every button grey.
        const bool selected = b.page == page;
        b.button->setIcon(QIcon(selected ? b.selectedIcon : b.normalIcon));
        b.button->setPalette(selected ? green : grey);
        if (b.indicator != nullptr) {
            b.indicator->setPixmap(QPixmap(selected ? kPointOn : kPointOff));
        }
    }
}

void TuvoWidgetLeft::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    // Example at a width of 84: the separator sits at x 74, and the rows sit at y 42, 105, 168 and
    // 231. Each button is at x 12 and is 42 by 46, and each dot is at x 68 and is 12 by 12.
    const double w = width();
    const int h = height();
    auto t = [](double v) { return static_cast<int>(v); };
    _separator->setGeometry(t(w * 0.885), 0, scaledRound(1), h);
    const double rows[] = {0.5, 1.25, 2.0, 2.75};
    // Only the first four buttons have an indicator, so the loop stops before kPublish.
    for (int i = 0; i < 4; ++i) {
        const int y = t(w * rows[i]);
        _buttons[i].button->setGeometry(t(w * 0.15), y, t(w * 0.5), t(w * 0.55));
        _buttons[i].indicator->setGeometry(t(w * 0.81), y + scaledFloor(15), t(w * 0.15), t(w * 0.15));
    }
    // The publish button is pinned to the bottom, with its top one bar width above the bottom
    // edge: at 84 by 530 that is y 446, at x 10, sized 50 by 58.
    _buttons[kPublish].button->setGeometry(t(w * 0.12), h - t(w), t(w * 0.6), t(w * 0.7));
}
