// The login window against the local service, driven with keyboard and mouse events: the form, the
// saved login, the busy look and the failure table. No web view is lent here (no browser engine).
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "core/Settings.h"
#include "net/LoginInfo.h"
#include "net/userInfoMgr.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/TuvoLoginWidget.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

// Registering LocalResponse with the meta-type system lets the failure table use it as a column
// type, and lets loginFailures read it back with QFETCH.
Q_DECLARE_METATYPE(LocalResponse)

namespace {
// Requests are recorded and scripted under these two paths. A good login makes exactly one request
// to each, first the login and then the token.
const char kLoginPath[] = "/index/login";
const char kTokenPath[] = "/user/get-sso-token";

// The account of this test: its password keeps blanks at both ends.
LocalServiceDemo::Account testAccount()
{
    // Every call builds the same account, so the installed service and each test agree on it. The
    // password's leading and trailing blanks check that it is sent, stored and restored exactly as
    // typed, without trimming.
    LocalServiceDemo::Account account;
    account.username = QStringLiteral("13800000000");
    account.password = QStringLiteral(" pass word ");
    return account;
}

// findChild searches all descendants by object name. The assert stops a debug run at the lookup
// itself, where the missing name is plain to see.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

// Only message boxes that are top-level and currently visible are counted. Boxes hidden by earlier
// steps do not spoil counts such as the single warning expected in emptyFieldsWarnWithoutARequest.
QList<MesgBoxWidhget*> visibleBoxes()
{
    QList<MesgBoxWidhget*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<MesgBoxWidhget*>(w)) {
            if (box->isVisible()) {
                boxes << box;
            }
        }
    }
    return boxes;
}

// Every file below the test's private home that holds text.
bool anyFileHolds(const QByteArray& text)
{
    // The walk covers every regular file under the isolated root, hidden ones and all
    // subdirectories included. It returns at the first match. A file that cannot be opened counts
    // as not holding the text.
    QDirIterator files(isolatedRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            return true;
        }
    }
    return false;
}
} // namespace

// Each slot opens its own window through openWindow. init empties the saved login, the service's
// scripts and its request log before every slot. cleanup closes any shown boxes and deletes the
// window after it. The local service is started once and lives for the whole run.
class TestTuvoLoginWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void focusStartsInTheAccountField();
    void rememberedAccountPutsFocusInThePassword();
    void typedLoginWithReturnSucceeds();
    void rememberedPasswordIsStoredProtectedAsTyped();
    void uncheckedRememberKeepsNoPassword();
    void emptyFieldsWarnWithoutARequest();
    void returnDuringALoginSendsNothingMore();
    void loginFailures_data();
    void loginFailures();
    void busyLookCountsDots();
    void registrationOutsideTheWebFaceIsIgnored();
    void closingDeletesTheWindow();

private:
    // A new window, shown and active, as the hub makes it.
    TuvoLoginWidget* openWindow();
    void typeAndLogin(const QString& account, const QString& password);
    // The count covers requests to one path since the last clearRequests, which init calls before
    // every slot.
    int requestCount(const char* path) const { return _service.requestsTo(QString::fromLatin1(path)).size(); }

    // One service serves every slot; only its scripts and request log are reset between slots.
    LocalService _service;
    // Because this is a QPointer, it reads null once the window deletes itself on close. Tests
    // watch for that with _window.isNull().
    QPointer<TuvoLoginWidget> _window;
};

void TestTuvoLoginWidget::initTestCase()
{
    // Registering BaseEntity by name lets it travel as an argument through queued signal
    // connections.
    qRegisterMetaType<BaseEntity>("BaseEntity");
    // The demo routes are installed with the same account that testAccount gives the slots, so
    // that account logs in successfully.
    LocalServiceDemo::install(&_service, testAccount());
    QVERIFY(_service.start());
    // Both the API base and the web base point at the local service, so every request the window
    // makes is answered and recorded there.
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
}

void TestTuvoLoginWidget::init()
{
    // Writing an empty value clears any remembered login left by an earlier slot.
    // rememberedAccountPutsFocusInThePassword writes its own saved login afterwards.
    writeSetting(QString::fromLatin1(LoginInfo::settingKey()), QString());
    // Scripts are dropped because loginFailures scripts answers without a count, and those would
    // otherwise outlive their slot.
    _service.clearScripts();
    _service.clearRequests();
}

void TestTuvoLoginWidget::cleanup()
{
    // Warning boxes are closed first so that a box from this slot is never counted by the next
    // one.
    for (MesgBoxWidhget* box : visibleBoxes()) {
        box->close();
    }
    // If the window already deleted itself on close, data() is null and delete does nothing.
    // sendPostedEvents then runs pending deleteLater requests at once, so nothing scheduled for
    // deletion survives into the next slot.
    delete _window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TuvoLoginWidget* TestTuvoLoginWidget::openWindow()
{
    _window = new TuvoLoginWidget;
    // With delete-on-close, closing the window (by the close button or after a successful login)
    // frees it, and _window then reads null.
    _window->setAttribute(Qt::WA_DeleteOnClose);
    // No web view is lent, so registrationOutsideTheWebFaceIsIgnored can check that the register
    // path stays inert.
    _window->setWebView(nullptr);
    _window->show();
    // Failing to become active only warns. Slots that depend on focus then fail at their own QTRY
    // checks.
    if (!QTest::qWaitForWindowActive(_window)) {
        qWarning("login window not active");
    }
    return _window;
}

void TestTuvoLoginWidget::typeAndLogin(const QString& account, const QString& password)
{
    auto* accountField = child<QLineEdit>(_window, "lineEditAccount");
    auto* passwordField = child<QLineEdit>(_window, "lineEditPassword");
    // Clicking the field and selecting all makes the typed keys replace any prefilled text, such
    // as a remembered account or password.
    QTest::mouseClick(accountField, Qt::LeftButton);
    accountField->selectAll();
    QTest::keyClicks(accountField, account);
    // Tab must move focus from the account field straight to the password field. The compare
    // checks that tab order.
    QTest::keyClick(accountField, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), passwordField);
    passwordField->selectAll();
    QTest::keyClicks(passwordField, password);
    // Return in the password field is what starts the login here; no button is clicked.
    QTest::keyClick(passwordField, Qt::Key_Return);
}

void TestTuvoLoginWidget::focusStartsInTheAccountField()
{
    openWindow();
    // QTRY is used because the window may set its initial focus after it is shown, not
    // synchronously.
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(_window, "lineEditAccount"));
    QCOMPARE(child<QTabWidget>(_window, "tabWidget")->currentIndex(), 0);
    QVERIFY(!child<QLabel>(_window, "labelLoginMsg")->isVisible());
    // Opening the window forgets any token of a previous login.
    QVERIFY(LazySingleton<userInfoMgr>::instance()->getToken().isEmpty());
}

void TestTuvoLoginWidget::rememberedAccountPutsFocusInThePassword()
{
    // Only a username is saved, with no password. The window fills the account field and moves
    // focus on to the password field.
    LoginInfo saved;
    saved.username = QStringLiteral("someone");
    LoginInfo::writeSaved(saved);
    openWindow();
    QCOMPARE(child<QLineEdit>(_window, "lineEditAccount")->text(), QStringLiteral("someone"));
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(_window, "lineEditPassword"));
}

void TestTuvoLoginWidget::typedLoginWithReturnSucceeds()
{
    openWindow();
    // The spy exists before typing starts, so the success signal cannot be emitted unseen. wait
    // returns at the first emission, within 10 s at most.
    QSignalSpy success(_window.data(), &TuvoLoginWidget::signal_loginSuccess);
    const LocalServiceDemo::Account account = testAccount();
    typeAndLogin(account.username, account.password);
    QVERIFY(success.wait(10000));
    QCOMPARE(success.count(), 1);
    QCOMPARE(requestCount(kLoginPath), 1);
    QCOMPARE(requestCount(kTokenPath), 1);
    // The recorded form fields equal the typed values, blanks included, so the window sends the
    // password untrimmed.
    const LocalRequest login = _service.requestsTo(QString::fromLatin1(kLoginPath)).first();
    QCOMPARE(login.field(QStringLiteral("username")), account.username);
    QCOMPARE(login.field(QStringLiteral("password")), account.password);
    // The token and the phone are read from the shared userInfoMgr singleton, which the login and
    // token answers fill in.
    QVERIFY(LazySingleton<userInfoMgr>::instance()->getToken().startsWith(QLatin1String("sso-")));
    QCOMPARE(LazySingleton<userInfoMgr>::instance()->getUserInfo().phone, QStringLiteral("13800000000"));
    // The window closes itself and, with delete-on-close, goes.
    QTRY_VERIFY(_window.isNull());
}

void TestTuvoLoginWidget::rememberedPasswordIsStoredProtectedAsTyped()
{
    openWindow();
    // Remember is ticked before either login attempt, so the later successful attempt is the one
    // that saves the password.
    QTest::mouseClick(child<QCheckBox>(_window, "checkBoxRemember"), Qt::LeftButton);
    QVERIFY(child<QCheckBox>(_window, "checkBoxRemember")->isChecked());
    QSignalSpy success(_window.data(), &TuvoLoginWidget::signal_loginSuccess);
    const LocalServiceDemo::Account account = testAccount();
    // The account has two blanks before it and one after. The service knows no such account, so
    // this attempt fails; the login button coming back enabled shows the failure has been handled.
    typeAndLogin(QStringLiteral("  ") + account.username + QStringLiteral(" "), account.password);
    // The service knows no account with blanks: the first try fails and stays usable.
    QTRY_VERIFY(child<QPushButton>(_window, "pushButtonLogin")->isEnabled());
    // The second attempt uses the exact account name, and it is this attempt's name that readSaved
    // must return.
    typeAndLogin(account.username, account.password);
    QVERIFY(success.wait(10000));

    // The raw setting must not contain the password and must carry the "v1:" marker, and no file
    // under the isolated home may hold the password's bytes. readSaved must still give back the
    // exact typed password, blanks included.
    const QString stored = readSetting(QString::fromLatin1(LoginInfo::settingKey())).toString();
    QVERIFY(!stored.contains(account.password));
    QVERIFY(stored.contains(QLatin1String("v1:")));
    QVERIFY(!anyFileHolds(account.password.toUtf8()));
    const LoginInfo saved = LoginInfo::readSaved();
    QCOMPARE(saved.username, account.username);
    QCOMPARE(saved.password, account.password);
    QCOMPARE(saved.shouldRememberPassword, 1);

    // The next window shows the saved form and starts in the password field.
    QTRY_VERIFY(_window.isNull());
    // The old window is already gone, so this new window reads the saved login and shows both
    // fields filled and remember ticked.
    openWindow();
    QCOMPARE(child<QLineEdit>(_window, "lineEditAccount")->text(), account.username);
    QCOMPARE(child<QLineEdit>(_window, "lineEditPassword")->text(), account.password);
    QVERIFY(child<QCheckBox>(_window, "checkBoxRemember")->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(_window, "lineEditPassword"));
}

void TestTuvoLoginWidget::uncheckedRememberKeepsNoPassword()
{
    // init cleared the saved login, so remember starts unticked. After a success only the username
    // is kept, the password is empty and the flag is 0.
    openWindow();
    QSignalSpy success(_window.data(), &TuvoLoginWidget::signal_loginSuccess);
    const LocalServiceDemo::Account account = testAccount();
    typeAndLogin(account.username, account.password);
    QVERIFY(success.wait(10000));
    const LoginInfo saved = LoginInfo::readSaved();
    QCOMPARE(saved.username, account.username);
    QVERIFY(saved.password.isEmpty());
    QCOMPARE(saved.shouldRememberPassword, 0);
    QTRY_VERIFY(_window.isNull());
    openWindow();
    QVERIFY(child<QLineEdit>(_window, "lineEditPassword")->text().isEmpty());
    QVERIFY(!child<QCheckBox>(_window, "checkBoxRemember")->isChecked());
}

void TestTuvoLoginWidget::emptyFieldsWarnWithoutARequest()
{
    openWindow();
    // With both fields empty, the click shows exactly one warning box and sends no request.
    QTest::mouseClick(child<QPushButton>(_window, "pushButtonLogin"), Qt::LeftButton);
    QTRY_COMPARE(visibleBoxes().size(), 1);
    MesgBoxWidhget* box = visibleBoxes().first();
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("labelMessage"))->text(),
             QStringLiteral("账号或密码没有输入..."));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), QStringLiteral("警告"));
    box->close();
    // The 200 ms pause gives any stray login request time to reach the service before it is
    // counted.
    QTest::qWait(200);
    QCOMPARE(requestCount(kLoginPath), 0);
    // Blanks count as typed.
    child<QLineEdit>(_window, "lineEditAccount")->setText(QStringLiteral(" "));
    child<QLineEdit>(_window, "lineEditPassword")->setText(QStringLiteral(" "));
    QTest::mouseClick(child<QPushButton>(_window, "pushButtonLogin"), Qt::LeftButton);
    QVERIFY(_service.waitForRequests(1));
    QCOMPARE(_service.requestsTo(QString::fromLatin1(kLoginPath)).first().field(QStringLiteral("username")),
             QStringLiteral(" "));
    // The service refuses the blank account, and the button comes back enabled once that refusal
    // is handled.
    QTRY_VERIFY(child<QPushButton>(_window, "pushButtonLogin")->isEnabled());
}

void TestTuvoLoginWidget::returnDuringALoginSendsNothingMore()
{
    // The login path is scripted for one request only, with a refusal delayed by 1500 ms. This
    // keeps the window busy long enough to press Return, Enter and the disabled button in turn.
    _service.script(QString::fromLatin1(kLoginPath),
                    LocalResponse::late(LocalResponse::json(0, QStringLiteral("用户名或密码错误")), 1500), 1);
    openWindow();
    typeAndLogin(QStringLiteral("someone"), QStringLiteral("secret"));
    auto* password = child<QLineEdit>(_window, "lineEditPassword");
    // The button is already disabled right after Return, before the delayed answer arrives.
    QVERIFY(!child<QPushButton>(_window, "pushButtonLogin")->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Enter);
    QTest::mouseClick(child<QPushButton>(_window, "pushButtonLogin"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(_window, "pushButtonLogin")->isEnabled(), 10000);
    // Only the first login request reached the service. The message shown is the text of the
    // delayed refusal.
    QCOMPARE(requestCount(kLoginPath), 1);
    QCOMPARE(child<QLabel>(_window, "labelLoginMsg")->text(), QStringLiteral("用户名或密码错误"));
}

void TestTuvoLoginWidget::loginFailures_data()
{
    // An empty scriptPath means nothing is scripted, and the demo service answers from its own
    // account. tokenRequests is 0 when the login itself fails and 1 when the login succeeds but
    // the token step fails.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("scriptPath");
    QTest::addColumn<LocalResponse>("response");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tokenRequests");

    const LocalServiceDemo::Account good = testAccount();
    const QString login = QString::fromLatin1(kLoginPath);
    const QString token = QString::fromLatin1(kTokenPath);
    const QString refused = QStringLiteral("用户名或密码错误");
    // The wrong password and the unknown account both get the demo service's own refusal, with no
    // script.
    QTest::newRow("wrong password") << good.username << QStringLiteral("wrong") << QString()
                                    << LocalResponse() << refused << 0;
    QTest::newRow("unknown account") << QStringLiteral("nobody") << good.password << QString()
                                     << LocalResponse() << refused << 0;
    QTest::newRow("HTTP 500 with a message")
        << good.username << good.password << login
        << LocalResponse::raw(500, R"({"state":0,"message":"服务暂时不可用"})", "application/json")
        << QStringLiteral("服务暂时不可用") << 0;
    // A 500 with no body, and a state with an empty message, both fall back to loginFailedText.
    QTest::newRow("HTTP 500 without a body")
        << good.username << good.password << login << LocalResponse::raw(500, QByteArray(), "text/plain")
        << TuvoLoginWidget::loginFailedText() << 0;
    QTest::newRow("another state, no message")
        << good.username << good.password << login << LocalResponse::json(2, QString())
        << TuvoLoginWidget::loginFailedText() << 0;
    // The message line lays its text out on every paint.
    const QString longMessage = QStringLiteral("服务") + QString(4 * 1024 * 1024 - 8192, QLatin1Char('m'));
    QTest::newRow("a message of megabytes")
        << good.username << good.password << login << LocalResponse::json(0, longMessage)
        << longMessage.left(255) + QChar(0x2026) << 0;
    // Since the service never answers, the window's own timeout must end the busy look within the
    // 15 s allowed in loginFailures.
    QTest::newRow("time-out") << good.username << good.password << login << LocalResponse::neverAnswer()
                              << TuvoLoginWidget::loginFailedText() << 0;
    QTest::newRow("dropped connection")
        << good.username << good.password << login << LocalResponse::dropConnection()
        << TuvoLoginWidget::loginFailedText() << 0;
    // The login path is left unscripted and succeeds. The token path answers state 0 with a
    // message, and that message is shown.
    QTest::newRow("token refused") << good.username << good.password << token
                                   << LocalResponse::json(0, QStringLiteral("令牌错误"))
                                   << QStringLiteral("令牌错误") << 1;
    QTest::newRow("token connection dropped")
        << good.username << good.password << token << LocalResponse::dropConnection()
        << TuvoLoginWidget::tokenFailedText() << 1;
    // It would go into a header of every request.
    QTest::newRow("token of 1 MiB")
        << good.username << good.password << token
        << LocalResponse::json(1, QStringLiteral("ok"),
                               QJsonObject{{QStringLiteral("token"), QString(1024 * 1024, QLatin1Char('t'))}})
        << TuvoLoginWidget::tokenFailedText() << 1;
    QTest::newRow("token just over the bound")
        << good.username << good.password << token
        << LocalResponse::json(1, QStringLiteral("ok"),
                               QJsonObject{{QStringLiteral("token"), QString(4097, QLatin1Char('t'))}})
        << TuvoLoginWidget::tokenFailedText() << 1;
}

// Each failure ends the busy look with a message; the window then logs in normally.
void TestTuvoLoginWidget::loginFailures()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, scriptPath);
    QFETCH(LocalResponse, response);
    QFETCH(QString, message);
    QFETCH(int, tokenRequests);
    // Only rows that name a path script an answer. Without a count, the script holds until the
    // clearScripts call below.
    if (!scriptPath.isEmpty()) {
        _service.script(scriptPath, response);
    }
    openWindow();
    QSignalSpy success(_window.data(), &TuvoLoginWidget::signal_loginSuccess);
    typeAndLogin(account, password);
    auto* loginButton = child<QPushButton>(_window, "pushButtonLogin");
    auto* messageLine = child<QLabel>(_window, "labelLoginMsg");
    // Right after Return the button is disabled. Within 15 s it must come back enabled, together
    // with the row's message.
    QVERIFY(!loginButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(loginButton->isEnabled(), 15000);
    QTRY_COMPARE(messageLine->text(), message);
    QVERIFY(messageLine->isVisible());
    QVERIFY(child<QPushButton>(_window, "pushButtonRegister")->isEnabled());
    // Qt's network layer itself sends a request once more when the connection closes before any
    // answer; the window never does.
    const int resent = response.drop ? 1 : 0;
    const int logins = requestCount(kLoginPath);
    QVERIFY(logins >= 1 && logins <= 1 + (scriptPath == QLatin1String(kLoginPath) ? resent : 0));
    const int tokens = requestCount(kTokenPath);
    QVERIFY(tokens >= tokenRequests && tokens <= tokenRequests + (tokenRequests ? resent : 0));
    QCOMPARE(success.count(), 0);
    QVERIFY(_window->isVisible());
    // A failure at any step leaves the shared token empty, and signal_loginSuccess is never
    // emitted.
    QVERIFY(LazySingleton<userInfoMgr>::instance()->getToken().isEmpty());

    // Still usable: the right account now logs in.
    _service.clearScripts();
    const LocalServiceDemo::Account good = testAccount();
    typeAndLogin(good.username, good.password);
    QVERIFY(success.wait(10000));
    QCOMPARE(requestCount(kLoginPath), logins + 1);
}

void TestTuvoLoginWidget::busyLookCountsDots()
{
    // The login path is scripted for one request that is never answered, so the busy look keeps
    // running for the whole sampling loop.
    _service.script(QString::fromLatin1(kLoginPath), LocalResponse::neverAnswer(), 1);
    openWindow();
    typeAndLogin(QStringLiteral("someone"), QStringLiteral("secret"));
    auto* messageLine = child<QLabel>(_window, "labelLoginMsg");
    QVERIFY(messageLine->isVisible());
    QVERIFY(messageLine->text().startsWith(QStringLiteral("正在登陆,请稍等")));
    QStringList seen;
    QElapsedTimer waited;
    waited.start();
    // The label is sampled every 50 ms for at most 8 s, and each text that differs from the
    // previous sample is recorded, until four are seen.
    while (seen.size() < 4 && waited.elapsed() < 8000) {
        const QString text = messageLine->text();
        if (seen.isEmpty() || seen.last() != text) {
            seen << text;
        }
        QTest::qWait(50);
    }
    QVERIFY2(seen.size() >= 4, qPrintable(seen.join(QLatin1Char('|'))));
    // One to three dots, going round.
    for (const QString& text : seen.mid(1)) {
        const int dots = text.size() - QStringLiteral("正在登陆,请稍等").size();
        QVERIFY2(dots >= 1 && dots <= 3, qPrintable(text));
    }
}

void TestTuvoLoginWidget::registrationOutsideTheWebFaceIsIgnored()
{
    openWindow();
    QSignalSpy registered(_window.data(), &TuvoLoginWidget::signal_userRegAfter);
    // When the slot is called directly without a web view, it emits nothing and leaves the account
    // field empty.
    _window->slot_userRegAfter(QStringLiteral("new"), QStringLiteral("secret"));
    QCOMPARE(registered.count(), 0);
    QVERIFY(child<QLineEdit>(_window, "lineEditAccount")->text().isEmpty());
    // Without a lent view the register button opens nothing.
    QTest::mouseClick(child<QPushButton>(_window, "pushButtonRegister"), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(child<QTabWidget>(_window, "tabWidget")->currentIndex(), 0);
    // No request of any kind reaches the service, not just none to the login path.
    QCOMPARE(_service.requests().size(), 0);
}

void TestTuvoLoginWidget::closingDeletesTheWindow()
{
    openWindow();
    // With delete-on-close set in openWindow, clicking close deletes the window, and the QPointer
    // then reads null.
    QTest::mouseClick(child<QPushButton>(_window, "pushButtonClose"), Qt::LeftButton);
    QTRY_VERIFY(_window.isNull());
}

TUVO_TEST_MAIN_GUI(TestTuvoLoginWidget)
#include "tst_TuvoLoginWidget.moc"
