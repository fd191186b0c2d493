#include "platform/browser/LoadActivityProbe.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {
// Cheap on any document: a live count, the resource entries and a walk down the last children.
const char kProgressScript[] = R"((function () {
  var d = document, n = d.documentElement, text = 0;
  while (n && n.lastChild) { n = n.lastChild; }
  if (n && n.nodeType === 3) { text = n.length; }
  return [performance.timeOrigin, d.getElementsByTagName('*').length,
          performance.getEntriesByType('resource').length, text];
})())";
// A document's time origin is its navigation's start, a little before the load start reaches us.
const qint64 kOriginSlackMs = 500;
} // namespace

LoadActivityProbe::LoadActivityProbe(QWebEnginePage* page, QObject* parent)
    : QObject(parent), _page(page), _timer(new QTimer(this))
{
    _timer->setInterval(kPollMs);
    connect(_timer, &QTimer::timeout, this, &LoadActivityProbe::poll);
}

void LoadActivityProbe::start()
{
    ++_generation;
    _startedAtMs = QDateTime::currentMSecsSinceEpoch();
    _shownBefore = -1.0;
    _lastSeen.clear();
    _timer->start();
    poll();
}

void LoadActivityProbe::stop()
{
    ++_generation;
    _timer->stop();
}

void LoadActivityProbe::poll()
{
    QPointer<LoadActivityProbe> self(this);
    const int generation = _generation;
    _page->runJavaScript(QString::fromLatin1(kProgressScript), QWebEngineScript::ApplicationWorld,
                         [self, generation](const QVariant& state) {
                             if (self && generation == self->_generation) {
                                 self->take(state);
                             }
                         });
}

void LoadActivityProbe::take(const QVariant& state)
{
    const QVariantList values = state.toList();
    if (values.size() != 4) {
        return;
    }
    // The first answer names the document shown when the load started, unless this load's own
    // has already come: that one's changes do not count, any other document's do.
    const double origin = values.at(0).toDouble();
    if (_shownBefore < 0.0) {
        _shownBefore = origin < double(_startedAtMs - kOriginSlackMs) ? origin : 0.0;
    }
    if (origin == _shownBefore) {
        return;
    }
    QStringList parts;
    for (const QVariant& value : values) {
        parts << QString::number(value.toDouble(), 'f', 3);
    }
    const QString seen = parts.join(QLatin1Char(' '));
    if (seen != _lastSeen) {
        _lastSeen = seen;
        emit activity();
    }
}
