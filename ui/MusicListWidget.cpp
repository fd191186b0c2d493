/*
 * Builds the play-list pop-up: three checkable tabs that exclude each other, over three pages that
 * share one geometry. choose colours the tabs and shows only the chosen page, and each tab handler
 * then refreshes that page. The current page rebuilds from the play list, while the liked and
 * offline pages send their requests. The current page's web-page jump is passed on as this
 * widget's own signal, and the close flags of the liked and offline pages go to setCloseFlag.
 */
#include "ui/MusicListWidget.h"

#include "ui/CurrPlayListWidget.h"
#include "ui/LikePlayListWidget.h"
#include "ui/OffLinePlayLIstWidget.h"
#include "ui/PlayListPageKit.h"

#include <QPalette>
#include <QPushButton>
#include <QtDebug>

MusicListWidget::MusicListWidget(QWidget* parent) : TuvoAssistWidgetBase(parent)
{
    resize(scaledSize(380, 450));
    _background.load(QStringLiteral(":/images/ms_ls_bk.png"));
    _currTab = makeTab("cur_pl_ls1", "cur_pl_ls2");
    connect(_currTab, &QPushButton::released, this, &MusicListWidget::cur_list_btn_clicked);
    _likeTab = makeTab("lk_pl_ls1", "lk_pl_ls2");
    connect(_likeTab, &QPushButton::released, this, &MusicListWidget::like_list_btn_clicked);
    _offlineTab = makeTab("ofl_ls1", "ofl_ls2");
    connect(_offlineTab, &QPushButton::released, this, &MusicListWidget::offline_list_btn_clicked);

    // Pages take 85% of the height. resizeEvent places them 12.5% down, below the tabs.
    const QSize pageSize(width(), int(0.85 * height()));
    _currPage = new CurrPlayListWidget(pageSize, this);
    connect(_currPage, SIGNAL(signal_skipWebPage(const WEB_PAGE_TYPE)), this,
            SIGNAL(signal_skipWebPage(const WEB_PAGE_TYPE)));
    _likePage = new LikePlayListWidget(pageSize, this);
    _offlinePage = new OffLinePlayLIstWidget(pageSize, this);
    // A row's confirmation box takes the activation: the pop-up must not close under it.
    connect(_likePage, &ServicePlayListPage::signal_closeFlag, this, &TuvoAssistWidgetBase::setCloseFlag);
    connect(_offlinePage, &ServicePlayListPage::signal_closeFlag, this, &TuvoAssistWidgetBase::setCloseFlag);

    // Opens on the current page, which builds its list now. setChecked only marks the tab without
    // emitting released, so the list is not built twice.
    cur_list_btn_clicked();
    _currTab->setChecked(true);
}

MusicListWidget::~MusicListWidget()
{
    qDebug("~MusicListWidget");
}

QPushButton* MusicListWidget::makeTab(const char* normal, const char* chosen)
{
    auto* tab = new QPushButton(this);
    tab->setCheckable(true);
    // With autoExclusive, checking one tab unchecks the other two, because they share this parent.
    tab->setAutoExclusive(true);
    // %1 is the picture for an unchosen tab, and %2 is the picture on hover and when checked.
    tab->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:center;}"
                                      "QPushButton{border-image: url(:/images/%1.png);}"
                                      "QPushButton:hover{border-image: url(:/images/%2.png);}"
                                      "QPushButton:checked{border-image: url(:/images/%2.png);}")
                           .arg(QLatin1String(normal), QLatin1String(chosen)));
    return tab;
}

void MusicListWidget::choose(QPushButton* tab, QWidget* page)
{
    for (QPushButton* each : {_currTab, _likeTab, _offlineTab}) {
        // Every tab's palette is reset before the chosen tab gets its own, so an earlier choice
        // leaves no colour behind.
        QPalette palette;
        palette.setColor(QPalette::Text, QColor(255, 255, 255));
        each->setPalette(palette);
    }
    QPalette chosen;
    // lighter with a factor below 100 darkens, so the chosen tab's text is a darker green.
    chosen.setColor(QPalette::ButtonText, QColor(0, 255, 0).lighter(60));
    tab->setPalette(chosen);
    for (QWidget* each : {static_cast<QWidget*>(_currPage), static_cast<QWidget*>(_likePage),
                          static_cast<QWidget*>(_offlinePage)}) {
        each->setVisible(each == page);
    }
}

void MusicListWidget::cur_list_btn_clicked()
{
    choose(_currTab, _currPage);
    _currPage->updateList();
}

void MusicListWidget::like_list_btn_clicked()
{
    choose(_likeTab, _likePage);
    _likePage->requestLikes();
}

void MusicListWidget::offline_list_btn_clicked()
{
    choose(_offlineTab, _offlinePage);
    _offlinePage->requestOffline();
}

void MusicListWidget::paintEvent(QPaintEvent*)
{
    PlayListPageKit::paintBackground(this, _background);
}

void MusicListWidget::resizeEvent(QResizeEvent*)
{
    const int h = height();
    _currTab->setGeometry(scaledRound(54), scaledFloor(28), scaledRound(90), scaledFloor(30));
    _likeTab->setGeometry(scaledRound(144), scaledFloor(28), scaledRound(90), scaledFloor(30));
    _offlineTab->setGeometry(scaledRound(234), scaledFloor(28), scaledRound(90), scaledFloor(30));
    for (QWidget* page : {static_cast<QWidget*>(_currPage), static_cast<QWidget*>(_likePage),
                          static_cast<QWidget*>(_offlinePage)}) {
        // A 450-pixel-high pop-up puts the pages at y = 56 with a height of 382.
        page->setGeometry(0, int(0.125 * h), width(), int(0.85 * h));
    }
}
