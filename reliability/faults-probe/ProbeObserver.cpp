#include "ProbeObserver.h"

#include "core/LazySingleton.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/promptMessageWidget.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/WidgetManager.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace probe {
Observer::Observer(QObject* parent) : QObject(parent)
{
    auto* scanner = new QTimer(this);
    connect(scanner, &QTimer::timeout, this, &Observer::scan);
    scanner->start(100);
}

QString Observer::seen() const
{
    return _seen.isEmpty() ? QStringLiteral("nothing") : _seen.join(QLatin1String(" / "));
}

void Observer::note(const QString& what)
{
    if (!what.isEmpty() && !_seen.contains(what)) {
        _seen << what;
    }
}

QString Observer::labels(QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().trimmed().isEmpty()) {
            texts << label->text().simplified();
        }
    }
    return texts.join(QLatin1Char(' '));
}

void Observer::scan()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        if (auto* box = qobject_cast<MesgBoxWidhget*>(window)) {
            note(QStringLiteral("box \"%1\"").arg(labels(box)));
            box->closeBox();
        } else if (qobject_cast<promptMessageWidget*>(window)) {
            note(QStringLiteral("toast \"%1\"").arg(labels(window)));
        }
    }
    for (auto* toast : QApplication::allWidgets()) {
        if (qobject_cast<promptMessageWidget*>(toast) && toast->isVisible() && !toast->isWindow()) {
            note(QStringLiteral("toast \"%1\"").arg(labels(toast)));
        }
    }
    if (TuvoLoginWidget* login = LazySingleton<WidgetManager>::instance()->loginWidget()) {
        auto* message = login->findChild<QLabel*>(QStringLiteral("labelLoginMsg"));
        if (message && message->isVisible() && !message->text().trimmed().isEmpty() &&
            !message->text().startsWith(QStringLiteral("正在登陆"))) {
            note(QStringLiteral("login message \"%1\"").arg(message->text().simplified()));
        }
    }
}

Observer*& observer()
{
    static Observer* current = nullptr;
    return current;
}
} // namespace probe
