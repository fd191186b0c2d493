// The search pop-up against the local service: what a reply shows, what a press chooses, replies
// that arrive out of order, failures, and typing that goes on in the box while it shows.
#include "LocalService.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "net/NetWorkReplyHolder.h"
#include "shell/ShownText.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/windgetLabel.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace {
// Wider than a row, so it must be elided; it mixes Latin and CJK characters.
const QString kLong =
    QStringLiteral("A very long demo title that runs on and on past the end of any row 很长很长的演示歌名");

QStringList rowsOf(QListWidget* list)
{
    // Header rows have no item widget, so their item text is used with a header: prefix; hit rows
    // are windgetLabel widgets, read through their text.
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        auto* hit = qobject_cast<windgetLabel*>(list->itemWidget(list->item(i)));
        rows << (hit != nullptr ? hit->text() : QStringLiteral("header:") + list->item(i)->text());
    }
    return rows;
}
} // namespace

class TestTuvoSearchWidget : public QObject
{
    Q_OBJECT
private:
    // Its route reads _answers on every request, so a slot can change the answers after the
    // service has started.
    LocalService _service;
    // Answers by keyword; anything else: state 0.
    QHash<QString, LocalResponse> _answers;

    static LocalResponse hits(const QByteArray& resultJson, int delayMs = 0)
    {
        // Wraps resultJson in a state 1 envelope, the shape of a successful reply.
        LocalResponse response = LocalResponse::raw(
            200, "{\"state\":1,\"message\":\"ok\",\"result\":" + resultJson + "}", "application/json");
        // Holds the reply back, so a slot can make an answer arrive after a later one.
        response.delayMs = delayMs;
        return response;
    }

    // A pop-up that has shown its answer to keyword.
    TuvoSearchWidget* searched(const QString& keyword)
    {
        auto* popup = new TuvoSearchWidget;
        popup->setSearchText(keyword);
        // The pop-up shows only once a reply has been laid out. On timeout it is deleted and null
        // is returned, which the caller's QVERIFY(popup) turns into a failure.
        if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 10000)) {
            delete popup;
            return nullptr;
        }
        return popup;
    }

private slots:
    void initTestCase()
    {
        _service.route("POST", QStringLiteral("/pc/search/all"), [this](const LocalRequest& r) {
            // A keyword without an entry gets a state 0 reply, which the pop-up treats as a
            // failure and closes on (see latestFailureCloses).
            return _answers.value(r.field(QStringLiteral("keyword")),
                                  LocalResponse::json(0, QStringLiteral("无结果")));
        });
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    }

    // (reply result, rows shown in order)
    void replyShows_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QStringList>("rows");
        // Header rows begin with two blanks and hit rows with six.
        QTest::newRow("only videos") << QByteArray(
                                            "{\"tv\":[{\"id\":7,\"name\":\"演示视频\",\"info\":\"x\"}]}")
                                     << QStringList{"header:  视频", "      演示视频"};
        // Only the outer blanks of a name are trimmed, and the two inside stay.
        QTest::newRow("names trimmed after six blanks")
            << QByteArray("{\"sound\":[{\"id\":1,\"name\":\"  Blue  Sky  \"}]}")
            << QStringList{"header:  途沃", "      Blue  Sky"};
        // The reply lists bell, tv, channel, sound, but the rows come in the pop-up's own order:
        // sound, channel, bell. The empty tv list gets no header.
        QTest::newRow("categories in their order, empty ones left out")
            << QByteArray("{\"bell\":[{\"id\":601,\"name\":\"铃\"}],\"tv\":[],\"channel\":[{\"id\":21,"
                          "\"name\":\"频\"}],"
                          "\"sound\":[{\"id\":1,\"name\":\"a\"},{\"id\":2,\"name\":\"b\"}]}")
            << QStringList{"header:  途沃", "      a",       "      b", "header:  频道",
                           "      频",      "header:  铃声", "      铃"};
        QTest::newRow("markup and & as plain text")
            << QByteArray("{\"sound\":[{\"id\":5,\"name\":\"Tom & Jerry <b>x</b>\"}]}")
            << QStringList{"header:  途沃", "      Tom & Jerry <b>x</b>"};
        QTest::newRow("no list") << QByteArray("{}") << QStringList();
        // A category that is not an array is skipped, just like a missing one.
        QTest::newRow("not an array") << QByteArray("{\"sound\":{\"id\":1}}") << QStringList();
    }

    void replyShows()
    {
        QFETCH(QByteArray, result);
        QFETCH(QStringList, rows);
        _answers.insert(QStringLiteral("k"), hits(result));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        QListWidget* list = popup->resultList();
        QCOMPARE(rowsOf(list), rows);
        // One scaled row height per row, e.g. 2 rows with scaledFloor(25) == 25 give 50; no rows
        // give 0.
        QCOMPARE(list->minimumHeight(), rows.isEmpty() ? 0 : rows.size() * popup->scaledFloor(25));
        // The explanation quotes the keyword between two leading blanks and the fixed words around
        // it.
        QCOMPARE(popup->explainText(), QStringLiteral("  搜索\"k\"相关"));
        for (int i = 0; i < list->count(); ++i) {
            auto* hit = qobject_cast<windgetLabel*>(list->itemWidget(list->item(i)));
            if (hit == nullptr) {
                // Headers cannot be selected or pressed, and they carry a light grey background.
                QCOMPARE(list->item(i)->flags(), Qt::NoItemFlags);
                QCOMPARE(list->item(i)->background().color(), QColor(246, 246, 246));
            } else {
                // Hit labels are plain text, which is why markup and & show as typed.
                QCOMPARE(hit->findChild<QLabel*>()->textFormat(), Qt::PlainText);
            }
            QCOMPARE(list->item(i)->sizeHint().height(), popup->scaledFloor(25));
        }
    }

    // Three hits in two categories: five rows of 25 pixels.
    void listGrowsWithItsRows()
    {
        _answers.insert(QStringLiteral("k"),
                        hits("{\"sound\":[{\"id\":1,\"name\":\"a\"},{\"id\":2,\"name\":\"b\"}],"
                             "\"bell\":[{\"id\":3,\"name\":\"c\"}]}"));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        QCOMPARE(popup->resultList()->count(), 5);
        // The fixed 125 holds where scaledFloor(25) is 25: 2 headers + 3 hits = 5 rows, 5 × 25 =
        // 125, with minimum and maximum equal.
        QCOMPARE(popup->resultList()->minimumHeight(), 125);
        QCOMPARE(popup->resultList()->maximumHeight(), 125);
    }

    // 40,000 hits (a reply under the size bound): each category shows its first twenty, the pop-up
    // stays as tall as those rows. One widget a hit made the paint recursion overflow the stack.
    void hugeReplyShowsTheFirstHitsOfEachCategory()
    {
        QByteArray sounds;
        // Builds 40000 entries, s1 to s40000, in one sound list.
        for (int i = 1; i <= 40000; ++i) {
            sounds += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"name\":\"s" +
                      QByteArray::number(i) + "\"}";
        }
        _answers.insert(QStringLiteral("k"),
                        hits("{\"sound\":[" + sounds + "],\"tv\":[{\"id\":7,\"name\":\"v\"}]}"));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        QStringList rows{QStringLiteral("header:  途沃")};
        for (int i = 1; i <= 20; ++i) {
            rows << QStringLiteral("      s%1").arg(i);
        }
        rows << QStringLiteral("header:  视频") << QStringLiteral("      v");
        QCOMPARE(rowsOf(popup->resultList()), rows);
        QCOMPARE(popup->resultList()->maximumHeight(), rows.size() * popup->scaledFloor(25));
        // Only the shown hits get a widget: 20 sounds plus the one tv hit.
        QCOMPARE(popup->findChildren<windgetLabel*>().size(), 21);
        QVERIFY(popup->height() < 2 * rows.size() * popup->scaledFloor(25));
        // Painting the whole tree must finish without overflowing the stack.
        popup->grab(); // paints
    }

    // An empty reply after a full one: the list and the pop-up shrink to the explanation, leaving no
    // empty see-through block over the page.
    void emptyReplyAfterAFullOneShrinks()
    {
        _answers.insert(QStringLiteral("k"), hits("{\"sound\":[{\"id\":1,\"name\":\"a\"},{\"id\":2,"
                                                  "\"name\":\"b\"}],\"bell\":[{\"id\":3,\"name\":\"c\"}]}"));
        _answers.insert(QStringLiteral("none"), hits("{\"sound\":[]}"));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        // Taken while the list is at its 125 pixels, so that the shrink can be measured against
        // it.
        const int fullHeight = popup->height();
        QCOMPARE(popup->resultList()->maximumHeight(), 125);
        popup->setSearchText(QStringLiteral("none"));
        QTRY_COMPARE(popup->resultList()->count(), 0);
        QCOMPARE(popup->resultList()->minimumHeight(), 0);
        QCOMPARE(popup->resultList()->maximumHeight(), 0);
        QCOMPARE(popup->resultList()->height(), 0);
        // The pop-up loses exactly the list's former 125 pixels.
        QCOMPARE(fullHeight - popup->height(), 125);
    }

    // A press with any button chooses a hit; its id and category go out.
    void pressChooses_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }

    void pressChooses()
    {
        QFETCH(int, button);
        _answers.insert(QStringLiteral("k"), hits("{\"sound\":[{\"id\":1,\"name\":\"a\"}],"
                                                  "\"tv\":[{\"id\":77,\"name\":\"mv\"}]}"));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        QSignalSpy chosen(popup.get(), &TuvoSearchWidget::signal_searchItem);
        QListWidget* list = popup->resultList();
        // Rows are header, a, header, mv, so item 3 is the tv hit with id 77.
        QTest::mousePress(list->itemWidget(list->item(3)), Qt::MouseButton(button));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 77);
        QCOMPARE(chosen.at(0).at(1).value<SEARCH_MUSIC_TYPE>(), SEARCH_MUSIC_TV);
    }

    // A long name is cut to the row's width; one of megabytes (as long as an answer may be) is
    // first cut to the bound of shown text, so that no resize lays it out whole.
    void longNameIsElided_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("longer than the row") << kLong;
        // The reply bound less 1024 bytes for the envelope; repeating the 10-character "long name
        // " answerRoom / 10 times keeps the name inside it.
        const int answerRoom = int(NetWorkReplyHolder::kMaxReplyBytes) - 1024;
        QTest::newRow("near the answer's bound") << QStringLiteral("long name ").repeated(answerRoom / 10);
    }

    void longNameIsElided()
    {
        QFETCH(QString, name);
        _answers.insert(QStringLiteral("k"),
                        hits("{\"sound\":[{\"id\":7,\"name\":\"" + name.toUtf8() + "\"}]}"));
        std::unique_ptr<TuvoSearchWidget> popup(searched(QStringLiteral("k")));
        QVERIFY(popup);
        auto* hit =
            qobject_cast<windgetLabel*>(popup->resultList()->itemWidget(popup->resultList()->item(1)));
        QVERIFY(hit != nullptr);
        // Elision depends on the label's width, which is only set once the row has been laid out.
        QTRY_VERIFY(hit->width() > 0);
        // The expected text is the six-blank indent plus the name, cut by the same bound the
        // pop-up uses.
        const QString kept = ShownText::bounded(QStringLiteral("      ") + name);
        QCOMPARE(hit->text(), kept);
        QVERIFY(hit->text().size() <= ShownText::kMaxChars);
        auto* label = hit->findChild<QLabel*>();
        // What is shown is Qt's right elision of the kept text at the label's width, so it ends in
        // the ellipsis U+2026.
        QCOMPARE(hit->shownText(), label->fontMetrics().elidedText(kept, Qt::ElideRight, label->width()));
        QVERIFY(hit->shownText().endsWith(QChar(0x2026)));
    }

    // (the older keyword's answer, which comes last) only the latest request counts.
    void outOfOrderReplies_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older answer comes last") << false;
        QTest::newRow("older failure comes last") << true;
    }

    void outOfOrderReplies()
    {
        QFETCH(bool, olderFails);
        LocalResponse older = olderFails ? LocalResponse::json(0, QStringLiteral("失败"))
                                         : hits("{\"sound\":[{\"id\":1,\"name\":\"first letter\"}]}");
        // The answer to a is held back 800 ms, while ab is answered at once.
        older.delayMs = 800;
        _answers.insert(QStringLiteral("a"), older);
        _answers.insert(QStringLiteral("ab"), hits("{\"sound\":[{\"id\":2,\"name\":\"both letters\"}]}"));
        QPointer<TuvoSearchWidget> popup = new TuvoSearchWidget;
        // Cleared here, so waitForRequests(2) counts just the two requests below.
        _service.clearRequests();
        popup->setSearchText(QStringLiteral("a"));
        // Both requests go out before either reply comes.
        popup->setSearchText(QStringLiteral("ab"));
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(rowsOf(popup->resultList()), (QStringList{"header:  途沃", "      both letters"}));
        QVERIFY(_service.waitForRequests(2));
        QTest::qWait(1200); // the older answer arrives and must change nothing
        // Even a late failure of the older request leaves the pop-up alive.
        QVERIFY(popup);
        QCOMPARE(rowsOf(popup->resultList()), (QStringList{"header:  途沃", "      both letters"}));
        QCOMPARE(popup->explainText(), QStringLiteral("  搜索\"ab\"相关"));
        delete popup.data();
    }

    // The latest request's failure closes the pop-up, which deletes itself.
    void latestFailureCloses()
    {
        _answers.insert(QStringLiteral("ok"), hits("{\"sound\":[{\"id\":2,\"name\":\"b\"}]}"));
        QPointer<TuvoSearchWidget> popup = new TuvoSearchWidget;
        popup->setSearchText(QStringLiteral("ok"));
        QTRY_VERIFY(popup->isVisible());
        // This keyword has no entry, so its reply has state 0.
        popup->setSearchText(QStringLiteral("nothing here"));
        QTRY_VERIFY(popup.isNull());
    }

    // The keyword is the user's text: shown as it is typed, never as markup.
    void keywordIsPlainText()
    {
        QPointer<TuvoSearchWidget> popup = new TuvoSearchWidget;
        popup->setSearchText(QStringLiteral("<b>x</b> & y"));
        QCOMPARE(popup->explainText(), QStringLiteral("  搜索\"<b>x</b> & y\"相关"));
        QCOMPARE(popup->findChild<QLabel*>(QStringLiteral("labelExplain"))->textFormat(), Qt::PlainText);
        // The keyword has no entry, so the state 0 reply closes the pop-up.
        QTRY_VERIFY(popup.isNull()); // no answer for it: closed
    }

    // The pop-up shows without taking the activation: typing goes on in the box.
    void typingGoesOnInTheBox()
    {
        _answers.insert(QStringLiteral("a"), hits("{\"sound\":[{\"id\":1,\"name\":\"a\"}]}"));
        QWidget window;
        auto* box = new QLineEdit(&window);
        window.resize(300, 60);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        // The box must hold focus before the pop-up appears, so that any loss of focus afterwards
        // is the pop-up's doing.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        std::unique_ptr<TuvoSearchWidget> popup(new TuvoSearchWidget(&window));
        // Placed just below the box, as a pop-up under a search field would be.
        popup->move(window.mapToGlobal(QPoint(0, 60)));
        popup->setSearchText(QStringLiteral("a"));
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
        // Gives the window system time to move the activation, in case showing the pop-up took it.
        QTest::qWait(200);
        QVERIFY(window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), box);
        // The keys go to whatever has focus, so bc landing in the box shows it still has focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bc"));
        QCOMPARE(box->text(), QStringLiteral("bc"));
        // A press on a hit keeps the box's focus too.
        QSignalSpy chosen(popup.get(), &TuvoSearchWidget::signal_searchItem);
        QWidget* hit = popup->resultList()->itemWidget(popup->resultList()->item(1));
        QTest::mouseClick(hit, Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        // After the press, the outer window is still the active one.
        QVERIFY(window.isActiveWindow());
    }
};

TUVO_TEST_MAIN_GUI(TestTuvoSearchWidget)
#include "tst_TuvoSearchWidget.moc"
