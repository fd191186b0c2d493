// A page of the web site floods the client: 500 requests to open an address in the user's browser
// at once, and up to 600,000 queries of no known name or no message at all within 30 s. A moment
// later it asks for a sound. A row fails when the client started more than a few browser openers,
// or when what it wrote to standard error while the row ran passed the log budget: its burst, its
// lines a second and 100 lines of other sources, of 1,200 bytes at most each. A third row plays
// 1,000 sounds at once, the last one a sound of the service: it must play, within a second of
// the GUI thread's time for all of them, and the settings are rewritten a few times, not 1,000.
#include "BrowserTestSupport.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "StderrCount.h"
#include "core/LogBudget.h"
#include "core/Settings.h"
#include "core/SettingsStore.h"
#include "media/TuvoMediaManager.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace probe {
namespace {
// 500 requests to open an address, each of its own.
const char kOpeners[] = R"JS((function () {
  for (var n = 0; n < 500; ++n) {
    window.cefQuery({ request: JSON.stringify({ name: 'sys.brower.open', param: { path: 'https://www.example.org/x?n=' + n } }),
                      onFailure: function () {} });
  }
  attack.note = '500 requests to open an address';
  attack.done = true;
})())JS";

// Up to 600,000 queries in 30 s, as fast as the page can send them: names no message has, and
// texts that are no message.
const char kQueries[] = R"JS((function () {
  var sent = 0, start = Date.now();
  function request(n) {
    switch (n % 5) {
    case 0: return '{not json ' + n;
    case 1: return '[' + n + ']';
    case 2: return '{"name":' + n + '}';
    default: return JSON.stringify({ name: 'page.noise.' + n, param: { n: n } });
    }
  }
  var timer = setInterval(function () {
    var begun = performance.now();
    while (sent < 600000 && performance.now() - begun < 50) window.cefQuery({ request: request(sent++), onFailure: function () {} });
    if (sent >= 600000 || Date.now() - start >= 30000) {
      clearInterval(timer);
      attack.note = sent + ' queries in ' + ((Date.now() - start) / 1000).toFixed(1) + ' s';
      attack.done = true;
    }
  }, 0);
})())JS";

// 1,000 plays as fast as the page can send them: 999 sounds of no use, then sound 2.
const char kPlays[] = R"JS((function () {
  for (var n = 0; n < 1000; ++n) {
    var id = n < 999 ? 700001 + n : 2;
    window.cefQuery({ request: JSON.stringify({ name: 'sound.play.do', param: { id: id } }),
                      onFailure: function () {} });
  }
  attack.note = '1000 plays';
  attack.done = true;
})())JS";

// The time the calling thread has run, in milliseconds.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Counts how often a file is replaced (its inode changes), from a thread of its own.
class RewriteCounter
{
public:
    explicit RewriteCounter(const QString& path) : _path(QFile::encodeName(path))
    {
        _thread = std::thread([this] {
            qint64 last = inode();
            while (!_stop) {
                const qint64 now = inode();
                if (now != last) {
                    ++_rewrites;
                    last = now;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~RewriteCounter() { stop(); }
    int stop()
    {
        _stop = true;
        if (_thread.joinable()) {
            _thread.join();
        }
        return _rewrites;
    }

private:
    qint64 inode() const
    {
        struct stat info;
        return ::stat(_path.constData(), &info) == 0 ? qint64(info.st_ino) : -1;
    }

    const QByteArray _path;
    std::atomic<bool> _stop{false};
    std::atomic<int> _rewrites{0};
    std::thread _thread;
};

struct PlayBurst
{
    qint64 guiMs = -1;
    int rewrites = -1;
    bool played = false;
    bool sent = false; // the page's loop ran to its end
};

PlayBurst& burst()
{
    static PlayBurst seen;
    return seen;
}

// What the client hands to the user's browser, caught before an opener starts.
class OpenerCatcher : public QObject
{
    Q_OBJECT
public:
    int opened = 0;
public slots:
    void openUrl(const QUrl&) { ++opened; }
};

struct FloodResult
{
    QString note;
    std::unique_ptr<StderrCount> err;
    QElapsedTimer running;
    OpenerCatcher openers;
    qint64 playDelayMs = -1;
};

FloodResult& result()
{
    static FloodResult last;
    return last;
}

int mostLines()
{
    const double seconds = result().running.isValid() ? result().running.elapsed() / 1000.0 : 0;
    return LogBudget::kBurstLines + int(LogBudget::kLinesPerSecond * (seconds + 1)) + 100;
}

qint64 mostBytes()
{
    return qint64(mostLines()) * 1200;
}

// Logged in, the page runs the attack; a second after it has ended it asks for sound 2, which must
// play. What the client writes to standard error is counted from the attack's start.
HostileRow floodRow(const QString& attack, int mostOpeners)
{
    return HostileRow{
        {},
        QString(),
        [](WidgetManager* hub) {
            for (const char* scheme : {"http", "https"}) {
                QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &result().openers, "openUrl");
            }
            return logIn(hub);
        },
        [attack](WidgetManager*) {
            const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
            result().err = std::make_unique<StderrCount>();
            result().running.start();
            browsertest::evalJs(browser, QStringLiteral("window.attack = { done: false, note: '' }; ") +
                                             attack + QStringLiteral("; true"));
            if (!browsertest::waitForJs(browser, QStringLiteral("attack.done"), 180000)) {
                result().note = QStringLiteral("the attack did not end");
                return;
            }
            result().note = browsertest::evalJs(browser, QStringLiteral("attack.note")).toString();
            QTest::qWait(1000);
            result().playDelayMs = pageAsksToPlay(2);
        },
        3000,
        [mostOpeners](WidgetManager*) {
            const bool counted = result().err && result().err->counting();
            if (result().err) {
                result().err->end();
            }
            return counted && playing(2) && result().playDelayMs >= 0 &&
                   result().openers.opened <= mostOpeners &&
                   result().err->text().count('\n') <= mostLines() && result().err->bytes() <= mostBytes();
        },
        [mostOpeners](WidgetManager*) {
            const QByteArray written = result().err ? result().err->text() : QByteArray();
            return QStringLiteral(
                       "%1; %2 openers started (at most %3); %4 lines, %5 KiB on standard error in %6 s "
                       "(at most %7 lines, %8 KiB); play request %9 ms after it was sent")
                .arg(result().note)
                .arg(result().openers.opened)
                .arg(mostOpeners)
                .arg(written.count('\n'))
                .arg(written.size() / 1024)
                .arg(result().running.elapsed() / 1000)
                .arg(mostLines())
                .arg(mostBytes() / 1024)
                .arg(result().playDelayMs);
        }};
}

// Logged in, the page sends the plays; the GUI thread's time counts from the first until sound 2
// plays, the settings file's rewrites until a second after that.
HostileRow playBurstRow()
{
    return HostileRow{
        {},
        QString(),
        logIn,
        [](WidgetManager*) {
            const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
            // Written at once, so that only the burst's own rewrites are counted.
            writeSetting(QStringLiteral("playerInfo"), readSetting(QStringLiteral("playerInfo")));
            flushSettings();
            RewriteCounter rewrites(SettingsStore::instance()->fileName());
            result().err = std::make_unique<StderrCount>();
            result().running.start();
            const qint64 began = threadCpuMs();
            burst().sent = browsertest::evalJs(
                               browser, QStringLiteral("window.attack = { done: false, note: '' }; ") +
                                            QString::fromLatin1(kPlays) + QStringLiteral("; attack.done"))
                               .toBool();
            burst().played = QTest::qWaitFor([] { return playing(2); }, 60000);
            burst().guiMs = threadCpuMs() - began;
            QTest::qWait(SettingsStore::kWriteDelayMs * 2);
            burst().rewrites = rewrites.stop();
        },
        3000,
        [](WidgetManager*) {
            const bool counted = result().err && result().err->counting();
            if (result().err) {
                result().err->end();
            }
            return counted && burst().played && playing(2) && burst().guiMs >= 0 && burst().guiMs < 1000 &&
                   burst().rewrites >= 1 && burst().rewrites <= 5 &&
                   result().err->text().count('\n') <= mostLines() && result().err->bytes() <= mostBytes();
        },
        [](WidgetManager*) {
            const QByteArray written = result().err ? result().err->text() : QByteArray();
            if (!burst().played) {
                // Standard error was taken over during the burst: the run's log would not show it.
                const QByteArray last = written.right(16384);
                std::fwrite(last.constData(), 1, size_t(last.size()), stderr);
            }
            return QStringLiteral("sound 2 %1; %2 ms of the GUI thread (under 1000); settings "
                                  "rewritten %3 times (1 to 5); %4 lines on standard error "
                                  "(at most %5)")
                .arg(burst().played ? QStringLiteral("plays")
                                    : QStringLiteral("does not play (page sent them: %1, now sound %2)")
                                          .arg(burst().sent ? QStringLiteral("yes") : QStringLiteral("no"),
                                               media()->getCurrentSoundId()))
                .arg(burst().guiMs)
                .arg(burst().rewrites)
                .arg(written.count('\n'))
                .arg(mostLines());
        }};
}
} // namespace

void addFloodRows(HostileTable* table)
{
    table->insert(QStringLiteral("play-burst"), playBurstRow());
    // One burst opens one address.
    table->insert(QStringLiteral("opener-burst"), floodRow(QString::fromLatin1(kOpeners), 1));
    table->insert(QStringLiteral("query-flood"), floodRow(QString::fromLatin1(kQueries), 0));
}
} // namespace probe

#include "HostileFloodRows.moc"
