// The query router under a client whose handler keeps every query: the browser side bounds what
// is pending of a document, whatever reaches the channel, and answers of every kind reach the
// page's callbacks through its functions.
#include "BrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "platform/browser/BrowserClient.h"
#include "platform/browser/MessageRouterBrowserSide.h"
#include "platform/browser/MessageRouterConfig.h"
#include "platform/browser/QueryCallback.h"

using namespace browsertest;

namespace {
// runQuery stores each answer as a string in window.results[key], together with the id cefQuery
// returned, so the test can look up the kept callback by that id and read back the answers in the
// order they arrived.
const QByteArray kPage = R"HTML(<!doctype html>
<html><head><title>router</title><script>
window.results = {};
window.runQuery = function (key, request, persistent) {
  var r = results[key] = { answers: [] };
  r.id = window.cefQuery({ request: request, persistent: persistent,
    onSuccess: function (response) { r.answers.push('success ' + response); },
    onFailure: function (code, message) { r.answers.push('failure ' + code + ' ' + message); } });
};
</script></head><body>router</body></html>)HTML";

// A client whose one handler keeps every query until the test answers it.
class KeepingClient : public BrowserClient, public MessageRouterBrowserSide::Handler
{
public:
    // One query the handler took, with the callback that the test answers later.
    struct Kept
    {
        qint64 queryId;
        QString request;
        QSharedPointer<QueryCallback> callback;
    };

    // _config is declared before _router, so it is already constructed when create() reads it;
    // swapping the two members would hand the router an unconstructed config.
    KeepingClient() : _router(MessageRouterBrowserSide::create(_config)) { _router->addHandler(this, true); }

    // Read under the same mutex that OnQuery takes.
    int keptCount() const
    {
        QMutexLocker lock(&_mutex);
        return _kept.size();
    }
    // Read under the same mutex that OnQueryCanceled takes.
    int cancelledCount() const
    {
        QMutexLocker lock(&_mutex);
        return _cancelled;
    }
    // Atomic rather than guarded by the mutex, so loadPage can poll it without locking.
    int loadEnds() const { return _loadEnds.loadAcquire(); }
    // The kept query of that number, of the last document that sent one.
    QSharedPointer<QueryCallback> callback(qint64 queryId) const
    {
        QMutexLocker lock(&_mutex);
        for (auto it = _kept.crbegin(); it != _kept.crend(); ++it) {
            if (it->queryId == queryId) {
                return it->callback;
            }
        }
        // Null when no kept query has that id.
        return {};
    }
    QStringList requests() const
    {
        QMutexLocker lock(&_mutex);
        QStringList found;
        for (const Kept& kept : _kept) {
            found.append(kept.request);
        }
        return found;
    }

    // Keeps every query with its callback, whether persistent or not, and returns true for each
    // one.
    bool OnQuery(const QSharedPointer<Browser>&, const BrowserFrame&, qint64 queryId, const QString& request,
                 bool, const QSharedPointer<QueryCallback>& callback) override
    {
        QMutexLocker lock(&_mutex);
        _kept.append({queryId, request, callback});
        return true;
    }
    // Only counts; the cancelled query stays in _kept, so keptCount never falls, and tests compare
    // against counts taken before they act.
    void OnQueryCanceled(const QSharedPointer<Browser>&, const BrowserFrame&, qint64) override
    {
        QMutexLocker lock(&_mutex);
        ++_cancelled;
    }

    bool OnProcessMessageReceived(const BrowserRef& browser, const BrowserFrame& frame,
                                  const ProcessMessage& message) override
    {
        return _router->OnProcessMessageReceived(browser, frame, message);
    }
    void OnBeforeClose(const BrowserRef& browser) override { _router->OnBeforeClose(browser); }
    void OnLoadEnd(const BrowserRef&, const BrowserFrame&, int) override { _loadEnds.fetchAndAddOrdered(1); }
    // Hands out the same config object the router was created with.
    const MessageRouterConfig* queryRouterConfig() const override { return &_config; }

private:
    MessageRouterConfig _config;
    QSharedPointer<MessageRouterBrowserSide> _router;
    // Mutable so that the const getters can lock it.
    mutable QMutex _mutex;
    QList<Kept> _kept;
    int _cancelled = 0;
    QAtomicInt _loadEnds{0};
};
} // namespace

class TestQueryRouter : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;
    QSharedPointer<KeepingClient> _client;
    QSharedPointer<Browser> _browser;

    // The load-end count is taken before loading, so only a newer load end counts, and then the
    // page's script must have defined runQuery before queries are sent.
    bool loadPage()
    {
        const int ends = _client->loadEnds();
        _browser->loadUrl(_server.url(QStringLiteral("/page.html")));
        return QTest::qWaitFor([&] { return _client->loadEnds() > ends; }, 20000) &&
               waitForJs(_browser, QStringLiteral("typeof runQuery === 'function'"));
    }

    // Runs the script in the channel's world instead of the page's main world, which is where
    // window.direct and router live.
    QVariant onChannel(const QString& script)
    {
        return evalJs(_browser, script, 20000, MessageRouterRendererSide::channelWorldId());
    }

    // A caller of the channel itself sends queries first .. last of one token, each with a request of
    // that length; the first is persistent. Waits until each has been kept or refused at once.
    bool sendOnChannel(int first, int last, int length)
    {
        // For example, first 1, last kept + 200 and length 16 sends kept + 200 queries of 16 bytes
        // each.
        onChannel(QStringLiteral("for (var i = %1; i <= %2; ++i) direct.send(i, %3);")
                      .arg(first)
                      .arg(last)
                      .arg(length));
        // direct.replied counts across batches, so a later batch such as kept + 201 .. kept + 204
        // is done once replied reaches kept + 204, given the earlier batch replied in full.
        return QTest::qWaitFor([&] { return onChannel(QStringLiteral("direct.replied")).toInt() >= last; },
                               30000);
    }

    // Each request is the JSON prefix padded with 'p', cut to length - 2, then closed with '"}'.
    // For length 16 and i = 1, the 14-character prefix '{"n":1,"pad":"' is kept and '"}' brings it
    // to 16. A query counts as refused when its reply callback gets a true 'now'.
    bool openCallerOnChannel()
    {
        return onChannel(onQueryChannel(
                             QStringLiteral("window.direct = { replied: 0, refused: [], answers: [] };"
                                            "router.answered.connect(function (t, id, ok) { "
                                            "direct.answers.push(id + (ok ? ' ok' : ' "
                                            "failed')); });"
                                            "direct.send = function (i, length) {"
                                            "  var request = ('{\"n\":' + i + ',\"pad\":\"' + "
                                            "'p'.repeat(length)).slice(0, length - 2) + "
                                            "'\"}';"
                                            "  router.query('token', i, request, i === 1, function (now) {"
                                            "    ++direct.replied; if (now) direct.refused.push(i); });"
                                            "};"
                                            "direct.router = router; direct.ready = true;")))
                   .toBool() &&
               QTest::qWaitFor(
                   [&] { return onChannel(QStringLiteral("!!window.direct && direct.ready")).toBool(); },
                   20000);
    }

private slots:
    // The browser starts with an empty URL; loadPage then loads the page and waits for its script.
    void initTestCase()
    {
        QVERIFY(_server.listen());
        _server.setPage("/page.html", kPage);
        _client.reset(new KeepingClient);
        _browser = Browser::create(_client, QUrl());
        _browser->widget()->resize(640, 480);
        _browser->widget()->show();
        QVERIFY(loadPage());
    }

    // Short requests hit the count bound; requests of kMaxRequestBytes - 64 bytes hit the
    // total-length bound first, and integer division gives how many of them fit.
    void pendingQueriesAreBoundedPerDocument_data()
    {
        QTest::addColumn<int>("length"); // of each request
        QTest::addColumn<int>("kept");   // that many are pending at most
        QTest::newRow("by count") << 16 << MessageRouterRendererSide::kMaxPendingQueries;
        const int large = MessageRouterRendererSide::kMaxRequestBytes - 64;
        QTest::newRow("by length") << large << MessageRouterRendererSide::kMaxPendingLength / large;
    }

    void pendingQueriesAreBoundedPerDocument()
    {
        QFETCH(int, length);
        QFETCH(int, kept);
        QVERIFY(loadPage());
        // Kept and cancelled counts build up across data rows, so every check is relative to
        // these.
        const int keptBefore = _client->keptCount();
        const int cancelledBefore = _client->cancelledCount();
        QVERIFY(openCallerOnChannel());

        // Past the bound, at once and unheard.
        QVERIFY(sendOnChannel(1, kept + 200, length));
        QCOMPARE(_client->keptCount(), keptBefore + kept);
        QCOMPARE(onChannel(QStringLiteral("direct.refused.length")).toInt(), 200);
        QCOMPARE(onChannel(QStringLiteral("direct.refused[0]")).toInt(), kept + 1);

        // A persistent query answered with success stays pending; others end with their answer, and
        // so does a cancelled one.
        _client->callback(1)->success(QStringLiteral("still there"));
        _client->callback(2)->success(QStringLiteral("done"));
        _client->callback(3)->failure(7, QStringLiteral("failed"));
        QVERIFY(QTest::qWaitFor(
            [&] { return onChannel(QStringLiteral("direct.answers.length")).toInt() == 3; }, 20000));
        QCOMPARE(onChannel(QStringLiteral("direct.answers.join()")).toString(),
                 QStringLiteral("1 ok,2 ok,3 failed"));
        // Cancelling 4 frees a third slot, and the handler hears of it.
        onChannel(QStringLiteral("direct.router.cancel('token', 4); true"));
        QTRY_COMPARE_WITH_TIMEOUT(_client->cancelledCount(), cancelledBefore + 1, 10000);
        // Slots freed by 2, 3 and 4 take three of the four new queries and the fourth is refused,
        // so kept rises by 3 and refused reaches 201.
        QVERIFY(sendOnChannel(kept + 201, kept + 204, length));
        QCOMPARE(_client->keptCount(), keptBefore + kept + 3);
        QCOMPARE(onChannel(QStringLiteral("direct.refused.length")).toInt(), 201);

        // A new document starts afresh; the page's own functions get every kind of answer.
        QVERIFY(loadPage());
        // At reload the pending ones are query 1, kept - 4 from the first batch and 3 from the
        // second, which makes kept; all of them are cancelled on top of the earlier one.
        QTRY_COMPARE_WITH_TIMEOUT(_client->cancelledCount(), cancelledBefore + 1 + kept, 10000);
        // This runs in the page's own world through cefQuery, not through the channel.
        evalJs(_browser, QStringLiteral("runQuery('kept', '{\"name\":\"kept\"}', true); true"));
        QTRY_VERIFY_WITH_TIMEOUT(_client->requests().endsWith(QStringLiteral("{\"name\":\"kept\"}")), 10000);
        const qint64 keptId = evalJs(_browser, QStringLiteral("results.kept.id")).toLongLong();
        // Two successes reach a persistent query, a failure ends it, and the late success is
        // dropped, so three answers arrive.
        _client->callback(keptId)->success(QStringLiteral("one"));
        _client->callback(keptId)->success(QStringLiteral("two"));
        _client->callback(keptId)->failure(-5, QStringLiteral("over"));
        _client->callback(keptId)->success(QStringLiteral("late"));
        QVERIFY(waitForJs(_browser, QStringLiteral("results.kept.answers.length === 3")));
        QCOMPARE(evalJs(_browser, QStringLiteral("results.kept.answers")).toStringList(),
                 (QStringList{QStringLiteral("success one"), QStringLiteral("success two"),
                              QStringLiteral("failure -5 over")}));

        const int keptAfresh = _client->keptCount();
        // window.direct belongs to the old document, so the caller is opened again, and the full
        // bound is available with nothing refused.
        QVERIFY(openCallerOnChannel());
        QVERIFY(sendOnChannel(1, kept, length));
        QCOMPARE(_client->keptCount(), keptAfresh + kept);
        QCOMPARE(onChannel(QStringLiteral("direct.refused.length")).toInt(), 0);
    }

    void cleanupTestCase()
    {
        // closeBrowser(true), then wait until the browser reports it is closed before dropping the
        // pointer.
        _browser->closeBrowser(true);
        QTRY_VERIFY_WITH_TIMEOUT(_browser->isClosed(), 10000);
        _browser.clear();
    }
};

TUVO_BROWSER_TEST_MAIN(TestQueryRouter)
#include "tst_QueryRouter.moc"
