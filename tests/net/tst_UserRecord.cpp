#include "TestMain.h"
#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/Settings.h"
#include "net/LoginInfo.h"
#include "net/TokenInfoResponse.h"
#include "net/UserInfoResponse.h"
#include "net/userInfoMgr.h"
#include "platform/system/DataProtector.h"

#include <QFile>
#include <QJsonDocument>
#include <QSettings>

namespace {
// The profile's keys and types as the service sends them, in record order.
const char* const kUserKeys[] = {"i:id",
                                 "t:phone",
                                 "t:email",
                                 "t:name",
                                 "i:shareout_times",
                                 "t:language",
                                 "t:url",
                                 "t:link",
                                 "t:photo",
                                 "t:avatar",
                                 "t:signature",
                                 "t:followed_count",
                                 "t:last_login_ip",
                                 "t:last_login_time",
                                 "i:create_time",
                                 "t:create_ip",
                                 "t:email_key",
                                 "i:email_key_time",
                                 "i:status",
                                 "t:background",
                                 "t:theme",
                                 "t:homepage",
                                 "i:auto_tag",
                                 "i:activity_privacy",
                                 "i:activity_amount",
                                 "t:intro",
                                 "i:channel",
                                 "t:redirect",
                                 "i:source",
                                 "i:tuvo_webtag",
                                 "i:famous_status",
                                 "t:pay_expiry",
                                 "t:last_pay_time",
                                 "i:pay_status",
                                 "t:total_pay",
                                 "i:pay_class",
                                 "t:cash",
                                 "i:coins",
                                 "t:total_income",
                                 "t:total_withdrawal",
                                 "t:city",
                                 "i:constellation",
                                 "t:birthday",
                                 "i:last_pay_product",
                                 "i:can_send_feed",
                                 "i:can_down_img",
                                 "i:can_send_feed_img",
                                 "t:constellation_name",
                                 "t:pay_class_name",
                                 "t:is_follow",
                                 "t:famous_type",
                                 "t:famous_type_title",
                                 "t:famous_sub_type_title",
                                 "t:job_title",
                                 "i:can_earn_money",
                                 "i:bonus_request_status",
                                 "i:gender",
                                 "i:is_first",
                                 "i:firstSoundRecord",
                                 "i:bindSina",
                                 "i:sound_count"};

QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLog().append(message);
}

QString settingsFilePath()
{
    return QSettings(QStringLiteral("tuvoApplication"), settingsApplicationName()).fileName();
}

QByteArray settingsFileText()
{
    QFile file(settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

LoginInfo storedLoginInfo()
{
    LoginInfo info;
    parseJsonEntity<LoginInfo>(readSetting(LoginInfo::settingKey()).toString(), &info);
    return info;
}
} // namespace

// The user's record and token, and the saved login form that never holds a clear password.
class TestUserRecord : public QObject
{
    Q_OBJECT
private slots:
    void everyProfileKeyInOrder();
    void lenientProfileValues_data();
    void lenientProfileValues();
    void replies();
    void malformedReplyLeavesRecord();
    void managerKeepsCopies();
    void tokenNeverLogged();
    void savedLogin_data();
    void savedLogin();
    void clearLegacyPasswordIsProtectedAtOnce();
    void legacyPasswordsThatLookProtected_data();
    void legacyPasswordsThatLookProtected();
    void lostKeyGivesEmptyPassword();
};

void TestUserRecord::everyProfileKeyInOrder()
{
    QJsonObject object;
    QStringList expected;
    int ints = 0;
    int index = 0;
    for (const char* entry : kUserKeys) {
        const QString key = QString::fromLatin1(entry + 2);
        if (entry[0] == 'i') {
            object.insert(key, 100 + index);
            expected << key + "=" + QString::number(100 + index);
            ++ints;
        } else {
            object.insert(key, "v" + QString::number(index));
            expected << key + "=v" + QString::number(index);
        }
        ++index;
    }
    QCOMPARE(index, 61);
    QCOMPARE(ints, 27);
    UserInfo info;
    UserInfo::fromJson(object, &info);
    QStringList actual;
#define TUVO_TEST_INT(name) actual << QStringLiteral(#name "=") + QString::number(info.name);
#define TUVO_TEST_TEXT(name) actual << QStringLiteral(#name "=") + info.name;
    TUVO_USER_INFO_FIELDS(TUVO_TEST_INT, TUVO_TEST_TEXT)
#undef TUVO_TEST_INT
#undef TUVO_TEST_TEXT
    QCOMPARE(actual, expected);
}

void TestUserRecord::lenientProfileValues_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("coins");
    QTest::addColumn<QString>("phone");
    QTest::newRow("coins missing") << R"({"phone":"1"})" << 0 << "1";
    QTest::newRow("coins as text") << R"({"coins":"12"})" << 12 << "";
    QTest::newRow("phone as number") << R"({"phone":13800000000,"coins":3})" << 3 << "13800000000";
    QTest::newRow("small phone number") << R"({"phone":12345})" << 0 << "12345";
}

void TestUserRecord::lenientProfileValues()
{
    QFETCH(QString, json);
    QFETCH(int, coins);
    QFETCH(QString, phone);
    UserInfo info;
    UserInfo::fromJson(QJsonDocument::fromJson(json.toUtf8()).object(), &info);
    QCOMPARE(info.coins, coins);
    QCOMPARE(info.phone, phone);
    QCOMPARE(info.name, QString());
    QCOMPARE(info.id, 0);
}

void TestUserRecord::replies()
{
    UserInfoResponse login;
    QVERIFY(parseJsonEntity<UserInfoResponse>(
        R"({"state":1,"message":"ok","result":{"id":"7","name":"演示"}})", &login));
    QCOMPARE(login.state, 1);
    QCOMPARE(login.message, QStringLiteral("ok"));
    QCOMPARE(login.result.id, 7);
    QCOMPARE(login.result.name, QStringLiteral("演示"));

    TokenInfoResponse token;
    QVERIFY(
        parseJsonEntity<TokenInfoResponse>(R"({"state":"1","message":"","result":{"token":"abc"}})", &token));
    QCOMPARE(token.state, 1);
    QCOMPARE(token.result.token, QStringLiteral("abc"));
}

void TestUserRecord::malformedReplyLeavesRecord()
{
    UserInfoResponse login;
    login.result.coins = 5;
    QVERIFY(!parseJsonEntity<UserInfoResponse>(R"({"state":1,"result":{"coins":9})", &login));
    QCOMPARE(login.result.coins, 5);
    QCOMPARE(login.state, 0);
}

void TestUserRecord::managerKeepsCopies()
{
    userInfoMgr* mgr = LazySingleton<userInfoMgr>::instance();
    QCOMPARE(mgr->getToken(), QString());
    UserInfo info;
    info.name = "a";
    mgr->setUserInfo(info);
    info.name = "b";
    QCOMPARE(mgr->getUserInfo().name, QStringLiteral("a"));
}

void TestUserRecord::tokenNeverLogged()
{
    capturedLog().clear();
    QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    LazySingleton<userInfoMgr>::instance()->setToken("tok-Zz91");
    const QString token = LazySingleton<userInfoMgr>::instance()->getToken();
    LazySingleton<userInfoMgr>::instance()->setToken(QString());
    qInstallMessageHandler(previous);
    QCOMPARE(token, QStringLiteral("tok-Zz91"));
    QCOMPARE(capturedLog(), (QStringList{"setToken m_token:", "getToken m_token:", "setToken m_token:"}));
}

void TestUserRecord::savedLogin_data()
{
    QTest::addColumn<int>("remember");
    QTest::addColumn<QString>("password");
    QTest::newRow("remembered") << 1 << "Pw-9x!q";
    QTest::newRow("not remembered") << 0 << "Pw-9x!q";
    QTest::newRow("remembered, chinese") << 1 << QStringLiteral("密码12");
}

void TestUserRecord::savedLogin()
{
    QFETCH(int, remember);
    QFETCH(QString, password);
    LoginInfo info;
    info.username = "demo@x.cn";
    info.password = password;
    info.shouldRememberPassword = remember;
    info.shouldAutoLogin = 1;
    QVERIFY(LoginInfo::writeSaved(info));

    const QByteArray file = settingsFileText();
    QVERIFY(file.contains("demo@x.cn"));
    QVERIFY(!file.contains(password.toUtf8()));
    const LoginInfo stored = storedLoginInfo();
    QCOMPARE(stored.shouldAutoLogin, 0);
    QCOMPARE(stored.shouldRememberPassword, remember);
    QCOMPARE(DataProtector::isProtected(stored.password), remember == 1);
    if (remember == 0) {
        QCOMPARE(stored.password, QString());
    }

    const LoginInfo back = LoginInfo::readSaved();
    QCOMPARE(back.username, info.username);
    QCOMPARE(back.password, remember == 1 ? password : QString());
    QCOMPARE(back.shouldRememberPassword, remember);
}

void TestUserRecord::clearLegacyPasswordIsProtectedAtOnce()
{
    writeSetting(LoginInfo::settingKey(),
                 R"({"password":"Old-Pw7","shouldAutoLogin":0,"shouldRememberPassword":1,"username":"u"})");
    flushSettings();
    QVERIFY(settingsFileText().contains("Old-Pw7"));
    const LoginInfo info = LoginInfo::readSaved();
    QCOMPARE(info.password, QStringLiteral("Old-Pw7"));
    QVERIFY(!settingsFileText().contains("Old-Pw7"));
    QVERIFY(DataProtector::isProtected(storedLoginInfo().password));
    QCOMPARE(LoginInfo::readSaved().password, QStringLiteral("Old-Pw7"));
}

void TestUserRecord::legacyPasswordsThatLookProtected_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("recovered"); // else the remembered password is dropped
    const QString shortCipher = QStringLiteral("v1:") + QString::fromLatin1(QByteArray(28, 'x').toBase64());
    QTest::newRow("prefix only") << "v1:" << true;
    QTest::newRow("word") << "v1:hunter2" << true;
    QTest::newRow("short base64") << "v1:abc=" << true;
    QTest::newRow("too short to hold a tag") << shortCipher << true;
    QTest::newRow("not base64") << QStringLiteral("v1:") + QString(40, QLatin1Char('!')) << true;
    QTest::newRow("missing padding") << "v1:" +
                                            QString::fromLatin1(QByteArray(29, 'y').toBase64()).remove('=')
                                     << true;
    QTest::newRow("chinese") << QStringLiteral("v1:密码密码密码密码密码密码密码密码密码密码密码") << true;
    QTest::newRow("protected, altered") << "ALTERED" << false;
}

void TestUserRecord::legacyPasswordsThatLookProtected()
{
    QFETCH(QString, password);
    QFETCH(bool, recovered);
    if (password == QLatin1String("ALTERED")) {
        LoginInfo info;
        info.username = "u";
        info.password = "Pw-altered";
        info.shouldRememberPassword = 1;
        QVERIFY(LoginInfo::writeSaved(info));
        password = storedLoginInfo().password;
        const int at = 10;
        password[at] = password.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    }
    LoginInfo legacy;
    legacy.username = "u";
    legacy.password = password;
    legacy.shouldRememberPassword = 1;
    writeSetting(LoginInfo::settingKey(), toJsonText(legacy));

    const LoginInfo first = LoginInfo::readSaved();
    QCOMPARE(first.password, recovered ? password : QString());
    if (!recovered) {
        return;
    }
    const QString stored = storedLoginInfo().password;
    QVERIFY(stored != password);
    QVERIFY(DataProtector::isProtected(stored));
    QCOMPARE(LoginInfo::readSaved().password, password);
}

void TestUserRecord::lostKeyGivesEmptyPassword()
{
    LoginInfo info;
    info.username = "u2";
    info.password = "Pw";
    info.shouldRememberPassword = 1;
    QVERIFY(LoginInfo::writeSaved(info));
    QVERIFY(QFile::remove(DataProtector::defaultKeyFilePath()));
    const LoginInfo back = LoginInfo::readSaved();
    QCOMPARE(back.username, QStringLiteral("u2"));
    QCOMPARE(back.password, QString());
}

TUVO_TEST_MAIN_CORE(TestUserRecord)
#include "tst_UserRecord.moc"
