/*
 * Data-driven tests for LogText, which makes outside text fit for one log line. bounded replaces
 * line breaks and control, invisible, direction-changing and unpaired surrogate characters with
 * U+FFFD, and cuts long text while giving its length. address reduces an address to scheme, host
 * and path, and withAddresses does the same to each address found inside a text. holdsAddress must
 * be true exactly when withAddresses changes the text. mayHoldAddress is a cheaper test that must
 * never say no where withAddresses would change something.
 */
#include "TestMain.h"
#include "core/LogText.h"

class TestLogText : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives an input, the limit passed to bounded and the exact result. A replaced
    // character becomes a single U+FFFD even when it takes a surrogate pair, as the tag-character
    // row shows.
    void bounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("logged");
        // Plain text under the limit comes back unchanged, with no length suffix.
        QTest::newRow("short stays") << QStringLiteral("sound.play.do") << 64
                                     << QStringLiteral("sound.play.do");
        // A newline would start a forged log line of the page's choosing.
        QTest::newRow("newline") << QStringLiteral("a\n[20260101 - critical - :0 - 1  - forged") << 64
                                 << QStringLiteral("a\uFFFD[20260101 - critical - :0 - 1  - forged");
        // The NUL is appended as QChar(0), so it sits inside the string between c and d and is
        // replaced like the other controls.
        QTest::newRow("carriage return, tab, NUL")
            << QString::fromUtf8("a\rb\tc", 5) + QChar(0) + QStringLiteral("d") << 64
            << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd");
        // Unicode's own line and paragraph separators count as line breaks too, not only the ASCII
        // ones.
        QTest::newRow("unicode line separator")
            << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") << 64 << QStringLiteral("a\uFFFDb");
        // What a log reader takes as a line end, or what hides or reorders the text after it.
        QTest::newRow("next line, DEL and C1 controls")
            << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") + QChar(0x7f) + QStringLiteral("c") +
                   QChar(0x9b) + QStringLiteral("d")
            << 64 << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd");
        QTest::newRow("paragraph separator")
            << QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b") << 64 << QStringLiteral("a\uFFFDb");
        // A right-to-left override would make the following characters display reversed, and
        // U+2066 opens an isolate; both are replaced.
        QTest::newRow("bidi override and isolate")
            << QStringLiteral("file") + QChar(0x202e) + QStringLiteral("gpj.exe") + QChar(0x2066) << 64
            << QStringLiteral("file\uFFFDgpj.exe\uFFFD");
        QTest::newRow("zero-width characters and byte-order mark")
            << QChar(0xfeff) + QStringLiteral("a") + QChar(0x200b) + QStringLiteral("b") + QChar(0x200e) << 64
            << QStringLiteral("\uFFFDa\uFFFDb\uFFFD");
        // U+E0041 lies outside the first plane and takes two UTF-16 units, yet yields one U+FFFD,
        // so whole code points are judged, not units.
        QTest::newRow("tag character beyond the first plane")
            << QStringLiteral("a") + QString::fromUcs4(U"\U000E0041") + QStringLiteral("b") << 64
            << QStringLiteral("a\uFFFDb");
        // A high surrogate followed by a plain letter and a low surrogate at the very end are each
        // unpaired, and each is replaced.
        QTest::newRow("half surrogate pairs")
            << QStringLiteral("a") + QChar(0xd83c) + QStringLiteral("b") + QChar(0xdfb5) << 64
            << QStringLiteral("a\uFFFDb\uFFFD");
        // A valid pair and an ordinary symbol pass unchanged, so the pair check does not catch
        // well-formed pairs.
        QTest::newRow("pairs kept") << QString::fromUcs4(U"\U0001F3B5 \u266B") << 64
                                    << QString::fromUcs4(U"\U0001F3B5 \u266B");
        QTest::newRow("chinese kept") << QStringLiteral("演示歌曲") << 64 << QStringLiteral("演示歌曲");
        // Worked: 5000 characters with a limit of 10 keep the first 10 and append "... (5000
        // chars)", 16 more. In the next row, abc plus two pairs is 3 + 2 + 2 = 7 UTF-16 units; a
        // limit of 4 would end inside the first pair, so the cut falls back to 3 and the reported
        // length, 7, counts units.
        QTest::newRow("cut with its length")
            << QString(5000, QLatin1Char('x')) << 10 << QStringLiteral("xxxxxxxxxx... (5000 chars)");
        // Half a surrogate pair is not a character.
        QTest::newRow("cut before a surrogate pair")
            << QStringLiteral("abc") + QString::fromUcs4(U"\U0001F3B5\U0001F3B5") << 4
            << QStringLiteral("abc... (7 chars)");
    }

    void bounded()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, logged);
        // The comparison is exact, so an extra or missing suffix fails the row.
        QCOMPARE(LogText::bounded(text, maxChars), logged);
    }

    // An address loses its query, fragment, user info and port. A file or data address shrinks to
    // its scheme, since what follows is a path or the content itself. One that QUrl cannot parse
    // keeps only its scheme.
    void address_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("query and fragment go") << QStringLiteral("http://cdn.example/a/s.mp3?e=1&token=abc#t")
                                               << QStringLiteral("http://cdn.example/a/s.mp3");
        QTest::newRow("user info and port go") << QStringLiteral("https://u:p@cdn.example:8443/b.m4a")
                                               << QStringLiteral("https://cdn.example/b.m4a");
        QTest::newRow("file address by scheme")
            << QStringLiteral("file:///home/u/secret.mp3") << QStringLiteral("file:...");
        QTest::newRow("data address by scheme")
            << QStringLiteral("data:audio/mp3;base64,AAAA") << QStringLiteral("data:...");
        // 127.0.0.UTF- is no host QUrl accepts, so everything past the scheme goes, the token with
        // it.
        QTest::newRow("one Qt cannot read by its scheme")
            << QStringLiteral("http://127.0.0.UTF-/a?token=T") << QStringLiteral("http://...");
    }

    void address()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(LogText::address(url), logged);
    }

    // Addresses inside a text (a transport's error, a page's request) by the same rule.
    void withAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        // Colons and slashes alone mark no address, so the text stays as written.
        QTest::newRow("none") << QStringLiteral("nothing: here // at all")
                              << QStringLiteral("nothing: here // at all");
        // The port and query go, while the rest of the error message stays.
        QTest::newRow("in an error") << QStringLiteral(
                                            "Error transferring http://127.0.0.1:18080/upload?t=1 - 500")
                                     << QStringLiteral("Error transferring http://127.0.0.1/upload - 500");
        // Each address ends at its closing quote, which stays, so the JSON keeps its shape.
        QTest::newRow("two, in quotes")
            << QStringLiteral("{\"a\":\"https://u:p@h:1/x#f\",\"b\":\"file:///etc/passwd\"}")
            << QStringLiteral("{\"a\":\"https://h/x\",\"b\":\"file:...\"}");
        // Neither x=1 nor 1 counts as a scheme, so :// alone marks nothing here.
        QTest::newRow("scheme letters only") << QStringLiteral("x=1://y") << QStringLiteral("x=1://y");
        // Left empty, the address would leave the JSON after it standing alone in the string.
        QTest::newRow("one Qt cannot read, JSON after it")
            << QStringLiteral("{\"path\":\"http://127.0.0.UTF-  \\n{\\\"password\\\":\\\"p\\\"}\"}")
            << QStringLiteral("{\"path\":\"http://...  \\n{\\\"password\\\":\\\"p\\\"}\"}");
        // Without a scheme, as a page without a title of its own shows its address for one.
        QTest::newRow("a page's address as its title")
            << QStringLiteral("127.0.0.1:18080/pc/sound/index?page=1")
            << QStringLiteral("127.0.0.1/pc/sound/index");
        // A bare name with a port counts as an address: the port goes and the name stays.
        QTest::newRow("a name and a port") << QStringLiteral("localhost:8080") << QStringLiteral("localhost");
        QTest::newRow("user, query and fragment") << QStringLiteral("u:p@cdn.example.com/a.mp3?token=T#t")
                                                  << QStringLiteral("cdn.example.com/a.mp3");
        // The brackets keep the IPv6 colons apart from the port, so only :18080 and the query go.
        QTest::newRow("bracketed IPv6") << QStringLiteral("[::1]:18080/x?y") << QStringLiteral("[::1]/x");
        // The address ends at the closing parenthesis, and the Chinese text around it is left
        // alone.
        QTest::newRow("in a sentence")
            << QStringLiteral("演示 (example.org:80/a) 歌曲") << QStringLiteral("演示 (example.org/a) 歌曲");
        // One text can hold both kinds, and each one is rewritten.
        QTest::newRow("after an address with a scheme")
            << QStringLiteral("http://h:1/x and h.org:2/y?z") << QStringLiteral("http://h/x and h.org/y");
        QTest::newRow("in JSON") << QStringLiteral("{\"path\":\"127.0.0.1:8080/a?t=1\"}")
                                 << QStringLiteral("{\"path\":\"127.0.0.1/a\"}");
        // Ordinary text that only looks a little like one stays as it is written.
        const QString ordinary =
            QStringLiteral("at 10:30, a.b?c, mail a@b.org, v1.2:3, 1.5:1 odds, what.is?this, Re: 5:00, "
                           "see example.org/a/b, a.org:80x, 1.2.3.999:80/x");
        // Each comma-separated piece is a near miss, and all stay: a time, a mail address, a
        // version, a name with a path but no port or query, a port followed by letters, and an
        // IPv4 address with an octet over 255.
        QTest::newRow("ordinary text") << ordinary << ordinary;
    }

    void withAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        // withAddresses is checked first, and holdsAddress must then agree with whether it changed
        // anything.
        QCOMPARE(LogText::withAddresses(text), logged);
        QCOMPARE(LogText::holdsAddress(text), text != logged);
        // The cheap look never misses one, in the text or in any piece of it.
        QVERIFY(LogText::mayHoldAddress(text) || text == logged);
        // When the cheap look passes the whole text as address-free, none of its n(n+1)/2
        // substrings may hold an address; a 4-character text gives 10 substrings.
        for (int from = 0; from < text.size(); ++from) {
            for (int size = 1; from + size <= text.size(); ++size) {
                QVERIFY(LogText::mayHoldAddress(text) || !LogText::holdsAddress(text.mid(from, size)));
            }
        }
    }

    // Lines that most of the log is made of are let through after one look.
    void mayHoldAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("may");
        // Colons, points, braces and even a question mark do not by themselves make the cheap look
        // say yes.
        QTest::newRow("a query's line")
            << QStringLiteral("OnQuery request:{\"name\":\"bench.ping\",\"param\":{\"i\":5}}") << false;
        QTest::newRow("a fixed line") << QStringLiteral("OnProcessMessageReceived") << false;
        QTest::newRow("a colon and a query") << QStringLiteral("Re: what.is?this") << false;
        // A time looks like a port to the cheap look; the full one tells them apart.
        QTest::newRow("a time") << QStringLiteral("at 10:30") << true;
        QTest::newRow("a scheme") << QStringLiteral("x http://h") << true;
        // A name with a port, or a path with a query, is enough for yes.
        QTest::newRow("a port") << QStringLiteral("a.org:80") << true;
        QTest::newRow("a path and a query") << QStringLiteral("a.org/x?y") << true;
    }

    void mayHoldAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, may);
        QCOMPARE(LogText::mayHoldAddress(text), may);
    }

    void longAddressIsBounded()
    {
        const QString logged =
            LogText::address(QStringLiteral("http://h/") + QString(10000, QLatin1Char('p')));
        QVERIFY(logged.size() < LogText::kPrefixChars + 40);
        QVERIFY(logged.endsWith(QStringLiteral("(10009 chars)")));
    }
};

TUVO_TEST_MAIN_CORE(TestLogText)
#include "tst_LogText.moc"
