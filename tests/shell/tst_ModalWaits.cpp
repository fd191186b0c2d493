// The one-box-at-a-time rule: boxes of web messages' roads are dropped while another waits;
// boxes that follow what the user paid for wait their turn, in order, and go only with their
// owner or the end of the event loop. A box here is a nested event loop inside a wait, as a
// message box's is.
#include "LogCapture.h"
#include "TestMain.h"
#include "shell/ModalWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
// A box that waits until answer() is called: its nested loop runs meanwhile.
class Box
{
public:
    // Runs until answered.
    void wait()
    {
        const ModalWaits::Scope waiting;
        _loop.exec();
    }
    void answer() { _loop.quit(); }

private:
    QEventLoop _loop;
};
} // namespace

class TestModalWaits : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QTRY_COMPARE(ModalWaits::waitingTurns(), 0); }

    // Nothing waits: the turn opens at once, inside a wait of its own.
    void turnOpensAtOnceWhenNothingWaits()
    {
        QObject owner;
        int waitsInside = -1;
        ModalWaits::inTurn(&owner, "folder", [&] { waitsInside = ModalWaits::count(); });
        QCOMPARE(waitsInside, 1);
        QCOMPARE(ModalWaits::count(), 0);
    }

    // Turns asked while a box waits open after its answer, one after the other in the order asked,
    // each once the one before has its answer; meanwhile no box of a web message's road opens.
    void turnsWaitForTheOpenBoxInOrder()
    {
        const LogCapture log;
        QObject owner;
        QStringList opened;
        Box other;
        Box first;
        QTimer::singleShot(0, &owner, [&] {
            ModalWaits::inTurn(&owner, "first", [&] {
                opened << QStringLiteral("first");
                QTimer::singleShot(0, &owner, [&] {
                    // A web message's box while this turn waits for its answer, and another while
                    // the second turn waits behind it: dropped.
                    QCOMPARE(ModalWaits::onWebRoad("page box", [] { return 7; }), 0);
                    first.answer();
                });
                first.wait();
            });
            ModalWaits::inTurn(&owner, "second", [&] {
                opened << QStringLiteral("second:") + QString::number(ModalWaits::count());
            });
            QCOMPARE(ModalWaits::waitingTurns(), 2);
            QCOMPARE(opened, QStringList{});
            other.answer();
        });
        other.wait();
        QCOMPARE(opened, QStringList{});
        // Between the box's answer and the first turn: a web message's box does not push in front.
        QCOMPARE(ModalWaits::onWebRoad("page box", [] { return 7; }), 0);
        QTRY_COMPARE(opened, (QStringList{QStringLiteral("first"), QStringLiteral("second:1")}));
        QCOMPARE(ModalWaits::waitingTurns(), 0);
        QCOMPARE(ModalWaits::onWebRoad("page box", [] { return 7; }), 7);
        QCOMPARE(log.count(QStringLiteral("first waits its turn")), 1);
    }

    // A turn whose owner has gone before it opened is dropped; the next one still opens.
    void turnOfAGoneOwnerIsDropped()
    {
        auto gone = std::make_unique<QObject>();
        QObject owner;
        QStringList opened;
        Box other;
        QTimer::singleShot(0, &owner, [&] {
            ModalWaits::inTurn(gone.get(), "gone", [&] { opened << QStringLiteral("gone"); });
            ModalWaits::inTurn(&owner, "kept", [&] { opened << QStringLiteral("kept"); });
            gone.reset();
            other.answer();
        });
        other.wait();
        QTRY_COMPARE(opened, QStringList{QStringLiteral("kept")});
    }

    // Last: the event loop ends while a turn waits. It never opens (one log line), and no box
    // opens from then on.
    void turnsGoWithTheEndOfTheEventLoop()
    {
        const LogCapture log;
        QObject owner;
        bool opened = false;
        {
            const ModalWaits::Scope waiting; // a box that waits as the client shuts down
            ModalWaits::inTurn(&owner, "folder", [&] { opened = true; });
            QCOMPARE(ModalWaits::waitingTurns(), 1);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec(); // its end says aboutToQuit
            QVERIFY(ModalWaits::hasEnded());
            QCOMPARE(ModalWaits::waitingTurns(), 0);
        }
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(log.count(QStringLiteral("folder and 0 more not shown: the client is shutting down")), 1);
        ModalWaits::inTurn(&owner, "late", [&] { opened = true; });
        QVERIFY(!opened);
        QCOMPARE(ModalWaits::onWebRoad("page box", [] { return 7; }), 0);
    }
};

TUVO_TEST_MAIN_CORE(TestModalWaits)
#include "tst_ModalWaits.moc"
