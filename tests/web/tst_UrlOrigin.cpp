// The origin check that guards the bridge and the page headers: an address that does not parse
// never matches, not even itself.
#include "TestMain.h"
#include "platform/browser/UrlOrigin.h"

class TestUrlOrigin : public QObject
{
    Q_OBJECT
private slots:
    // Each row is an address QUrl rejects: a port that is not a decimal number from 0 to 65535, a
    // blank inside the host, or an IPv6 bracket left open.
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
        // Checks the row itself first; should QUrl ever accept one of these, the checks below
        // would no longer be about unparsed input.
        QVERIFY(!url.isValid());
        const QUrl base(QStringLiteral("http://127.0.0.1"));
        QVERIFY(!isSameOrigin(url, base));
        QVERIFY(!isSameOrigin(base, url));
        // Even an address compared with itself gives false, so two invalid addresses sharing
        // scheme, host and port still do not match.
        QVERIFY(!isSameOrigin(url, url));
    }

    // An origin read once answers as the free check does, for every address it is asked about.
    void originReadOnceAnswersAlike_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("same");
        QTest::newRow("same page") << "http://127.0.0.1:8080"
                                   << "http://127.0.0.1:8080/pc/#!/" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8080"
                                    << "http://127.0.0.1:8081/" << false;
        // Scheme and host differ only in letter case and the address spells out https port 443
        // while the base names none, yet both count as one origin.
        QTest::newRow("default port written") << "https://Example.org"
                                              << "HTTPS://example.ORG:443/a" << true;
        QTest::newRow("other scheme") << "http://example.org"
                                      << "https://example.org/" << false;
        QTest::newRow("second origin") << "http://127.0.0.1"
                                       << "http://127.0.0.2/" << false;
        // Two file addresses do not match even when one lies under the other.
        QTest::newRow("file base") << "file:///tmp"
                                   << "file:///tmp/a" << false;
        QTest::newRow("no host") << "http://127.0.0.1"
                                 << "http:/pc" << false;
        QTest::newRow("invalid base") << "http://127.0.0.1:80a"
                                      << "http://127.0.0.1/" << false;
        QTest::newRow("invalid address") << "http://127.0.0.1"
                                         << "http://[::1/" << false;
    }

    void originReadOnceAnswersAlike()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QFETCH(bool, same);
        const UrlOrigin origin{QUrl(base)};
        QCOMPARE(origin.matches(QUrl(address)), same);
        QCOMPARE(isSameOrigin(QUrl(address), QUrl(base)), same);
        QCOMPARE(isSameOrigin(QUrl(base), QUrl(address)), same);
        // A UrlOrigin built with no address matches nothing, not even the valid addresses of the
        // matching rows.
        QVERIFY(!UrlOrigin().matches(QUrl(address)));
    }

    // The same addresses written validly still match.
    void validTwinsStillMatch()
    {
        // Port 80 written out and a closed IPv6 bracket both match, so the invalid rows fail
        // because they do not parse, not because of their port or brackets.
        QVERIFY(isSameOrigin(QUrl(QStringLiteral("http://127.0.0.1:80/a")),
                             QUrl(QStringLiteral("http://127.0.0.1"))));
        QVERIFY(isSameOrigin(QUrl(QStringLiteral("http://[::1]:8080/")),
                             QUrl(QStringLiteral("http://[::1]:8080"))));
    }
};

TUVO_TEST_MAIN_CORE(TestUrlOrigin)
#include "tst_UrlOrigin.moc"
