// The play-list pop-up with its current, liked and offline pages: real widgets, the real media
// manager on a silent libVLC, and the liked and offline lists of the local service over loopback.
#include "DemoPictures.h"
#include "DemoPlayLists.h"
#include "DemoSounds.h"
#include "FileReplacements.h"
#include "KeenSize.h"
#include "LocalService.h"
#include "MediaTestSupport.h"
#include "RealPointer.h"
#include "StallWatch.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "core/Settings.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkReplyHolder.h"
#include "shell/ClickedLabel.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ShownText.h"
#include "ui/CurrListWidgetItem.h"
#include "ui/CurrPlayListWidget.h"
#include "ui/LikeListWidgetItem.h"
#include "ui/LikePlayListWidget.h"
#include "ui/MusicListWidget.h"
#include "ui/OffLineListWidgetItem.h"
#include "ui/OffLinePlayLIstWidget.h"
#include "ui/PlayListPageKit.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/windgetLabel.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using namespace mediatest;

namespace {
// Leading, trailing and doubled spaces; servicePagesShow expects the row label to hold them
// unchanged, so names are not trimmed or collapsed.
const QString kBlanks = QStringLiteral("  Blue  Sky  ");
// An ampersand, tag-like text and CJK characters; the label's text is compared with this exact
// string, so the row keeps it as sent.
const QString kMarkup = QStringLiteral("Tom & Jerry <b>演示</b>");
// Wider than any row, so the name label must elide it; currentPageShowsThePlayList checks that the
// shown text ends with an ellipsis.
const QString kLong =
    QStringLiteral("A very long demo title that runs on and on past the end of any row 很长很长的演示歌名");

// Every case and every pop-up acts on this one lazily made manager, so its play list and play
// status carry from one case to the next; fresh() resets them for that reason.
TuvoMediaManager* media()
{
    return LazySingleton<TuvoMediaManager>::instance();
}

// The manager's current play list, the model the current tab's rows are built from in its order.
TuvoCurrPlayListManager* playList()
{
    return media()->getPlayListManager();
}

// Null when row i has no widget yet, which is normal for rows far from the view on long lists, and
// also when the widget is not a Row.
template <typename Row> Row* rowAt(QListWidget* list, int i)
{
    return qobject_cast<Row*>(list->itemWidget(list->item(i)));
}

// The row's button whose sheet names picture.
QPushButton* buttonOf(QWidget* row, const QString& picture)
{
    // Rows' buttons have no object names here, so they are told apart by the picture in their
    // style sheet.
    const QList<QPushButton*> buttons = row->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The slash, ".png)" and "background" around the name keep, for example, "like1" from
        // matching a sheet that names "like13"; the first match wins and null comes back when none
        // matches.
        if (button->styleSheet().contains(QStringLiteral("/") + picture +
                                          QStringLiteral(".png);background"))) {
            return button;
        }
    }
    return nullptr;
}

QStringList namesOf(QListWidget* list)
{
    // Reads the first windgetLabel under each row's widget, so every row must already have its
    // widget; only lists short enough to be made whole are passed here.
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names << list->itemWidget(list->item(i))->findChild<windgetLabel*>()->text();
    }
    return names;
}

// A liked ("sounds") or offline ("data") list reply of count sounds, ids from 1, made before it is
// needed.
LocalResponse bigListReply(bool liked, int count)
{
    // Builds the JSON by hand so that tens of thousands of entries cost no JSON object work; ids
    // are strings from "1" and names are the prefix plus the number.
    QByteArray sounds;
    for (int i = 1; i <= count; ++i) {
        // The comma goes before every entry but the first; the length is i modulo 3600, so it
        // stays under an hour, e.g. sound 7 has length 7 and sound 3601 has length 1.
        sounds += (i > 1 ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(i) +
                  "\",\"name\":\"歌曲 " + QByteArray::number(i) +
                  "\",\"length\":" + QByteArray::number(i % 3600) + "}";
    }
    // The list sits under "sounds" for the liked page and under "data" for the offline page,
    // inside result, with state 1.
    return LocalResponse::raw(200,
                              "{\"state\":1,\"message\":\"ok\",\"result\":{\"" +
                                  QByteArray(liked ? "sounds" : "data") + "\":[" + sounds + "]}}",
                              "application/json");
}

// The rows of a list that have their widget now.
int madeRows(QListWidget* list)
{
    // Counts only rows whose widget exists, which is how the long-list cases bound the widgets
    // kept alive.
    int count = 0;
    for (int i = 0; i < list->count(); ++i) {
        count += list->itemWidget(list->item(i)) ? 1 : 0;
    }
    return count;
}

QList<DemoPlayLists::Entry> entries(const QString& text)
{
    // "id:name:length,..." with the demo's tricky names by key
    QList<DemoPlayLists::Entry> list;
    // SkipEmptyParts turns an empty text into an empty list, as the "empty list" data row needs.
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        // Each item is id, name and length split on colons; e.g. "7:long:59" gives id "7", name
        // kLong, length 59.
        const QStringList parts = item.split(QLatin1Char(':'));
        QString name = parts.value(1);
        if (name == QLatin1String("blanks")) {
            name = kBlanks;
        } else if (name == QLatin1String("markup")) {
            name = kMarkup;
        } else if (name == QLatin1String("long")) {
            name = kLong;
        }
        // A length of "none" gives 0 from toInt and a false fourth field; any other text, "-5"
        // included, gives true with its number.
        list.append({parts.value(0), name, parts.value(2).toInt(), parts.value(2) != QLatin1String("none")});
    }
    return list;
}
// Answers each message box by a real click on its button once the window system has made the box
// the active window, as a user would click it.
class BoxClicker : public QObject
{
public:
    // Installed on the application, so it sees the Show of every box made later while it lives;
    // the destructor takes it off again.
    explicit BoxClicker(bool confirm) : _confirm(confirm) { qApp->installEventFilter(this); }
    ~BoxClicker() override { qApp->removeEventFilter(this); }
    // How many boxes this clicker has clicked; outsideClickClosesThePopupAfterARemovalBox waits
    // for it to reach 1.
    int answered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the box type is handled; every other object and event passes untouched.
        auto* box = qobject_cast<MesgBoxWidhget*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            // The QPointer lets the poll notice a box destroyed before it became active and stop
            // without touching it.
            QPointer<MesgBoxWidhget> shown(box);
            // The timer is the clicker's child, so polls still running end with the clicker.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, shown, poll] {
                if (!shown) {
                    poll->deleteLater();
                } else if (QApplication::activeWindow() == shown) {
                    poll->deleteLater();
                    ++answered;
                    // Clicks "pushButtonOk" when made to confirm, else "pushButtonCancle", by a
                    // real pointer event.
                    RealPointer::click(shown->findChild<QPushButton*>(
                        _confirm ? QStringLiteral("pushButtonOk") : QStringLiteral("pushButtonCancle")));
                }
            });
            poll->start(20);
        }
        // Returning false lets the Show reach the box as usual.
        return false;
    }

private:
    const bool _confirm;
};
} // namespace

// One local service, demo play lists served through it and the pop-up under test are shared by all
// cases, which run in declaration order.
class TestMusicListWidget : public QObject
{
    Q_OBJECT
private:
    // Loopback HTTP service: replies can be scripted per path for a number of requests, and
    // requests are recorded for checking.
    LocalService _service;
    // Made in initTestCase with the service passed to it; cases set the liked and offline lists it
    // serves before opening a tab.
    DemoPlayLists* _lists = nullptr;
    // Reset before each new pop-up, so at most one exists; popupClosedUnderAnOpenBox resets it
    // from inside a box's loop.
    std::unique_ptr<MusicListWidget> _popup;

    // A play list 1..4 (2 liked) with nothing playing, and a fresh pop-up on its current tab.
    void fresh(const QStringList& ids = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4")})
    {
        // The previous pop-up is destroyed before the play list is cleared and refilled, so the
        // new one is the only pop-up built on it.
        _popup.reset();
        // A stop would count as a loaded track from then on.
        if (media()->getPlayStatus() != MUESIC_PLAY_NONE) {
            media()->mediaStop();
        }
        // Sound 2 is the only liked one and sound 4 is named kLong; each length is 20 plus the id,
        // e.g. sound 4 gets formatDuration(24), which currentPageShowsThePlayList finds as
        // "00:24".
        playList()->clear();
        for (const QString& id : ids) {
            media()->addItemToPlayList(
                PlayListItem{id, id == QLatin1String("4") ? kLong : QStringLiteral("sound %1").arg(id),
                             id == QLatin1String("2") ? 1 : 0, formatDuration(20 + id.toInt())},
                0);
        }
        // Puts the next box answer back to -1, so an answer scripted by an earlier case does not
        // carry over.
        MesgBoxWidhget::setNextAnswer(-1);
        _popup.reset(new MusicListWidget);
        _popup->show();
        // Row widgets and their elided names depend on real sizes, so the window must be exposed
        // before any check.
        QVERIFY(QTest::qWaitForWindowExposed(_popup.get()));
        // Requests made while the pop-up opened are dropped, so waitForRequests and requestsTo see
        // only the case's own requests.
        _service.clearRequests();
    }

    bool play(int id)
    {
        // The spy is on the player itself, so true means libVLC reported playing within 20
        // seconds, not only that a play was asked.
        QSignalSpy playing(media()->player(), &VlcMediaManager::signal_mediaPlaying);
        media()->slot_soundPlayDo(id, false);
        return playing.wait(20000);
    }

    QListWidget* currentList() const { return _popup->currentPage()->list(); }

    // Both service pages share ServicePlayListPage, so cases running on either page work on the
    // base type.
    ServicePlayListPage* servicePage(bool liked) const
    {
        return liked ? static_cast<ServicePlayListPage*>(_popup->likePage())
                     : static_cast<ServicePlayListPage*>(_popup->offlinePage());
    }

    // The liked or the offline tab chosen on a reply of sounds 1 to count.
    ServicePlayListPage* openLongList(bool liked, int count)
    {
        ServicePlayListPage* page = servicePage(liked);
        // The page's list path answers once with count sounds; later requests get the demo lists
        // again.
        _service.script(liked ? QStringLiteral("/player/likes") : QStringLiteral("/player/offline"),
                        bigListReply(liked, count), 1);
        // Null when choosing the tab made no new request or its reply did not end within the wait.
        return chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page) ? page : nullptr;
    }

    // The rows of a case that runs on both pages.
    static void bothPages()
    {
        // The "liked" column is true for the liked page and false for the offline page.
        QTest::addColumn<bool>("liked");
        QTest::newRow("liked") << true;
        QTest::newRow("offline") << false;
    }

    // Chooses the tab and waits for its list reply.
    bool chooseTab(QPushButton* tab, ServicePlayListPage* page)
    {
        // A click that requests adds exactly one reply holder under the page, so the count before
        // tells which holder is new.
        const int before = page->findChildren<EntityNetworkReplyHolder*>().size();
        QTest::mouseClick(tab, Qt::LeftButton);
        const QList<EntityNetworkReplyHolder*> holders = page->findChildren<EntityNetworkReplyHolder*>();
        // No new holder, or more than one, means the click did not make exactly one list request,
        // and false comes back.
        if (holders.size() != before + 1) {
            return false;
        }
        // Only that it ends: the sanitizer build takes a few seconds over its rows.
        QSignalSpy finished(holders.last(), &QObject::destroyed);
        // The holder is destroyed once its reply is handled, so its destruction marks the end of
        // the page's work on it.
        return finished.wait(60000);
    }

private slots:
    void initTestCase()
    {
        // The silent player must be in place before the manager is initialised at the end of this
        // method.
        useSilentPlayer();
        QVERIFY(_service.start());
        // The service must be running before its base URL is set as the API base that every
        // request uses.
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        DemoPictures::install(&_service);
        auto* sounds = new DemoSounds(&_service);
        const QString sound = sounds->addGeneratedMp3(QStringLiteral("list.mp3"), 30);
        QVERIFY(!sound.isEmpty());
        // Sounds 1 to 4 share one generated file; only sound 2 is liked, matching the like flags
        // fresh() puts in the play list.
        for (int id = 1; id <= 4; ++id) {
            sounds->addSound({id, QStringLiteral("sound %1").arg(id), 30, sound, id == 2 ? 1 : 0,
                              _service.baseUrl() + DemoPictures::coverPath(1)});
        }
        _lists = new DemoPlayLists(&_service);
        // Removing the catch file and blanking playerInfo before init() makes the manager start
        // with no saved play list or player state.
        QFile::remove(catchFilePath());
        writeSetting(QStringLiteral("playerInfo"), QString());
        media()->init();
    }

    void cleanupTestCase()
    {
        // The pop-up goes before the player is stopped, so no row is left listening to the stop.
        _popup.reset();
        media()->mediaStop();
    }

    // The pop-up opens on the current tab, built from the play list in its order.
    void currentPageShowsThePlayList()
    {
        fresh();
        // A new pop-up opens with the current tab checked and only its page visible.
        QVERIFY(_popup->currentTab()->isChecked());
        QVERIFY(_popup->currentPage()->isVisible());
        QVERIFY(!_popup->likePage()->isVisible());
        QCOMPARE(namesOf(currentList()), (QStringList{QStringLiteral("sound 1"), QStringLiteral("sound 2"),
                                                      QStringLiteral("sound 3"), kLong}));
        auto* liked = rowAt<CurrListWidgetItem>(currentList(), 1);
        // Row 1 holds sound 2, the liked one: it shows the "like1" heart and hides "like3"; row 0
        // shows the opposite pair.
        QVERIFY(buttonOf(liked, QStringLiteral("like1"))->isVisible());
        QVERIFY(!buttonOf(liked, QStringLiteral("like3"))->isVisible());
        auto* other = rowAt<CurrListWidgetItem>(currentList(), 0);
        QVERIFY(!buttonOf(other, QStringLiteral("like1"))->isVisible());
        QVERIFY(buttonOf(other, QStringLiteral("like3"))->isVisible());
        auto* longRow = rowAt<CurrListWidgetItem>(currentList(), 3);
        auto* name = longRow->findChild<windgetLabel*>();
        // The label keeps the whole name as its text and shows it elided on the right to its own
        // width.
        QCOMPARE(name->shownText(), name->fontMetrics().elidedText(kLong, Qt::ElideRight, name->width()));
        QVERIFY(name->shownText().endsWith(QChar(0x2026)));
        const QList<QLabel*> labels = longRow->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QLatin1String("00:24"); }));
        // Changes made elsewhere show the next time the tab is chosen.
        media()->addItemToPlayList(PlayListItem{QStringLiteral("9"), QStringLiteral("later"), 0, QString()},
                                   0);
        QCOMPARE(currentList()->count(), 4);
        QTest::mouseClick(_popup->currentTab(), Qt::LeftButton);
        QCOMPARE(currentList()->count(), 5);
    }

    // A long play list lists every entry, but only the rows near the view have their widgets; the
    // others are made when scrolled to, with the playing mark of the latest play request.
    void longListMakesTheRowsInView()
    {
        // Sounds 1 to 2000, every odd one liked, each lasting as many seconds as its id.
        const int entries = 2000;
        _popup.reset();
        playList()->clear();
        QVector<PlayListItem> items;
        for (int i = 1; i <= entries; ++i) {
            items.append(PlayListItem{QString::number(i), QStringLiteral("sound %1").arg(i), i % 2,
                                      formatDuration(i)});
        }
        // appendItems reports how many it added; all 2000 are new after the clear.
        QCOMPARE(playList()->appendItems(items), entries);
        _popup.reset(new MusicListWidget);
        _popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(_popup.get()));
        QListWidget* list = currentList();
        QCOMPARE(list->count(), entries);
        const auto made = [list] {
            int count = 0;
            for (int i = 0; i < list->count(); ++i) {
                count += list->itemWidget(list->item(i)) ? 1 : 0;
            }
            return count;
        };
        // Rows that fit in the viewport; e.g. a 300-pixel viewport with 50-pixel rows gives 6, so
        // 6 to 28 widgets may be made at first.
        const int inView = list->viewport()->height() / PlayListPageKit::rowHeight(_popup->currentPage());
        QVERIFY2(made() >= inView && made() <= 4 * inView + 4, qPrintable(QString::number(made())));
        QCOMPARE(rowAt<CurrListWidgetItem>(list, 0)->name, QStringLiteral("sound 1"));
        // The last row is far below the view, so its widget has not been made yet.
        QVERIFY(!rowAt<CurrListWidgetItem>(list, entries - 1));

        // Emitting the request alone, without playing, checks that rows made later take the mark
        // of the latest request.
        emit media()->signal_soundPlayDo(entries, false);
        list->scrollToBottom();
        // Scrolling to the bottom makes the last row's widget, possibly after queued layout work,
        // so it is polled.
        QTRY_VERIFY(rowAt<CurrListWidgetItem>(list, entries - 1));
        auto* last = rowAt<CurrListWidgetItem>(list, entries - 1);
        QCOMPARE(last->name, QStringLiteral("sound %1").arg(entries));
        // 2000 is even, so i % 2 left it unliked; its length is formatDuration(2000).
        QCOMPARE(last->like, 0);
        QCOMPARE(last->len, formatDuration(entries));
        QCOMPARE(last->playingId(), QString::number(entries));
        // Rows left behind by the scroll are let go, so the widgets stay within twice the first
        // bound.
        QVERIFY(made() <= 8 * inView + 8);

        // Deleting a row in view brings the next one into it.
        const int lastRow = list->count() - 1;
        // Polls until the view's top row is past row 0, so the deleted row is one made by
        // scrolling.
        QTRY_VERIFY(list->indexAt(QPoint(1, 1)).row() > 0);
        const int firstShown = list->indexAt(QPoint(1, 1)).row();
        QTest::mouseClick(buttonOf(rowAt<CurrListWidgetItem>(list, firstShown), QStringLiteral("del1")),
                          Qt::LeftButton);
        // The list drops one row and the play list one entry, from 2000 to 1999.
        QTRY_COMPARE(list->count(), lastRow);
        QCOMPARE(playList()->count(), entries - 1);
        QTRY_VERIFY(list->indexAt(QPoint(1, 1)).isValid());
        // From the top row shown down to the end, every row must have its widget, so the deleted
        // row's place was filled.
        for (int i = list->indexAt(QPoint(1, 1)).row(); i < list->count(); ++i) {
            QVERIFY2(rowAt<CurrListWidgetItem>(list, i), qPrintable(QString::number(i)));
        }
    }

    void emptyPlayListLinksToTheHomePage()
    {
        // With an empty play list the list is hidden and only the link label is shown.
        fresh({});
        QVERIFY(!currentList()->isVisible());
        QSignalSpy skip(_popup.get(), &MusicListWidget::signal_skipWebPage);
        auto* link = _popup->currentPage()->findChild<ClickedLabel*>();
        QCOMPARE(link->text(), QStringLiteral("跳转推荐首页"));
        QVERIFY(link->isVisible());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(skip.size(), 1);
        // One click emits one skip request, and its argument names the index page.
        QCOMPARE(skip.at(0).at(0).value<WEB_PAGE_TYPE>(), WEB_PAGE_INDEX);
    }

    // (what is done on the current page, what follows)
    void currentPageActions_data()
    {
        // action is a verb and an id, such as "delete 1", "dclick 3" or "heart 1 refused", or
        // "clear" alone.
        QTest::addColumn<QString>("action");
        // playing is the id to play first, optionally followed by "paused" or "stopped"; empty
        // means nothing is played.
        QTest::addColumn<QString>("playing");
        // expect is "plays id", "like id type" with an optional "refused", or "list ids plays id"
        // with "none" for no play.
        QTest::addColumn<QString>("expect");
        // First, while nothing has been loaded since the player was made.
        QTest::newRow("delete the current row, nothing loaded") << "delete 1"
                                                                << ""
                                                                << "list 2,3,4 plays none";
        QTest::newRow("double-click another row plays it") << "dclick 3"
                                                           << "1"
                                                           << "plays 3";
        QTest::newRow("double-click the playing row: nothing") << "dclick 1"
                                                               << "1"
                                                               << "plays 1";
        QTest::newRow("like toggle on") << "heart 1"
                                        << ""
                                        << "like 1 1";
        QTest::newRow("like toggle off") << "heart 2"
                                         << ""
                                         << "like 2 0";
        // A like the service refuses leaves the heart, as the bars' hearts.
        QTest::newRow("like refused") << "heart 1 refused"
                                      << ""
                                      << "like 1 1 refused";
        QTest::newRow("unlike refused") << "heart 2 refused"
                                        << ""
                                        << "like 2 0 refused";
        QTest::newRow("delete another row") << "delete 3"
                                            << "1"
                                            << "list 1,2,4 plays 1";
        QTest::newRow("delete the playing row: next in list order") << "delete 2"
                                                                    << "2"
                                                                    << "list 1,3,4 plays 3";
        QTest::newRow("delete the playing last row: wraps") << "delete 4"
                                                            << "4"
                                                            << "list 1,2,3 plays 1";
        // Any loaded track moves on, not only one that plays.
        QTest::newRow("delete the paused row: next in list order") << "delete 2"
                                                                   << "2 paused"
                                                                   << "list 1,3,4 plays 3";
        QTest::newRow("delete the stopped row: next in list order") << "delete 2"
                                                                    << "2 stopped"
                                                                    << "list 1,3,4 plays 3";
        // The double space leaves the ids empty: the split gives "list", "", "plays", "none".
        QTest::newRow("clear") << "clear"
                               << "1"
                               << "list  plays none";
    }

    void currentPageActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, playing);
        QFETCH(QString, expect);
        fresh();
        media()->setPlayType(CURRING_PLAY_RANDOM); // the page's delete must not follow the play type
        if (!playing.isEmpty()) {
            // Plays the first word of playing; "2 paused" plays sound 2 and then pauses it.
            QVERIFY(play(playing.split(QLatin1Char(' ')).first().toInt()));
            if (playing.endsWith(QLatin1String("paused"))) {
                // The play button slot toggles the playing track to paused, which the poll below
                // waits for.
                media()->slot_clickePushButtonPlay();
                QTRY_COMPARE(media()->getPlayStatus(), MUESIC_PLAY_PAUSED);
            } else if (playing.endsWith(QLatin1String("stopped"))) {
                media()->mediaStop();
                QCOMPARE(media()->getPlayStatus(), MUESIC_PLAY_STOPPED);
            }
        } else {
            // Without playing, sound 1 is only made current, and the status must still be none
            // when no play is expected.
            playList()->setCurrentId(1);
            if (expect.endsWith(QLatin1String("plays none"))) {
                QCOMPARE(media()->getPlayStatus(), MUESIC_PLAY_NONE);
            }
        }
        // Choosing the tab again rebuilds the rows from the play list as it now stands, with the
        // play made above.
        QTest::mouseClick(_popup->currentTab(), Qt::LeftButton);
        _service.clearRequests();
        QSignalSpy asked(media(), &TuvoMediaManager::signal_soundPlayDo);
        QSignalSpy started(media(), &TuvoMediaManager::signal_startPlayMusic);
        const QStringList words = action.split(QLatin1Char(' '));
        // The current page lists the play list in order, so an id's index in the play list is its
        // row; "clear" gives -1 and no row.
        const int row = playList()->getIdList().indexOf(words.value(1));
        auto* item = row >= 0 ? rowAt<CurrListWidgetItem>(currentList(), row) : nullptr;
        if (words[0] == QLatin1String("dclick")) {
            QTest::mouseDClick(item->findChild<windgetLabel*>(), Qt::LeftButton);
        } else if (words[0] == QLatin1String("heart")) {
            if (words.value(2) == QLatin1String("refused")) {
                // Only the next request to the like path gets state 0; later ones answer as usual.
                _service.script(QStringLiteral("/sound/like"), LocalResponse::json(0, QStringLiteral("no")),
                                1);
            }
            const int before = item->like;
            QPushButton* heart =
                buttonOf(item, item->like != 0 ? QStringLiteral("like1") : QStringLiteral("like3"));
            QTest::mouseClick(heart, Qt::LeftButton);
            // Nothing changes before the service has answered.
            QCOMPARE(item->like, before);
            QCOMPARE(buttonOf(item, QStringLiteral("like1"))->isVisible(), before != 0);
            // The like request is made by the media manager, whose newest reply holder is waited
            // on until it is destroyed.
            const QList<EntityNetworkReplyHolder*> asked = media()->findChildren<EntityNetworkReplyHolder*>();
            QVERIFY(!asked.isEmpty());
            QSignalSpy answered(asked.last(), &QObject::destroyed);
            QVERIFY(answered.wait(10000));
        } else if (words[0] == QLatin1String("delete")) {
            QPointer<CurrListWidgetItem> gone(item);
            QTest::mouseClick(buttonOf(item, QStringLiteral("del1")), Qt::LeftButton);
            QTRY_VERIFY(gone.isNull()); // let go by the view, after its own signal
        } else {
            // For "clear", the page's first push button child is clicked.
            QTest::mouseClick(_popup->currentPage()->findChild<QPushButton*>(), Qt::LeftButton);
        }

        const QStringList expected = expect.split(QLatin1Char(' '));
        if (expected[0] == QLatin1String("plays")) {
            const QString id = expected[1];
            // Double-clicking the row already playing asks for nothing, e.g. "dclick 1" while
            // sound 1 plays.
            if (id == playing) {
                QCOMPARE(asked.size(), 0);
            } else {
                QCOMPARE(asked.size(), 1);
                QCOMPARE(asked.at(0).at(0).toInt(), id.toInt());
                // The page always asks with false as the second argument.
                QCOMPARE(asked.at(0).at(1).toBool(), false);
                // Every row's mark follows the request at once.
                for (int i = 0; i < currentList()->count(); ++i) {
                    auto* r = rowAt<CurrListWidgetItem>(currentList(), i);
                    QCOMPARE(r->playingId(), id);
                }
                QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
            }
            // After any "plays" case the manager's current sound is the expected id.
            QCOMPARE(media()->getCurrentSoundId(), id);
        } else if (expected[0] == QLatin1String("like")) {
            // The row and the list entry show what the service has taken.
            const bool refused = expected.value(3) == QLatin1String("refused");
            // A refused request leaves the old state, the opposite of the type asked: "like 1 1
            // refused" asks type 1 and still shows 0.
            const int shown = refused ? 1 - expected[2].toInt() : expected[2].toInt();
            QCOMPARE(item->like, shown);
            QCOMPARE(buttonOf(item, QStringLiteral("like1"))->isVisible(), shown != 0);
            QCOMPARE(buttonOf(item, QStringLiteral("like3"))->isVisible(), shown == 0);
            // The play list entry follows the row, so both agree with what the service took.
            QCOMPARE(playList()->getItem(expected[1]).like, shown);
            QVERIFY(_service.waitForRequests(1));
            const LocalRequest like = _service.requestsTo(QStringLiteral("/sound/like")).value(0);
            QCOMPARE(like.field(QStringLiteral("sound_id")), expected[1]);
            // The request names the sound and the wanted state, 1 to like and 0 to unlike, even
            // when it is refused.
            QCOMPARE(like.field(QStringLiteral("type")), expected[2]);
            // The next rebuild shows the same.
            QTest::mouseClick(_popup->currentTab(), Qt::LeftButton);
            QCOMPARE(rowAt<CurrListWidgetItem>(currentList(), row)->like, shown);
        } else {
            const QStringList ids = expected[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
            QCOMPARE(playList()->getIdList(), ids);
            QCOMPARE(currentList()->count(), ids.size());
            // The list is hidden only when "clear" has emptied it; deleting rows that leaves some
            // keeps it shown.
            QCOMPARE(currentList()->isVisible(), !ids.isEmpty() || words[0] != QLatin1String("clear"));
            if (expected[3] == QLatin1String("none")) {
                // No start within 1.5 seconds shows that nothing was played after the deletion.
                QVERIFY(!started.wait(1500));
            } else if (expected[3] != playing) {
                QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
                QCOMPARE(media()->getCurrentSoundId(), expected[3]);
            } else {
                QCOMPARE(asked.size(), 0);
            }
        }
    }

    // (the service's list, what the liked and the offline page show)
    void servicePagesShow_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("lengths");
        QTest::newRow("names as the service sends them")
            << "4:blanks:20,5:markup:61,6:夜空中最亮的星:3599,7:long:59"
            << QStringList{kBlanks, kMarkup, QStringLiteral("夜空中最亮的星"), kLong}
            << QStringList{"00:20", "01:01", "59:59", "00:59"};
        QTest::newRow("length missing and negative")
            << "1:a:none,2:b:-5" << QStringList{"a", "b"} << QStringList{"00:00", ""};
        QTest::newRow("empty list") << "" << QStringList() << QStringList();
    }

    void servicePagesShow()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, names);
        QFETCH(QStringList, lengths);
        const QList<DemoPlayLists::Entry> sounds = entries(list);
        // The same sounds are served on both pages, so one set of expectations holds for each.
        _lists->setLiked(sounds);
        _lists->setOffline(sounds);
        fresh();
        for (ServicePlayListPage* page : {static_cast<ServicePlayListPage*>(_popup->likePage()),
                                          static_cast<ServicePlayListPage*>(_popup->offlinePage())}) {
            QPushButton* tab = page == _popup->likePage() ? _popup->likeTab() : _popup->offlineTab();
            QVERIFY(chooseTab(tab, page));
            QVERIFY(page->isVisible());
            QVERIFY(!_popup->currentPage()->isVisible());
            QCOMPARE(namesOf(page->list()), names);
            // The list is shown only when it has rows; the empty-list text is the same on both
            // pages.
            QCOMPARE(page->list()->isVisible(), !names.isEmpty());
            QCOMPARE(page->emptyLabel()->text(), QStringLiteral("什么都没有啊T~T~"));
            QStringList shown;
            for (int i = 0; i < page->list()->count(); ++i) {
                QWidget* row = page->list()->itemWidget(page->list()->item(i));
                // The length field is read through the page's own row type, since the two row
                // types are unrelated here.
                const QString len = page == _popup->likePage()
                                        ? qobject_cast<LikeListWidgetItem*>(row)->len
                                        : qobject_cast<OffLineListWidgetItem*>(row)->len;
                const QList<QLabel*> labels =
                    row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
                QVERIFY(
                    std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == len; }));
                shown << len;
            }
            QCOMPARE(shown, lengths);
        }
    }

    // A name of megabytes on any page: the row keeps no more of it than a label shows and cuts that
    // to its width, so that no resize lays the whole name out.
    void hugeNameIsBounded_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("current") << "current";
        QTest::newRow("liked") << "liked";
        QTest::newRow("offline") << "offline";
    }

    void hugeNameIsBounded()
    {
        QFETCH(QString, page);
        // As long as the answer that brings the liked and offline lists may be.
        const QString huge =
            QStringLiteral("long name ").repeated(int(NetWorkReplyHolder::kMaxReplyBytes - 1024) / 10);
        QListWidget* list = nullptr;
        if (page == QLatin1String("current")) {
            // Starts from an empty play list, so the huge name is the only row once the tab is
            // chosen again.
            fresh({});
            media()->addItemToPlayList(PlayListItem{QStringLiteral("1"), huge, 0, formatDuration(20)}, 0);
            QTest::mouseClick(_popup->currentTab(), Qt::LeftButton);
            list = currentList();
        } else {
            const bool liked = page == QLatin1String("liked");
            const QList<DemoPlayLists::Entry> sounds{{QStringLiteral("8"), huge, 30, true}};
            // Only the chosen page is served the huge entry; the other page gets an empty list.
            _lists->setLiked(liked ? sounds : QList<DemoPlayLists::Entry>());
            _lists->setOffline(liked ? QList<DemoPlayLists::Entry>() : sounds);
            fresh();
            QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), servicePage(liked)));
            list = servicePage(liked)->list();
        }
        QCOMPARE(list->count(), 1);
        QTRY_VERIFY(list->itemWidget(list->item(0)) != nullptr);
        auto* name = list->itemWidget(list->item(0))->findChild<windgetLabel*>();
        // Elision needs a laid-out width, so the check waits until the label has one.
        QTRY_VERIFY(name->width() > 0);
        // The label's text is the bounded cut of the name, not the whole name; its shown text is
        // that cut elided to the width.
        const QString kept = ShownText::bounded(huge);
        QCOMPARE(name->text(), kept);
        QCOMPARE(name->shownText(), name->fontMetrics().elidedText(kept, Qt::ElideRight, name->width()));
        QVERIFY(name->shownText().endsWith(QChar(0x2026)));
    }

    // Replies without their list leave the list hidden; each page reads its own key.
    void repliesWithoutTheirList_data()
    {
        QTest::addColumn<bool>("liked");
        QTest::addColumn<QByteArray>("body");
        // Each page reads only its own key: "sounds" for the liked page and "data" for the offline
        // page, as bigListReply writes them.
        QTest::newRow("liked: no result") << true << QByteArray("{\"state\":1,\"message\":\"ok\"}");
        QTest::newRow("liked: the offline key")
            << true << QByteArray("{\"state\":1,\"result\":{\"data\":[{\"id\":\"1\"}]}}");
        QTest::newRow("offline: the liked key")
            << false << QByteArray("{\"state\":1,\"result\":{\"sounds\":[{\"id\":\"1\"}]}}");
        // Cut off after the result key, so the body does not parse as JSON.
        QTest::newRow("offline: malformed") << false << QByteArray("{\"state\":1,\"result\":");
    }

    void repliesWithoutTheirList()
    {
        QFETCH(bool, liked);
        QFETCH(QByteArray, body);
        fresh();
        const QString path = liked ? QStringLiteral("/player/likes") : QStringLiteral("/player/offline");
        // Only the next request to the page's path gets this body.
        _service.script(path, LocalResponse::raw(200, body, "application/json"), 1);
        ServicePlayListPage* page = liked ? static_cast<ServicePlayListPage*>(_popup->likePage())
                                          : static_cast<ServicePlayListPage*>(_popup->offlinePage());
        QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page));
        QVERIFY(!page->list()->isVisible());
        // None of these bodies gives rows, and the empty-list label is shown instead.
        QCOMPARE(page->list()->count(), 0);
        QVERIFY(page->emptyLabel()->isVisible());
    }

    // A failed list request hides the list: the empty-list text shows; the old rows stay hidden.
    void failedListRequestHidesTheList()
    {
        // One liked row is loaded first, so the failure has earlier rows to hide.
        _lists->setLiked(entries(QStringLiteral("1:a:10")));
        fresh();
        LikePlayListWidget* page = _popup->likePage();
        QVERIFY(chooseTab(_popup->likeTab(), page));
        QVERIFY(page->list()->isVisible());
        // State 0 marks the request as failed; this answers only the next request.
        _service.script(QStringLiteral("/player/likes"), LocalResponse::json(0, QStringLiteral("请先登录")),
                        1);
        QVERIFY(chooseTab(_popup->likeTab(), page));
        QVERIFY(!page->list()->isVisible());
        // The earlier row is still in the list, only hidden with it.
        QCOMPARE(page->list()->count(), 1);
        QVERIFY(page->emptyLabel()->isVisible());
    }

    // Double-clicks ask the media manager: the liked page with the notice, the offline page not
    // for the current sound or its playing row.
    void doubleClickPlays_data()
    {
        QTest::addColumn<bool>("liked");
        // current is the sound played before the double-click and clicked the sound
        // double-clicked.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("clicked");
        // asked is the id requested with "remind" when the request carries true, or empty when no
        // request may follow.
        QTest::addColumn<QString>("asked");
        QTest::newRow("liked: another sound, reminded") << true << "1"
                                                        << "3"
                                                        << "3 remind";
        QTest::newRow("liked: the current sound again") << true << "3"
                                                        << "3"
                                                        << "3 remind";
        QTest::newRow("offline: another sound") << false << "1"
                                                << "3"
                                                << "3";
        QTest::newRow("offline: the playing row does nothing") << false << "3"
                                                               << "3"
                                                               << "";
    }

    void doubleClickPlays()
    {
        QFETCH(bool, liked);
        QFETCH(QString, current);
        QFETCH(QString, clicked);
        QFETCH(QString, asked);
        _lists->setLiked(entries(QStringLiteral("1:sound 1:30,3:sound 3:30")));
        _lists->setOffline(entries(QStringLiteral("1:sound 1:30,3:sound 3:30")));
        fresh();
        ServicePlayListPage* page = liked ? static_cast<ServicePlayListPage*>(_popup->likePage())
                                          : static_cast<ServicePlayListPage*>(_popup->offlinePage());
        QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page));
        QVERIFY(play(current.toInt()));
        QSignalSpy requested(media(), &TuvoMediaManager::signal_soundPlayDo);
        QSignalSpy reminded(media(), &TuvoMediaManager::signal_showAddPlayListRemind);
        // Both pages list sounds 1 and 3 in that order, so sound 1 is row 0 and sound 3 row 1.
        QWidget* row = page->list()->itemWidget(page->list()->item(clicked == QLatin1String("1") ? 0 : 1));
        QTest::mouseDClick(row->findChild<windgetLabel*>(), Qt::LeftButton);
        if (asked.isEmpty()) {
            QCOMPARE(requested.size(), 0);
            return;
        }
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), clicked.toInt());
        // The liked page asks with true and the offline page with false.
        QCOMPARE(requested.at(0).at(1).toBool(), asked.endsWith(QLatin1String("remind")));
        // The reminder is shown only when a liked row other than the current sound is asked for.
        QCOMPARE(reminded.size(), asked.endsWith(QLatin1String("remind")) && clicked != current ? 1 : 0);
        if (!liked) {
            // The offline rows' marks follow every play request.
            QCOMPARE(qobject_cast<OffLineListWidgetItem*>(row)->playingId(), clicked);
        }
    }

    // (page, answer of the box, what the row and the service see)
    void removal_data()
    {
        QTest::addColumn<bool>("liked");
        // answer is scripted for the next box: 1 confirms the removal, 0 cancels it.
        QTest::addColumn<int>("answer");
        QTest::newRow("liked: confirmed") << true << 1;
        QTest::newRow("liked: cancelled") << true << 0;
        QTest::newRow("offline: confirmed") << false << 1;
        QTest::newRow("offline: cancelled") << false << 0;
    }

    void removal()
    {
        QFETCH(bool, liked);
        QFETCH(int, answer);
        // Row 1 is sound 9, which the four-sound setup does not have, so its removal is told apart
        // from other requests.
        _lists->setLiked(entries(QStringLiteral("1:sound 1:30,9:not listed:30")));
        _lists->setOffline(entries(QStringLiteral("1:sound 1:30,9:not listed:30")));
        fresh();
        ServicePlayListPage* page = liked ? static_cast<ServicePlayListPage*>(_popup->likePage())
                                          : static_cast<ServicePlayListPage*>(_popup->offlinePage());
        QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page));
        _service.clearRequests();
        QSignalSpy flags(page, &ServicePlayListPage::signal_closeFlag);
        QWidget* row = page->list()->itemWidget(page->list()->item(1));
        QPointer<QWidget> guard(row);
        MesgBoxWidhget::setNextAnswer(answer);
        // The liked page removes a row through its "like1" heart, the offline page through "del1".
        QTest::mouseClick(buttonOf(row, liked ? QStringLiteral("like1") : QStringLiteral("del1")),
                          Qt::LeftButton);
        // Both flags are in by the time the click returns: false first, then true.
        QCOMPARE(flags.size(), 2);
        QCOMPARE(flags.at(0).at(0).toBool(), false);
        QCOMPARE(flags.at(1).at(0).toBool(), true);
        const QString path = liked ? QStringLiteral("/sound/like") : QStringLiteral("/player/offline-remove");
        if (answer == 0) {
            QCOMPARE(page->list()->count(), 2);
            // A cancelled box leaves both rows and sends no request within half a second.
            QVERIFY(!_service.waitForRequests(1, 500));
            return;
        }
        // Gone at once, before the service answers; the widget itself once its slot returned.
        QCOMPARE(page->list()->count(), 1);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(_service.waitForRequests(1));
        const LocalRequest request = _service.requestsTo(path).value(0);
        QCOMPARE(request.field(QStringLiteral("sound_id")), QStringLiteral("9"));
        if (liked) {
            // Removing from the liked page is an unlike, sent with type "0" to the like path.
            QCOMPARE(request.field(QStringLiteral("type")), QStringLiteral("0"));
        } else {
            QCOMPARE(_popup->offlinePage()->lastRemovedId(), QStringLiteral("9"));
        }
        // The service's next list has the removed sound gone too, so one row comes back.
        QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page));
        QCOMPARE(page->list()->count(), 1);
    }

    // A list reply that arrives while a row's box is open waits for the box: the row stays whole
    // until its box has returned, then the reply is applied.
    void replyWhileTheBoxIsOpen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << 1;
        QTest::newRow("cancelled") << 0;
    }

    void replyWhileTheBoxIsOpen()
    {
        QFETCH(int, answer);
        _lists->setOffline(entries(QStringLiteral("1:sound 1:30,3:sound 3:30")));
        fresh();
        OffLinePlayLIstWidget* page = _popup->offlinePage();
        QVERIFY(chooseTab(_popup->offlineTab(), page));
        // The next list reply will carry sound 4 as well, to show when the reply is applied.
        _lists->setOffline(entries(QStringLiteral("1:sound 1:30,3:sound 3:30,4:sound 4:30")));
        QWidget* row = page->list()->itemWidget(page->list()->item(1));
        bool replied = false;
        // Runs inside the box's own event loop, which the click below starts and which holds the
        // click until the box returns.
        QTimer::singleShot(0, this, [&] {
            auto* box = page->findChild<MesgBoxWidhget*>();
            QVERIFY(box != nullptr); // held by the page, not by the row
            // Asks for the list again and waits for the reply to end while the box is still open.
            page->requestOffline();
            QSignalSpy done(page->findChildren<EntityNetworkReplyHolder*>().last(), &QObject::destroyed);
            QVERIFY(done.wait(10000));
            replied = true;
            QCOMPARE(page->list()->count(), 2); // not rebuilt under the box
            if (answer != 0) {
                // The box's slots are called directly, which returns it with that answer.
                box->ok_clicked();
            } else {
                box->cancle_clicked();
            }
        });
        QTest::mouseClick(buttonOf(row, QStringLiteral("del1")), Qt::LeftButton);
        // The timer ran before the click returned, so the reply came while the box was open.
        QVERIFY(replied);
        // Applied without the row removed meanwhile.
        const QStringList after = answer != 0
                                      ? QStringList{QStringLiteral("sound 1"), QStringLiteral("sound 4")}
                                      : QStringList{QStringLiteral("sound 1"), QStringLiteral("sound 3"),
                                                    QStringLiteral("sound 4")};
        // Confirmed, sound 3 is removed and the three-sound reply leaves 1 and 4; cancelled, all
        // three show.
        QTRY_COMPARE(namesOf(page->list()), after);
        if (answer != 0) {
            QTRY_COMPARE(_service.requestsTo(QStringLiteral("/player/offline-remove")).size(), 1);
        }
        // The pop-up closes on losing the activation again.
        QSignalSpy blank(_popup.get(), &TuvoAssistWidgetBase::signal_clickBlankArea);
        QEvent deactivate(QEvent::WindowDeactivate);
        // A window deactivation sent to the pop-up emits one blank-area signal, as before the box.
        QApplication::sendEvent(_popup.get(), &deactivate);
        QCOMPARE(blank.size(), 1);
    }

    // Closing the pop-up while a box is open ends the box and leaves nothing behind.
    void popupClosedUnderAnOpenBox()
    {
        _lists->setLiked(entries(QStringLiteral("1:sound 1:30")));
        fresh();
        LikePlayListWidget* page = _popup->likePage();
        QVERIFY(chooseTab(_popup->likeTab(), page));
        QWidget* row = page->list()->itemWidget(page->list()->item(0));
        // Runs inside the box's loop and destroys the whole pop-up while the box is open.
        QTimer::singleShot(0, this, [this] {
            QVERIFY(_popup->likePage()->findChild<MesgBoxWidhget*>() != nullptr);
            _popup.reset();
        });
        _service.clearRequests();
        QTest::mouseClick(buttonOf(row, QStringLiteral("like1")), Qt::LeftButton);
        // The click returns after the pop-up has gone.
        QVERIFY(!_popup);
        // No like request follows a box ended this way.
        QVERIFY(!_service.waitForRequests(1, 500));
    }

    // Play all appends the rows (those already listed stay where they are) and plays the first.
    void playAll_data() { bothPages(); }

    void playAll()
    {
        QFETCH(bool, liked);
        _lists->setLiked(entries(QStringLiteral("3:sound 3:30,5:five:30,1:sound 1:30")));
        _lists->setOffline(entries(QStringLiteral("3:sound 3:30,5:five:30,1:sound 1:30")));
        // The play list holds 1 and 2; the served list is 3, 5, 1.
        fresh({QStringLiteral("1"), QStringLiteral("2")});
        ServicePlayListPage* page = liked ? static_cast<ServicePlayListPage*>(_popup->likePage())
                                          : static_cast<ServicePlayListPage*>(_popup->offlinePage());
        QVERIFY(chooseTab(liked ? _popup->likeTab() : _popup->offlineTab(), page));
        QCOMPARE(page->playAllButton()->text(),
                 liked ? QStringLiteral("    播放全部") : QStringLiteral("   播放全部"));
        QSignalSpy requested(media(), &TuvoMediaManager::signal_soundPlayDo);
        QSignalSpy started(media(), &TuvoMediaManager::signal_startPlayMusic);
        QTest::mouseClick(page->playAllButton(), Qt::LeftButton);
        // Sound 1 keeps its place and only 3 and 5 are appended, giving 1, 2, 3, 5.
        QCOMPARE(playList()->getIdList(), (QStringList{"1", "2", "3", "5"}));
        // New entries take their like flag from the page: 1 from the liked page, 0 from the
        // offline page; sound 1, already listed, keeps its 0.
        QCOMPARE(playList()->getItem(QStringLiteral("5")).like, liked ? 1 : 0);
        QCOMPARE(playList()->getItem(QStringLiteral("5")).len, QStringLiteral("00:30"));
        QCOMPARE(playList()->getItem(QStringLiteral("1")).like, 0);
        QCOMPARE(requested.size(), 1);
        // The first request is for the first sound of the served list, 3, not the first of the
        // play list.
        QCOMPARE(requested.at(0).at(0).toInt(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
        QCOMPARE(media()->getCurrentSoundId(), QStringLiteral("3"));
    }

    // A keen user's liked or offline list of 20,000 sounds (2,000 under the sanitizers): the tab opens with
    // the rows near the view made and the window answering all along; scrolling makes the rows it comes to
    // and lets go of those it leaves; a row made late plays and shows the latest playing mark.
    void longServiceList_data() { bothPages(); }

    void longServiceList()
    {
        QFETCH(bool, liked);
        // 20000 sounds normally, 2000 in the sanitizer build.
        const int sounds = keenSize(20000, 2000);
        fresh();
        // Started before the tab is chosen, so it measures the longest time the window went
        // without answering while the list was built.
        StallWatch watch;
        ServicePlayListPage* page = openLongList(liked, sounds);
        QVERIFY(page);
        QListWidget* list = page->list();
        QCOMPARE(list->count(), sounds);
        QVERIFY(list->isVisible());
        QVERIFY2(watch.answeredWithin(1000), qPrintable(QString::number(watch.longestMs())));
        const int inView = list->viewport()->height() / PlayListPageKit::rowHeight(page);
        QVERIFY2(madeRows(list) >= inView && madeRows(list) <= 4 * inView + 4,
                 qPrintable(QString::number(madeRows(list))));
        QCOMPARE(list->itemWidget(list->item(0))->findChild<windgetLabel*>()->text(),
                 QStringLiteral("歌曲 1"));
        // The last row has no widget until it is scrolled to.
        QVERIFY(!list->itemWidget(list->item(sounds - 1)));

        // Dragged through the whole list: a few screens of widgets at most. Each stop makes a
        // screen of rows, which the sanitizers make dear.
        emit media()->signal_soundPlayDo(sounds, false);
        int most = 0;
        QScrollBar* bar = list->verticalScrollBar();
        // 40 scroll stops normally, 10 under the sanitizers.
        const int stops = keenSize(40, 10);
        // Each step is a fixed share of the maximum; e.g. a maximum of 40000 with 40 stops gives
        // steps of 1000, 41 positions in all.
        for (int value = 0; value <= bar->maximum(); value += bar->maximum() / stops) {
            bar->setValue(value);
            // The wait lets the view make the rows of the new position before they are counted.
            QTest::qWait(1);
            most = qMax(most, madeRows(list));
        }
        list->scrollToBottom();
        QTRY_VERIFY(list->itemWidget(list->item(sounds - 1)));
        // After the bottom is reached, rows left behind are let go down to the bound.
        QTRY_VERIFY(madeRows(list) <= 8 * inView + 8);
        QVERIFY2(most <= 8 * inView + 8, qPrintable(QString::number(most)));
        QVERIFY2(watch.answeredWithin(1000), qPrintable(QString::number(watch.longestMs())));
        QWidget* last = list->itemWidget(list->item(sounds - 1));
        QCOMPARE(last->findChild<windgetLabel*>()->text(), QStringLiteral("歌曲 %1").arg(sounds));
        if (!liked) {
            // The offline row made at the end shows the mark of the request emitted before the
            // scroll.
            QCOMPARE(qobject_cast<OffLineListWidgetItem*>(last)->playingId(), QString::number(sounds));
        }
        QSignalSpy requested(media(), &TuvoMediaManager::signal_soundPlayDo);
        QWidget* before = list->itemWidget(list->item(sounds - 2));
        QTest::mouseDClick(before->findChild<windgetLabel*>(), Qt::LeftButton);
        QCOMPARE(requested.size(), 1);
        // Double-clicking the second-to-last row asks for its id, one less than the count.
        QCOMPARE(requested.at(0).at(0).toInt(), sounds - 1);
    }

    // Play all on 20,000 sounds (2,000 under the sanitizers) is one change of the play list: saved once, up
    // to its bound, the first row asked for at once and the window answering all along.
    void playAllOnALongList_data() { bothPages(); }

    void playAllOnALongList()
    {
        QFETCH(bool, liked);
        const int sounds = keenSize(20000, 2000);
        // Sound 3 will also be served; 90001 is beyond any served id, so it stays only once and
        // first.
        fresh({QStringLiteral("3"), QStringLiteral("90001")});
        ServicePlayListPage* page = openLongList(liked, sounds);
        QVERIFY(page);
        QCOMPARE(page->list()->count(), sounds);
        // Saves what is pending before the watch starts, so only saves made by play all are
        // counted.
        playList()->savePending();
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        QVERIFY(replaced.isWatching());
        StallWatch watch;
        QSignalSpy requested(media(), &TuvoMediaManager::signal_soundPlayDo);
        QTest::mouseClick(page->playAllButton(), Qt::LeftButton);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), 1);
        // One replacement of catch.dat shows that play all saved the play list once.
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 1);
        QVERIFY2(watch.answeredWithin(1000), qPrintable(QString::number(watch.longestMs())));
        // The two listed before stay first ("3" is not listed twice); the list stops at its bound,
        // which the sanitizer build's shorter list does not reach.
        const QStringList ids = playList()->getIdList();
        // The served sounds plus 90001 make sounds + 1 distinct ids, with 3 not added twice; the
        // list stops at kMostSounds.
        const int kept = qMin(TuvoCurrPlayListManager::kMostSounds, sounds + 1);
        QCOMPARE(ids.size(), kept);
        QCOMPARE(ids.mid(0, 4), (QStringList{"3", "90001", "1", "2"}));
        // Index k from 4 on holds id k, so a list cut at kept ends with id kept - 1; an uncut list
        // ends with the last served id.
        QCOMPARE(ids.last(), QString::number(kept == sounds + 1 ? sounds : kept - 1));
        QCOMPARE(playList()->getItem(QStringLiteral("7")).like, liked ? 1 : 0);
        // Sound 7's length in the reply is 7 % 3600 = 7, shown as "00:07".
        QCOMPARE(playList()->getItem(QStringLiteral("7")).len, QStringLiteral("00:07"));
        QCOMPARE(media()->getCurrentSoundId(), QStringLiteral("1"));
        // A second manager made here reports the same ids as the live one.
        QCOMPARE(TuvoCurrPlayListManager().getIdList(), ids);
    }

    // Choosing a tab twice quickly: both replies rebuild the list, the later one last. The first
    // is answered late, so it normally comes last; on a loaded machine it may not, and the list then
    // ends with the second's rows: what is checked is the order the answers came in.
    void twoQuickRequests()
    {
        _lists->setLiked(entries(QStringLiteral("1:first:30")));
        fresh();
        LikePlayListWidget* page = _popup->likePage();
        // The first request is answered 400 ms late with one sound named "late"; the second gets
        // the demo list "first".
        _service.script(
            QStringLiteral("/player/likes"),
            LocalResponse::late(
                LocalResponse::json(1, QStringLiteral("ok"),
                                    QJsonObject{{QStringLiteral("sounds"),
                                                 QJsonArray{QJsonObject{{QStringLiteral("id"), "2"},
                                                                        {QStringLiteral("name"), "late"}}}}}),
                400),
            1);
        // What each answer left in the list, as it came.
        QList<QStringList> shown;
        const auto request = [&] {
            // As in chooseTab, exactly one new holder must follow each click, and it is the last
            // child.
            const int before = page->findChildren<EntityNetworkReplyHolder*>().size();
            QTest::mouseClick(_popup->likeTab(), Qt::LeftButton);
            const QList<EntityNetworkReplyHolder*> holders = page->findChildren<EntityNetworkReplyHolder*>();
            QCOMPARE(holders.size(), before + 1);
            // After the page's own slot, which rebuilds the list at once.
            connect(holders.last(), &EntityNetworkReplyHolder::signal_onSuccess, this,
                    [&shown, page] { shown.append(namesOf(page->list())); });
        };
        request();
        request();
        QTRY_COMPARE(shown.size(), 2);
        const QList<QStringList> inEitherOrder[] = {
            {QStringList{QStringLiteral("first")}, QStringList{QStringLiteral("late")}},
            {QStringList{QStringLiteral("late")}, QStringList{QStringLiteral("first")}}};
        // Either order passes; only that each answer rebuilt the list is checked here.
        QVERIFY2(shown == inEitherOrder[0] || shown == inEitherOrder[1],
                 qPrintable(QStringLiteral("%1 / %2").arg(shown.at(0).join(','), shown.at(1).join(','))));
        QTest::qWait(50);
        // After a short wait nothing else has changed the list: it still shows what the last
        // answer left.
        QCOMPARE(namesOf(page->list()), shown.last());
    }

    // After a removal's box, whatever its answer, the pop-up is the active window again, so a
    // real click outside it (on the window below, or on the list button) closes it, as before
    // the box. The box used to leave no window active: nothing deactivated the pop-up again.
    void outsideClickClosesThePopupAfterARemovalBox_data()
    {
        QTest::addColumn<bool>("liked");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("onListButton");
        QTest::newRow("liked, confirmed, click on the window") << true << true << false;
        QTest::newRow("liked, cancelled, click on the list button") << true << false << true;
        QTest::newRow("offline, confirmed, click on the list button") << false << true << true;
        QTest::newRow("offline, cancelled, click on the window") << false << false << false;
    }

    void outsideClickClosesThePopupAfterARemovalBox()
    {
        QFETCH(bool, liked);
        QFETCH(bool, confirm);
        QFETCH(bool, onListButton);
        // Real pointer clicks are needed, because activation and outside clicks come from the
        // window system.
        QVERIFY(RealPointer::isAvailable());
        // The pop-up is opened by the bottom bar here, so the fixture's pop-up is destroyed first.
        _popup.reset();
        _lists->setLiked(entries(QStringLiteral("1:sound 1:30,3:sound 3:30")));
        _lists->setOffline(entries(QStringLiteral("1:sound 1:30,3:sound 3:30")));
        // The bottom bar along the foot of a window, as in the main window, away from the edges.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch pushes the bar to the foot, so the point (100, 50) clicked later lies above
        // it in the empty window.
        layout->addStretch();
        auto* bar = new TuvoWidgetBottom(media(), &window);
        layout->addWidget(bar);
        // Placed away from the screen edges so the pop-up and the clicked points are on screen.
        window.setGeometry(300, 500, 1000, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* listButton = bar->findChild<QPushButton*>(QStringLiteral("pushButtonPlayList"));

        QVERIFY(RealPointer::click(listButton));
        QTRY_VERIFY(bar->playListWidget() != nullptr);
        // A QPointer, since the pop-up is destroyed when it closes.
        QPointer<MusicListWidget> popup = bar->playListWidget();
        QVERIFY(QTest::qWaitForWindowActive(popup));
        ServicePlayListPage* page = liked ? static_cast<ServicePlayListPage*>(popup->likePage())
                                          : static_cast<ServicePlayListPage*>(popup->offlinePage());
        QVERIFY(chooseTab(liked ? popup->likeTab() : popup->offlineTab(), page));
        QTRY_COMPARE(page->list()->count(), 2);

        // Created only now, so only the removal box is answered.
        BoxClicker clicker(confirm);
        QWidget* row = page->list()->itemWidget(page->list()->item(1));
        QVERIFY(RealPointer::click(buttonOf(row, liked ? QStringLiteral("like1") : QStringLiteral("del1"))));
        QTRY_COMPARE_WITH_TIMEOUT(clicker.answered, 1, 10000);
        // The box must be gone before the pop-up's activation is checked.
        QTRY_VERIFY(page->findChild<MesgBoxWidhget*>() == nullptr);
        QTRY_COMPARE(page->list()->count(), confirm ? 1 : 2);
        QVERIFY(popup);
        // After the box the pop-up must be the active window again, or the outside click would not
        // deactivate it.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == popup, 5000);

        QVERIFY(RealPointer::click(onListButton ? listButton->mapToGlobal(listButton->rect().center())
                                                : window.mapToGlobal(QPoint(100, 50))));
        // The outside click closes the pop-up, and the bar's pointer to it is cleared.
        QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 5000);
        QVERIFY(bar->playListWidget() == nullptr);
        // The list button's click found the pop-up still open: it does not open a new one.
        QVERIFY(bar->findChildren<MusicListWidget*>().isEmpty());
    }

    // The tabs: one checked at a time, the chosen page shown, the others hidden.
    void tabsShowTheirPage()
    {
        fresh();
        QTest::mouseClick(_popup->offlineTab(), Qt::LeftButton);
        QVERIFY(_popup->offlineTab()->isChecked());
        QVERIFY(!_popup->currentTab()->isChecked());
        QVERIFY(_popup->offlinePage()->isVisible());
        QVERIFY(!_popup->likePage()->isVisible() && !_popup->currentPage()->isVisible());
        // The checked tab's text is green made darker by lighter(60).
        QCOMPARE(_popup->offlineTab()->palette().color(QPalette::ButtonText), QColor(0, 255, 0).lighter(60));
        // At scale 1 the pop-up is 380 by 450.
        QCOMPARE(_popup->size(), _popup->scaledSize(380, 450));
        // The page starts at an eighth of the height and takes 85% of it; at a height of 450 that
        // is y 56 and height 382.
        QCOMPARE(_popup->offlinePage()->geometry(),
                 QRect(0, int(0.125 * _popup->height()), _popup->width(), int(0.85 * _popup->height())));
    }
};

TUVO_TEST_MAIN_GUI(TestMusicListWidget)
#include "tst_MusicListWidget.moc"
