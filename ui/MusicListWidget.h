#pragma once

#include "shell/TuvoAssistWidgetBase.h"
#include "web/WebPageType.h"

#include <QPixmap>

class CurrPlayListWidget;
class LikePlayListWidget;
class OffLinePlayLIstWidget;
class QPushButton;

// The play-list pop-up above the bottom bar: three tabs, the current play list, the liked and the
// offline sounds. Each choice of a tab rebuilds or re-requests its page. GUI thread only; its
// pages are its children and go with it when it closes (it deletes itself).
class MusicListWidget : public TuvoAssistWidgetBase
{
    Q_OBJECT
public:
    explicit MusicListWidget(QWidget* parent = nullptr);
    ~MusicListWidget() override;

    CurrPlayListWidget* currentPage() const { return _currPage; }
    LikePlayListWidget* likePage() const { return _likePage; }
    OffLinePlayLIstWidget* offlinePage() const { return _offlinePage; }
    QPushButton* currentTab() const { return _currTab; }
    QPushButton* likeTab() const { return _likeTab; }
    QPushButton* offlineTab() const { return _offlineTab; }

signals:
    void signal_skipWebPage(WEB_PAGE_TYPE);

public slots:
    void cur_list_btn_clicked();
    void like_list_btn_clicked();
    void offline_list_btn_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* makeTab(const char* normal, const char* chosen);
    void choose(QPushButton* tab, QWidget* page);

    QPixmap _background;
    QPushButton* _currTab = nullptr;
    QPushButton* _likeTab = nullptr;
    QPushButton* _offlineTab = nullptr;
    CurrPlayListWidget* _currPage = nullptr;
    LikePlayListWidget* _likePage = nullptr;
    OffLinePlayLIstWidget* _offlinePage = nullptr;
};
