// Shows a message box and both toasts and photographs the screen. With TUVO_SCREENSHOT set to a
// file name the picture is kept there (screenshot.sh does this) for a person to look at.
#include "TestMain.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/promptMessageWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

// Two screenshot tests share one pattern. Each builds top-level widgets and waits until they are
// exposed. It then grabs the whole primary screen repeatedly until sampled pixels show the
// expected colours, saves the last grab and deletes every top-level widget, so the next test
// starts with an empty screen.
class tst_ShellScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxAndToasts();
    void ringtoneBoxes();

private:
    // Returns the saved file's path, or an empty string when saving fails; ringtoneBoxes treats an
    // empty result as a failure.
    QString keep(const QImage& shot, const QString& suffix);
    // Lives as long as the test object, so files written here stay until that object is destroyed
    // and the temporary folder goes with it.
    QTemporaryDir _dir;
};

// Where a screenshot goes: next to TUVO_SCREENSHOT when set, else into a temporary folder.
QString tst_ShellScreenshot::keep(const QImage& shot, const QString& suffix)
{
    QString path = _dir.filePath(QStringLiteral("shell") + suffix + QStringLiteral(".png"));
    if (qEnvironmentVariableIsSet("TUVO_SCREENSHOT")) {
        path = qEnvironmentVariable("TUVO_SCREENSHOT");
        // A suffix is spliced in before the extension: TUVO_SCREENSHOT "out.png" with "-ringtone"
        // gives "out-ringtone.png", and "out" gives the same. With an empty suffix the variable's
        // name is used as it stands.
        if (!suffix.isEmpty()) {
            if (path.endsWith(QLatin1String(".png"))) {
                path.chop(4);
            }
            path += suffix + QStringLiteral(".png");
        }
    }
    if (!shot.save(path)) {
        return QString();
    }
    qInfo("screenshot:%s", qUtf8Printable(path));
    return path;
}

void tst_ShellScreenshot::messageBoxAndToasts()
{
    auto* box = new MesgBoxWidhget(nullptr);
    box->setTitle(QStringLiteral("温馨提示"));
    box->setMessage(QStringLiteral("确定要从播放列表中删除这首歌曲吗？删除后可以在离线列表中重新找到。"));
    // The buttons are looked up by object name, and their texts are set before layoutButtons is
    // called.
    box->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->setText(QStringLiteral("确定"));
    box->findChild<QPushButton*>(QStringLiteral("pushButtonCancle"))->setText(QStringLiteral("取消"));
    box->layoutButtons(true);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    promptMessageWidget::showTextPrompt(QStringLiteral("正在下载，请稍等..."), nullptr, 30);
    // The picture toast is placed 70 px above the box's top edge, shifted right by half of what
    // the box is wider than 177 px.
    promptMessageWidget::showPicturePrompt(QStringLiteral(":/images/prompt.png"), nullptr, 30,
                                           box->pos() + QPoint((box->width() - 177) / 2, -70));
    promptMessageWidget* textToast = nullptr;
    // The two toasts are told apart by their first label: the text toast's label has no pixmap. If
    // several text toasts were open, the last one listed would be taken.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* toast = qobject_cast<promptMessageWidget*>(w);
        if (toast && toast->findChild<QLabel*>()->pixmap(Qt::ReturnByValue).isNull()) {
            textToast = toast;
        }
    }
    QVERIFY(textToast);
    // Centred it would sit on the box; below it both can be seen.
    textToast->move(textToast->x(), box->frameGeometry().bottom() + 30);
    QVERIFY(QTest::qWaitForWindowExposed(textToast));

    // The box's picture (its green top band) and the toast's dark label are on the screen.
    const auto painted = [box, textToast](const QImage& shot) {
        // Widget positions are read as coordinates on the grab of the whole screen (window 0). The
        // band is sampled mid-width, 2 px below the box's top. The toast is sampled 10 px in from
        // its left edge and halfway down.
        const QColor band = shot.pixelColor(box->x() + box->width() / 2, box->y() + 2);
        const QColor toast = shot.pixelColor(textToast->x() + 10, textToast->y() + textToast->height() / 2);
        return band.green() > 180 && band.red() < 140 && toast.red() < 100 && toast.green() < 100;
    };
    QImage shot;
    // The assignment inside the condition keeps the last grab, so the image that passed the check
    // is the one saved below.
    QTRY_VERIFY_WITH_TIMEOUT(painted(shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage()),
                             10000);
    QVERIFY(!shot.isNull());
    QTemporaryDir dir;
    // This test saves without keep(), so a set TUVO_SCREENSHOT gets exactly its own name here,
    // while ringtoneBoxes writes a "-ringtone" variant beside it.
    const QString path = qEnvironmentVariableIsSet("TUVO_SCREENSHOT")
                             ? qEnvironmentVariable("TUVO_SCREENSHOT")
                             : dir.filePath(QStringLiteral("shell.png"));
    QVERIFY(shot.save(path));
    qInfo("screenshot:%s", qUtf8Printable(path));

    // The box is deleted before topLevelWidgets() is listed, so qDeleteAll only meets the toasts
    // and deletes nothing twice.
    delete box;
    qDeleteAll(QApplication::topLevelWidgets());
}

void tst_ShellScreenshot::ringtoneBoxes()
{
    // The purchase, saved and how-to-use pages side by side.
    auto* buy = new MesgBoxWidhget(nullptr);
    buy->setTitle(QStringLiteral("购买铃声"));
    buy->setBuyBellPage(QStringLiteral("2"), QStringLiteral("途币"), QStringLiteral("100途币"),
                        QStringLiteral("购买后可在铃声管理中下载"));
    buy->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->setText(QStringLiteral("购买"));
    buy->findChild<QPushButton*>(QStringLiteral("pushButtonCancle"))->setText(QStringLiteral("取消"));
    buy->layoutButtons(true);
    // The x positions 40, 440 and 900 keep the three boxes from covering one another in the
    // screenshot.
    buy->move(40, 60);
    auto* saved = new MesgBoxWidhget(nullptr);
    saved->setBellSavedPage();
    saved->move(440, 60);
    auto* instructions = new MesgBoxWidhget(nullptr);
    instructions->setBellInstructionsPage();
    instructions->move(900, 60);
    for (MesgBoxWidhget* box : {buy, saved, instructions}) {
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
    }
    // The how-to-use picture is shown inside its box.
    const auto painted = [instructions](const QImage& shot) {
        const QColor picture = shot.pixelColor(instructions->x() + 60, instructions->y() + 90);
        return picture.red() > 200 && picture.green() > 200;
    };
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(painted(shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage()),
                             10000);
    QVERIFY(!keep(shot, QStringLiteral("-ringtone")).isEmpty());
    qDeleteAll(QApplication::topLevelWidgets());
}

TUVO_TEST_MAIN_GUI(tst_ShellScreenshot)
#include "tst_ShellScreenshot.moc"
