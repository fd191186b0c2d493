// The real program's log, as a run against the local service writes it to standard error: the
// demo and the hostile demo, with a service and pages that send line breaks, hiding characters and
// addresses carrying a user, a port, a query and a fragment. No line may show an address with any
// of those, a raw line break or hiding character, or a line of the page's making.
#include "DemoPictures.h"
#include "HostileAnswers.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "ProbeProcess.h"
#include "TestMain.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {
const int kWaitMs = 60000;
// What a forged log line would begin with.
const char kForged[] = "[20261216 9:00:00.000 - critical - :0 - 1  - forged";

// Characters a log reader takes as a line end, or that hide or reorder what follows.
bool breaksOrHides(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 ||
           (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) ||
           u == 0xfeff;
}

// An address without a scheme, as a browser shows a page's address for its title: a host that
// begins a word, with a port, or with a path and a query or fragment.
bool holdsBareAddressDetail(const QString& line)
{
    static const QRegularExpression bare(QStringLiteral(
        "(?<![A-Za-z0-9+.\\-_~%@:/])((?:\\d{1,3}\\.){3}\\d{1,3}|localhost|\\[[0-9A-Fa-f:.]+\\]|"
        "(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,})(:\\d{1,5})?(/[^\\s\"'<>?#]*)?([?#][^\\s\"'<>]*)?"));
    QRegularExpressionMatchIterator it = bare.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength(2) > 0 || (match.capturedLength(3) > 0 && match.capturedLength(4) > 0)) {
            return true;
        }
    }
    return false;
}

// Each offending line, with why.
QStringList problems(const QByteArray& log)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]*"));
    QStringList found;
    for (const QString& line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
        if (holdsBareAddressDetail(line)) {
            found << QStringLiteral("address without a scheme: ") + line.left(300);
        }
        QRegularExpressionMatchIterator it = address.globalMatch(line);
        while (it.hasNext()) {
            const QUrl url(it.next().captured(), QUrl::TolerantMode);
            if (!url.userInfo().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment()) {
                found << QStringLiteral("address: ") + line.left(300);
                break;
            }
        }
        if (std::any_of(line.cbegin(), line.cend(), breaksOrHides)) {
            found << QStringLiteral("raw character: ") + line.left(300);
        }
        if (line.startsWith(QLatin1String(kForged)) || line.startsWith(QLatin1String("forged"))) {
            found << QStringLiteral("forged: ") + line.left(300);
        }
    }
    return found;
}

// Script text for a page: every character that breaks or hides as an escape.
QString hostileText(const QString& prefix)
{
    return prefix + QStringLiteral("\\n") + QLatin1String(kForged) +
           QStringLiteral("\\u2028\\u2029\\u0085\\u007f\\u202e\\u2066\\u200b\\ufeff\\r");
}
} // namespace

class TestRunLog : public QObject
{
    Q_OBJECT
private slots:
    void noAddressDetailNorRawCharacter_data()
    {
        QTest::addColumn<bool>("hostile");
        QTest::newRow("demo") << false;
        QTest::newRow("hostile demo") << true;
    }

    void noAddressDetailNorRawCharacter()
    {
        QFETCH(bool, hostile);
        LocalService service;
        LocalServiceDemo::install(&service);
        QVERIFY(service.start());
        const QString base = service.baseUrl();
        if (hostile) {
            HostileAnswers::scriptDemo(&service);
        }
        // Every sound: a name with line breaks and hiding characters, addresses with a user, a
        // query and a fragment besides the service's port.
        const QString source =
            QString(base).replace(QStringLiteral("http://"), QStringLiteral("http://u:p@")) +
            QStringLiteral("/media/sound-1.mp3?sig=QSECRET#t");
        const QString forged = QStringLiteral("演示\n") + QLatin1String(kForged) +
                               QStringLiteral("\u2028\u0085\u007f\u202e\u2066\u200b");
        service.script(QStringLiteral("/sound/info"),
                       LocalResponse::json(
                           1, QStringLiteral("ok"),
                           QJsonObject{{QStringLiteral("id"), QStringLiteral("2")},
                                       {QStringLiteral("source"), source},
                                       {QStringLiteral("name"), forged},
                                       {QStringLiteral("length"), 20},
                                       {QStringLiteral("is_like"), 0},
                                       {QStringLiteral("pic_100"), base + DemoPictures::coverPath(2) +
                                                                       QStringLiteral("?e=1&token=T#c")}}));
        service.script(QStringLiteral("/system/tuvo-version"),
                       LocalResponse::json(1, QStringLiteral("ok"),
                                           QJsonObject{{QStringLiteral("versions"), QStringLiteral("1.1.5")},
                                                       {QStringLiteral("updesp"), forged},
                                                       {QStringLiteral("loadingimg"), QString()},
                                                       {QStringLiteral("downloadurl"),
                                                        base + QStringLiteral("/files/x.exe?sig=1#f")}}));

        Probe probe(base, true);
        QVERIFY2(probe.says("main shown", 1, kWaitMs), probe.err.right(4000).constData());
        // The page plays a sound and sends a message of its own making.
        probe.tell("page send('sound.play.do', {id: 2})");
        QTRY_VERIFY_WITH_TIMEOUT(!service.requestsTo(QStringLiteral("/media/sound-1.mp3")).isEmpty(),
                                 kWaitMs);
        probe.tell(("page send('" + hostileText(QStringLiteral("page.noise")) + "', {note: '" +
                    hostileText(QStringLiteral("note")) + "'})")
                       .toUtf8());
        QVERIFY(probe.says("page ran", 2, kWaitMs));
        // A ringtone edit of no length, logged and dropped: the source above, a name of the page's
        // making.
        probe.tell(("page send('bell.make.save', {id: 2, stime: 10, etime: 10, source: '" + source +
                    "', name: '" + hostileText(QStringLiteral("ring")) + "'})")
                       .toUtf8());
        QVERIFY(probe.says("page ran", 3, kWaitMs));
        probe.tell("search 演示");
        QTRY_VERIFY_WITH_TIMEOUT(!service.requestsTo(QStringLiteral("/pc/search/all")).isEmpty(), kWaitMs);
        // Back at the login window, a registration page hands over an account of its making.
        probe.tell("logout");
        QVERIFY(probe.says("login shown", 2, kWaitMs));
        probe.tell("register");
        QVERIFY(probe.says("web face", 1, kWaitMs));
        const int logins = service.requestsTo(QStringLiteral("/index/login")).size();
        probe.tell(("page send('user.reg.after', {username: '" + hostileText(QStringLiteral("demo")) +
                    "', password: 'nope'})")
                       .toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(service.requestsTo(QStringLiteral("/index/login")).size() > logins, kWaitMs);
        probe.tell("quit");
        QVERIFY(probe.ends(kWaitMs));
        QCOMPARE(probe.exitCode(), 0);

        // The roads above were logged at all.
        const QByteArray log = probe.err;
        for (const char* line : {"post url:", "ParseWebMsg _name:", "slot_startPlayMusic name:",
                                 "slot_userRegAfter _username:", "slot_checkUpdateAppSuccess:",
                                 "OnQuery request:{\"name\":\"bell.make.save\"", "beel_make_save param:"}) {
            QVERIFY2(log.contains(line), line);
        }
        const QStringList found = problems(log);
        QVERIFY2(found.isEmpty(), qUtf8Printable(found.mid(0, 20).join(QLatin1Char('\n'))));

        // The hardware address the service got identifies the machine for good: it is in no line,
        // in any of its spellings.
        const QByteArray device =
            service.requestsTo(QStringLiteral("/index/login")).value(0).header("x-uuid");
        QVERIFY2(!device.isEmpty(), "the service got no hardware address to look for");
        QVERIFY(log.contains("User-Agent:"));
        for (const QByteArray& spelling :
             {device, QByteArray(device).replace(':', ""), QByteArray(device).replace(':', '-')}) {
            QVERIFY2(!log.toLower().contains(spelling.toLower()), spelling.constData());
        }
    }
};

TUVO_TEST_MAIN_CORE(TestRunLog)
#include "tst_RunLog.moc"
