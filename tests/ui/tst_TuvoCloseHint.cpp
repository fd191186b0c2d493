// The close prompt: its two answers and the do-not-remind box, the nested wait that keeps the
// event loop running, and the ways the wait ends when the prompt goes without an answer.
#include "TestMain.h"
#include "ui/TuvoCloseHint.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

class TestTuvoCloseHint : public QObject
{
    Q_OBJECT
private:
    // T defaults to QWidget, so a call with no type argument gives a pointer that mouseClick
    // takes; Q_ASSERT only checks in debug builds, so elsewhere a wrong name returns null.
    template <typename T = QWidget> static T* child(QWidget* hint, const char* name)
    {
        T* found = hint->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found);
        return found;
    }

private slots:
    void looksAsDesigned()
    {
        // A QPointer turns null when the prompt is deleted, which the final QTRY_VERIFY waits for.
        QPointer<TuvoCloseHint> hint = new TuvoCloseHint;
        QCOMPARE(hint->objectName(), QStringLiteral("TuvoCloseHint"));
        QCOMPARE(hint->size(), hint->scaledSize(421, 320));
        // Equal minimum and maximum sizes fix the prompt at its scaled design size.
        QCOMPARE(hint->minimumSize(), hint->maximumSize());
        QVERIFY(hint->windowFlags() & Qt::Tool);
        QVERIFY(hint->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(hint->windowModality(), Qt::ApplicationModal);
        QVERIFY(hint->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(child<QLabel>(hint, "labelTitle")->text(), QStringLiteral("关闭提示"));
        QVERIFY(child<QRadioButton>(hint, "radioButtonClose")->isChecked());
        QVERIFY(!child<QRadioButton>(hint, "radioButtonHide")->isChecked());
        QVERIFY(!child<QCheckBox>(hint, "checkBox")->isChecked());
        hint->close();
        // Deletion on close is deferred, so QTRY_VERIFY spins the event loop until it happens.
        QTRY_VERIFY(!hint);
    }

    // (what the user does) -> (answer, do-not-remind)
    void answers_data()
    {
        // The action is a space-separated list of steps, run in order.
        QTest::addColumn<QString>("action");
        QTest::addColumn<TUVO_CLOSE_TYPE>("answer");
        QTest::addColumn<bool>("remember");
        QTest::newRow("confirm the default: quit") << "confirm" << TUVO_CLOSE_EXIT << false;
        QTest::newRow("hide, confirm") << "hide confirm" << TUVO_CLOSE_HIDE << false;
        QTest::newRow("hide, remember, confirm") << "hide remember confirm" << TUVO_CLOSE_HIDE << true;
        QTest::newRow("remember, confirm") << "remember confirm" << TUVO_CLOSE_EXIT << true;
        // Every ending other than confirm gives cancel and reports do-not-remind as false, even
        // when the box was ticked first.
        QTest::newRow("close button") << "close" << TUVO_CLOSE_CANCEL << false;
        QTest::newRow("remember, close button") << "remember close" << TUVO_CLOSE_CANCEL << false;
        QTest::newRow("hide, then closed by the window system")
            << "hide wmclose" << TUVO_CLOSE_CANCEL << false;
        QTest::newRow("remember, then destroyed") << "remember destroy" << TUVO_CLOSE_CANCEL << false;
    }

    void answers()
    {
        QFETCH(QString, action);
        QFETCH(TUVO_CLOSE_TYPE, answer);
        QFETCH(bool, remember);
        QPointer<TuvoCloseHint> hint = new TuvoCloseHint;
        hint->show();
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        bool timerRan = false;
        // A zero-delay timer that can only fire if waitCloseType runs the event loop while it
        // waits.
        QTimer::singleShot(0, this, [&timerRan] { timerRan = true; });
        // The steps run with the prompt as context, so the timer is dropped if the prompt is
        // already gone.
        QTimer::singleShot(100, hint, [hint, action] {
            for (const QString& step : action.split(QLatin1Char(' '))) {
                if (step == "hide") {
                    // On the indicator: the rest of the fixed-width row is no part of the button.
                    QTest::mouseClick(child(hint, "radioButtonHide"), Qt::LeftButton, {}, QPoint(8, 10));
                } else if (step == "remember") {
                    QTest::mouseClick(child(hint, "checkBox"), Qt::LeftButton, {}, QPoint(8, 10));
                } else if (step == "confirm") {
                    QTest::mouseClick(child(hint, "pushButton"), Qt::LeftButton);
                } else if (step == "close") {
                    QTest::mouseClick(child(hint, "pushButtonClose"), Qt::LeftButton);
                } else if (step == "wmclose") {
                    hint->close();
                } else if (step == "destroy") {
                    delete hint.data();
                }
            }
        });
        // The flag starts opposite to the expected value, so the check below proves waitCloseType
        // wrote it: with remember true it starts false and must come back true.
        bool doNotRemind = !remember;
        QCOMPARE(hint->waitCloseType(&doNotRemind), answer);
        QCOMPARE(doNotRemind, remember);
        // The nested wait kept the loop running: the timer came before the answer.
        QVERIFY(timerRan);
        // Each ending, including a window-system close, leaves the prompt deleted.
        QTRY_VERIFY(!hint);
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoCloseHint)
#include "tst_TuvoCloseHint.moc"
