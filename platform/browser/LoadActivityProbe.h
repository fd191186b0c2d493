#pragma once

#include <QObject>
#include <QString>

class QTimer;
class QVariant;
class QWebEnginePage;

// Tells, while the main frame's load runs, whether it still brings something: the engine's load
// progress stays put while a single document trickles in for minutes, so it cannot say. Once a
// second the probe asks the page, in a world of its own, how far the document has come (its
// elements, its finished resources, the text at its end); a document of this load that appears
// or changes counts as activity. The document that was shown when the load started does not count,
// however it changes. Main thread; a child of the widget whose page it asks.
class LoadActivityProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;

    LoadActivityProbe(QWebEnginePage* page, QObject* parent);

    // A load of a page started / the load ended (answers still on their way are dropped).
    void start();
    void stop();

signals:
    void activity();

private:
    void poll();
    void take(const QVariant& state);

    QWebEnginePage* _page;
    QTimer* _timer;
    qint64 _startedAtMs = 0;
    // The time origin of the document shown before this load's own; 0 when there was none to
    // tell apart, negative until the first answer.
    double _shownBefore = -1.0;
    int _generation = 0;
    QString _lastSeen;
};
