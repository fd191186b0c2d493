#include "ui/TuvoSearchWidget.h"

#include "core/JsonEntity.h"
#include "core/LogText.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "ui/TuvoSearchWidgetForm.h"
#include "ui/windgetLabel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
const int kRowHeight = 25;
// The pop-up holds about 18 rows; a reply may name thousands of hits, each a row widget.
const int kMaxHitsPerCategory = 20;
const QString kHitIndent = QStringLiteral("      ");
} // namespace

TuvoSearchWidget::TuvoSearchWidget(QWidget* parent)
    : TuvoAssistWidgetBase(parent), ui(new Ui::TuvoSearchWidget)
{
    ui->setupUi(this);
    // Typing goes on in the search box: the pop-up never takes the focus, not even when clicked.
    setWindowFlags(windowFlags() | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    scaleWidget(this, false);
    scaleWidget(ui->labelExplain, true);
    ui->verticalLayout_widget->setContentsMargins(scaledRound(12), scaledFloor(20), scaledRound(12),
                                                  scaledFloor(20));
}

TuvoSearchWidget::~TuvoSearchWidget() = default;

QListWidget* TuvoSearchWidget::resultList() const
{
    return ui->listWidgetSearchInfo;
}

QString TuvoSearchWidget::explainText() const
{
    return ui->labelExplain->text();
}

void TuvoSearchWidget::setSearchText(QString keyword)
{
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::searchAll(this, keyword);
    _searchReply = holder;
    // An answer to an older keyword may come last: only the latest request's answer counts.
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, [this, holder] {
        if (holder == _searchReply) {
            slot_onLoadSearchAllFinish();
        }
    });
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            [this, holder](const QString& response) {
                if (holder == _searchReply) {
                    slot_onLoadSearchAllSuccess(response);
                }
            });
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            [this, holder](const BaseEntity& failure) {
                if (holder == _searchReply) {
                    slot_onLoadSearchAllFailure(failure);
                }
            });
    ui->labelExplain->setText(QStringLiteral("  搜索\"%1\"相关").arg(keyword));
}

void TuvoSearchWidget::slot_onLoadSearchAllFinish() {}

void TuvoSearchWidget::slot_onLoadSearchAllSuccess(QString response)
{
    qDebug(" slot_onLoadSearchAllSuccess: %s", qUtf8Printable(LogText::bounded(response)));
    SearchAllResponse reply;
    parseJsonEntity(response, &reply);
    ui->listWidgetSearchInfo->clear();
    addCategory(SEARCH_MUSIC_SOUND, reply.result.sound);
    addCategory(SEARCH_MUSIC_CHANNEL, reply.result.channel);
    addCategory(SEARCH_MUSIC_TV, reply.result.tv);
    addCategory(SEARCH_MUSIC_BELL, reply.result.bell);
    // The list grows with its rows and shrinks with them: an empty reply after a full one must
    // not leave the old height behind.
    const int listHeight = ui->listWidgetSearchInfo->count() * scaledFloor(kRowHeight);
    ui->listWidgetSearchInfo->setMinimumHeight(listHeight);
    ui->listWidgetSearchInfo->setMaximumHeight(listHeight);
    // No taller than its rows: an empty, see-through part would still catch the clicks meant for
    // the page below (and shows black without a compositor).
    ui->verticalLayout_widget->activate();
    const int fitted = ui->widgetBack->sizeHint().height() + ui->verticalLayout->contentsMargins().bottom();
    setMinimumHeight(fitted);
    resize(width(), fitted);
    show();
}

void TuvoSearchWidget::slot_onLoadSearchAllFailure(BaseEntity)
{
    close();
}

void TuvoSearchWidget::slot_searchItem(QVariant _var, SEARCH_MUSIC_TYPE _searchType)
{
    emit signal_searchItem(_var, _searchType);
}

QString TuvoSearchWidget::categoryTitle(SEARCH_MUSIC_TYPE type)
{
    switch (type) {
    case SEARCH_MUSIC_SOUND:
        return QStringLiteral("  途沃");
    case SEARCH_MUSIC_CHANNEL:
        return QStringLiteral("  频道");
    case SEARCH_MUSIC_TV:
        return QStringLiteral("  视频");
    case SEARCH_MUSIC_BELL:
        return QStringLiteral("  铃声");
    }
    return QString();
}

void TuvoSearchWidget::addCategory(SEARCH_MUSIC_TYPE type, const QList<SearchItem>& items)
{
    if (items.isEmpty()) {
        return;
    }
    QListWidget* list = ui->listWidgetSearchInfo;
    const QSize rowSize(list->width(), scaledFloor(kRowHeight));
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(8);
    auto* header = new QListWidgetItem(categoryTitle(type));
    header->setSizeHint(rowSize);
    header->setFont(font);
    header->setFlags(Qt::NoItemFlags);
    header->setBackground(QColor(246, 246, 246));
    list->addItem(header);
    for (const SearchItem& hit : items.mid(0, kMaxHitsPerCategory)) {
        auto* item = new QListWidgetItem(list);
        item->setSizeHint(rowSize);
        auto* row = new windgetLabel(this);
        row->setData(kHitIndent + hit.name.trimmed(), QVariant(hit.id), type);
        connect(row, &windgetLabel::signal_searchItem, this, &TuvoSearchWidget::slot_searchItem);
        list->setItemWidget(item, row);
    }
}
