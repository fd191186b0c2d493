#include "web/TuvoParseWebMedia.h"

#include "core/LogBudget.h"
#include "core/LogText.h"
#include "web/ThreasWork.h"
#include "web/WebQueryText.h"

#include <cmath>

namespace {
// The longest known name has 20 characters; a page may send any.
constexpr int kLoggedNameChars = 64;

enum MessageId
{
    WebviewUiClose,
    SoundPlayDo,
    BellPlayDo,
    BellLogPlayDo,
    StatusMvPlay,
    SoundPlayLists,
    SoundPlayNext,
    SoundPlayPush,
    SoundPlayPause,
    WebviewUiMini,
    WebviewUiMax,
    WebviewUiInit,
    UserRegAfter,
    SysBrowerOpen,
    BellMakeSave,
    BellDownloadDo,
    BellDownloadLogDo,
    StatusPageChange,
};

int wholeNumber(const QJsonObject& param, const QString& key)
{
    const QJsonValue value = param.value(key);
    return value.isDouble() ? value.toInt(0) : 0;
}

QString text(const QJsonObject& param, const QString& key)
{
    const QJsonValue value = param.value(key);
    return value.isString() ? value.toString() : QString();
}

int stringId(const QJsonObject& param, const QString& key)
{
    return text(param, key).toInt(nullptr, 10);
}

int stringOrWholeNumber(const QJsonObject& param, const QString& key)
{
    return param.value(key).isString() ? stringId(param, key) : wholeNumber(param, key);
}

QString secondsText(const QJsonObject& param, const QString& key)
{
    const QJsonValue value = param.value(key);
    return QString::number(value.isDouble() ? value.toDouble() : 0.0, 'g', 6);
}
} // namespace

TuvoParseWebMedia::TuvoParseWebMedia(QObject* parent) : QObject(parent)
{
    const char* const names[] = {
        "webview.ui.close",     "sound.play.do",      "bell.play.do",    "bell.log.play.do",
        "status.mv.play",       "sound.play.lists",   "sound.play.next", "sound.play.push",
        "sound.play.pause",     "webview.ui.mini",    "webview.ui.max",  "webview.ui.init",
        "user.reg.after",       "sys.brower.open",    "bell.make.save",  "bell.download.do",
        "bell.download.log.do", "status.page.change",
    };
    for (int id = 0; id < int(sizeof(names) / sizeof(names[0])); ++id) {
        _messageIds.insert(QString::fromLatin1(names[id]), id);
    }

    const struct
    {
        const char* name;
        WEB_PAGE_TYPE page;
    } pages[] = {
        {"index", WEB_PAGE_INDEX},          {"ChannelIndex", WEB_PAGE_CHANNEL},
        {"MvIndex", WEB_PAGE_MV},           {"MvInfo", WEB_PAGE_MV_INFO},
        {"BellIndex", WEB_PAGE_BELL},       {"BellCheck", WEB_PAGE_BELL},
        {"BellMake", WEB_PAGE_BELL},        {"BellMine", WEB_PAGE_BELL},
        {"BellLiked", WEB_PAGE_BELL},       {"BellBuyed", WEB_PAGE_BELL},
        {"BellHot", WEB_PAGE_BELL},         {"SoundUpload", WEB_PAGE_SOUND_UPLOAD},
        {"SoundInfo", WEB_PAGE_SOUND_INFO}, {"SearchIndex", WEB_PAGE_SEARCH},
    };
    for (const auto& page : pages) {
        _pageIds.insert(QString::fromLatin1(page.name), page.page);
    }

    _worker = std::make_unique<ThreasWork>();
    connect(_worker.get(), &ThreasWork::sendThreadData, this, &TuvoParseWebMedia::ParseWebMsg);
    _worker->start(QThread::InheritPriority);
}

TuvoParseWebMedia::~TuvoParseWebMedia()
{
    _worker->stop();
}

void TuvoParseWebMedia::postWebMessage(const QString& name, const QJsonObject& param)
{
    _worker->appendMessage(name, param);
}

void TuvoParseWebMedia::wakeWorker()
{
    _worker->wakeOne();
}

void TuvoParseWebMedia::ParseWebMsg(QString _name, QJsonObject _param)
{
    // What a page's message causes here and in every receiver of the signals below.
    const LogBudget::Scope fromPage(&LogBudget::pages());
    qDebug("ParseWebMsg _name:%s", qUtf8Printable(LogText::bounded(_name, kLoggedNameChars)));
    const auto found = _messageIds.constFind(_name);
    if (found == _messageIds.constEnd()) {
        return;
    }
    const QJsonObject param = _param;
    const QString id = QStringLiteral("id");
    switch (found.value()) {
    case WebviewUiClose:
        emit signal_webWidgetClose();
        return;
    case StatusMvPlay:
        emit signal_videoPlayDo();
        return;
    case WebviewUiMini:
        emit signal_webMusicInfoMin(false);
        return;
    case WebviewUiMax:
    case WebviewUiInit:
        emit signal_changeWidgetShowType(WIDGET_SHOW_MAX);
        return;
    default:
        break;
    }

    if (param.isEmpty()) {
        return;
    }
    switch (found.value()) {
    case SoundPlayDo: {
        const int soundId = wholeNumber(param, id);
        qDebug("sound_play_do _soundId:%d", soundId);
        emit signal_soundPlayDo(soundId, true);
        break;
    }
    case BellPlayDo:
        emit signal_bellPlayDo(stringOrWholeNumber(param, id));
        break;
    case BellLogPlayDo:
        emit signal_bellLogPlayDo(stringOrWholeNumber(param, id));
        break;
    case SoundPlayLists: {
        const QJsonValue ids = param.value(QStringLiteral("ids"));
        emit signal_soundPlayListDo(ids.isArray() ? ids.toArray() : QJsonArray());
        break;
    }
    case SoundPlayNext:
        emit signal_soundNextPlayDo(stringId(param, id));
        break;
    case SoundPlayPush:
        emit signal_soundAddPlayList(stringId(param, id));
        break;
    case SoundPlayPause:
        emit signal_soundPauseDo(wholeNumber(param, id));
        break;
    case UserRegAfter:
        emit signal_webWidgetClose();
        emit signal_userRegAfter(text(param, QStringLiteral("username")),
                                 text(param, QStringLiteral("password")));
        break;
    case SysBrowerOpen:
        emit signal_sysBrowerOpen(text(param, QStringLiteral("path")));
        break;
    case BellMakeSave:
        bellMakeSave(param);
        break;
    case BellDownloadDo:
        emit signal_BellDownloadDo(stringOrWholeNumber(param, id));
        break;
    case BellDownloadLogDo:
        emit signal_BellDownloadLogDo(stringOrWholeNumber(param, id));
        break;
    case StatusPageChange:
        pageChange(param);
        break;
    default:
        break;
    }
}

void TuvoParseWebMedia::bellMakeSave(const QJsonObject& param)
{
    if (LogBudget::pages().hasRoom()) {
        qDebug("beel_make_save param:%s", qUtf8Printable(WebQueryText::paramForLog(param)));
    }
    tuvoBellEditInfo record;
    record.sound_id = wholeNumber(param, QStringLiteral("id"));
    record.start_time = secondsText(param, QStringLiteral("stime"));
    record.end_time = secondsText(param, QStringLiteral("etime"));
    record.sound_source = text(param, QStringLiteral("source"));

    // The texts, not the numbers read, in single precision; only a length that fits an int is cut
    // to one (the conversion of anything else is undefined).
    const float length = record.end_time.toFloat() - record.start_time.toFloat();
    if (!std::isfinite(length) || length < 1.0f || length >= 2147483648.0f) {
        return;
    }
    record.times = int(length);
    if (record.sound_id > 0) {
        emit signal_bellMakeSave(record);
    }
}

void TuvoParseWebMedia::pageChange(const QJsonObject& param)
{
    const auto page = _pageIds.constFind(text(param, QStringLiteral("name")));
    if (page == _pageIds.constEnd()) {
        return;
    }
    if (page.value() == WEB_PAGE_MV_INFO) {
        emit signal_videoPlayDo();
    }
    emit signal_webPageChange(WEB_PAGE_TYPE(page.value()));
}
