#pragma once

#include "shell/BaseMainWidget.h"
#include "shell/TuvoCloseType.h"

#include <QScopedPointer>

namespace Ui {
class TuvoCloseHint;
}

// What the main window's close button means: hide to the tray or quit, and whether to ask again
// in this run. Modal for the whole application; deletes itself once closed. Main thread only.
// The caller waits for the answer in waitCloseType, a nested event loop.
class TuvoCloseHint : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TuvoCloseHint(QWidget* parent = nullptr);
    ~TuvoCloseHint() override;

    // Runs until the prompt is answered, closed any other way or destroyed; the last two answer
    // TUVO_CLOSE_CANCEL with the flag false. Writes the do-not-remind flag through the pointer.
    TUVO_CLOSE_TYPE waitCloseType(bool* doNotRemind);

signals:
    void signal_clickCloseType(TUVO_CLOSE_TYPE);

private slots:
    void on_pushButtonClose_clicked();
    void on_pushButton_clicked();

private:
    QScopedPointer<Ui::TuvoCloseHint> ui;
    TUVO_CLOSE_TYPE _answer = TUVO_CLOSE_CANCEL;
    bool _doNotRemind = false;
};
