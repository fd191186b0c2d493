#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

namespace probe {
// What the user was shown: every message box (answered with cancel, as a user who gives up),
// toast and login message, in order, without repeats.
class Observer : public QObject
{
public:
    explicit Observer(QObject* parent);
    void clear() { _seen.clear(); }
    QString seen() const;
    void note(const QString& what);

private:
    static QString labels(QWidget* widget);
    void scan();

    QStringList _seen;
};

// The run's observer, for roads whose false success is something shown (made by setUpRow).
Observer*& observer();
} // namespace probe
