#pragma once

// Answers message boxes as a user would, by a click, and keeps their texts.
#include "shell/MesgBoxWidhget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Every message box shown while it lives, by its text; each is confirmed while confirmations are
// left, then cancelled. Made with answering false, it only keeps the texts and leaves the boxes to
// their callers.
class MessageBoxAnswers : public QObject
{
public:
    explicit MessageBoxAnswers(int confirmations = 0, bool answering = true)
        : _confirmations(confirmations), _answering(answering)
    {
        qApp->installEventFilter(this);
    }
    ~MessageBoxAnswers() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<MesgBoxWidhget*>(watched);
        if (box && event->type() == QEvent::Show) {
            texts << box->findChild<QLabel*>(QStringLiteral("labelMessage"))->text();
            if (!_answering) {
                return false;
            }
            const bool confirm = _confirmations-- > 0;
            QPushButton* button = box->findChild<QPushButton*>(confirm ? QStringLiteral("pushButtonOk")
                                                                       : QStringLiteral("pushButtonCancle"));
            QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        }
        return false;
    }

private:
    int _confirmations;
    bool _answering;
};
