#pragma once

#include "net/tuvoBellEditInfo.h"
#include "web/WebPageType.h"
#include "web/WidgetShowType.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <memory>

class ThreasWork;

// Turns the pages' web messages into typed signals on the main thread.
class TuvoParseWebMedia : public QObject
{
    Q_OBJECT
public:
    explicit TuvoParseWebMedia(QObject* parent = nullptr);
    ~TuvoParseWebMedia() override;

    // Browser UI thread.
    void postWebMessage(const QString& name, const QJsonObject& param);
    void wakeWorker();

signals:
    void signal_soundPlayListDo(QJsonArray _soundArr);
    void signal_soundNextPlayDo(int soundId);
    void signal_bellPlayDo(int soundId);
    void signal_bellLogPlayDo(int soundId);
    void signal_soundPlayDo(int soundId, bool _remind);
    void signal_soundPauseDo(int soundId);
    void signal_soundAddPlayList(int soundId);
    void signal_webWidgetClose();
    void signal_webPageChange(WEB_PAGE_TYPE _webPage);
    void signal_videoPlayDo();
    void signal_changeWidgetShowType(WIDGET_SHOW_TYPE);
    void signal_userRegAfter(QString, QString);
    void signal_sysBrowerOpen(QString);
    void signal_bellMakeSave(tuvoBellEditInfo);
    void signal_BellDownloadDo(int soundId);
    void signal_BellDownloadLogDo(int soundId);
    void signal_webMusicInfoMin(bool);

public slots:
    void ParseWebMsg(QString _name, QJsonObject _param);

private:
    void bellMakeSave(const QJsonObject& param);
    void pageChange(const QJsonObject& param);

    QHash<QString, int> _messageIds;
    QHash<QString, int> _pageIds;
    // Stopped and deleted with the parser.
    std::unique_ptr<ThreasWork> _worker;
};
