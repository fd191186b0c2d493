// The origin check that guards the bridge and the page headers: an address that does not parse
// never matches, not even itself.
#include "TestMain.h"
#include "platform/browser/UrlOrigin.h"

class TestUrlOrigin : public QObject
{
    Q_OBJECT
private slots:
    void invalidAddressesNeverMatch_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("port not a number") << "http://127.0.0.1:80a/";
        QTest::newRow("port beyond range") << "http://127.0.0.1:65536/";
        QTest::newRow("negative port") << "http://127.0.0.1:-80/";
        QTest::newRow("blank in host") << "http://exa mple.org/";
        QTest::newRow("bad bracket host") << "http://[::1/";
    }

    void invalidAddressesNeverMatch()
    {
        QFETCH(QString, address);
        const QUrl url(address);
        QVERIFY(!url.isValid());
        const QUrl base(QStringLiteral("http://127.0.0.1"));
        QVERIFY(!isSameOrigin(url, base));
        QVERIFY(!isSameOrigin(base, url));
        QVERIFY(!isSameOrigin(url, url));
    }

    // The same addresses written validly still match.
    void validTwinsStillMatch()
    {
        QVERIFY(isSameOrigin(QUrl(QStringLiteral("http://127.0.0.1:80/a")),
                             QUrl(QStringLiteral("http://127.0.0.1"))));
        QVERIFY(isSameOrigin(QUrl(QStringLiteral("http://[::1]:8080/")),
                             QUrl(QStringLiteral("http://[::1]:8080"))));
    }
};

TUVO_TEST_MAIN_CORE(TestUrlOrigin)
#include "tst_UrlOrigin.moc"
