#pragma once

#include "core/BaseEntity.h"
#include "shell/SearchMusicType.h"
#include "shell/TuvoAssistWidgetBase.h"
#include "ui/SearchAllResponse.h"

#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QVariant>

class EntityNetworkReplyHolder;
class QListWidget;

namespace Ui {
class TuvoSearchWidget;
}

// The quick results below the title bar's search box: one request per text change, the hits of
// four categories under a header row each. Shown without taking the activation, so typing goes on
// in the box. GUI thread only; owns its form; every request holder is its child, so requests still
// running end with it. Only the latest request counts: older replies are dropped, and only its
// failure closes the pop-up (which then deletes itself).
class TuvoSearchWidget : public TuvoAssistWidgetBase
{
    Q_OBJECT
public:
    explicit TuvoSearchWidget(QWidget* parent = nullptr);
    ~TuvoSearchWidget() override;

    void setSearchText(QString keyword);

    QListWidget* resultList() const;
    QString explainText() const;

signals:
    void signal_searchItem(QVariant, SEARCH_MUSIC_TYPE);

public slots:
    void slot_onLoadSearchAllFinish();
    void slot_onLoadSearchAllSuccess(QString response);
    void slot_onLoadSearchAllFailure(BaseEntity baseEntity);
    void slot_searchItem(QVariant _var, SEARCH_MUSIC_TYPE _searchType);

private:
    static QString categoryTitle(SEARCH_MUSIC_TYPE type);
    void addCategory(SEARCH_MUSIC_TYPE type, const QList<SearchItem>& items);

    QScopedPointer<Ui::TuvoSearchWidget> ui;
    // The latest request; it deletes itself once done.
    QPointer<EntityNetworkReplyHolder> _searchReply;
};
