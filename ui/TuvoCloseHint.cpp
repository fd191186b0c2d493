/*
 * Runs the close prompt as a frameless, application-modal window that deletes itself once closed.
 * Each button records an answer, emits it and closes. waitCloseType spins a nested loop until that
 * emit, a close or destruction, then reads the answer only if the widget still exists.
 */
#include "ui/TuvoCloseHint.h"

#include "platform/windowsystem/WindowSystem.h"
#include "ui/TuvoCloseHintForm.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TuvoCloseHint::TuvoCloseHint(QWidget* parent) : BaseMainWidget(parent), ui(new Ui::TuvoCloseHint)
{
    _doNotRemind = false;
    ui->setupUi(this);
    // setupUi wires no slots, so this binds the two on_ slots to their buttons through the object
    // names setupUi gave them.
    QMetaObject::connectSlotsByName(this);
    scaleWidget(this, true);
    setResizable(false);
    setWindowFlags(
        WindowSystem::windowFlags(Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);

    for (QWidget* w : std::initializer_list<QWidget*>{ui->labelTitle, ui->pushButtonClose, ui->pushButton,
                                                      ui->widget, ui->widgetTittle, ui->radioButtonClose,
                                                      ui->radioButtonHide, ui->label}) {
        scaleWidget(w, true);
    }
    // The form's margins and spacing are set again in scaled units, from the same raw values
    // setupUi used (30, 33 and 35, 40 and 30, and 12).
    ui->horizontalLayout_button->setContentsMargins(scaledRound(30), scaledFloor(0), scaledRound(30),
                                                    scaledFloor(0));
    ui->verticalLayout_back->setContentsMargins(scaledRound(33), scaledFloor(35), scaledRound(33),
                                                scaledFloor(35));
    ui->verticalLayout_msg->setContentsMargins(scaledRound(40), scaledFloor(0), scaledRound(30),
                                               scaledFloor(0));
    ui->verticalLayout_msg->setSpacing(scaledFloor(12));
    setAttribute(Qt::WA_DeleteOnClose);
}

TuvoCloseHint::~TuvoCloseHint() = default;

void TuvoCloseHint::on_pushButtonClose_clicked()
{
    _answer = TUVO_CLOSE_CANCEL;
    emit signal_clickCloseType(TUVO_CLOSE_CANCEL);
    close();
}

void TuvoCloseHint::on_pushButton_clicked()
{
    // Any state other than the hide choice checked answers exit.
    _answer = ui->radioButtonHide->isChecked() ? TUVO_CLOSE_HIDE : TUVO_CLOSE_EXIT;
    _doNotRemind = ui->checkBox->checkState() == Qt::Checked;
    // Both fields are written before the emit, because the emit ends the wait loop that then reads
    // them.
    emit signal_clickCloseType(_answer);
    close();
}

TUVO_CLOSE_TYPE TuvoCloseHint::waitCloseType(bool* doNotRemind)
{
    QEventLoop loop;
    connect(this, SIGNAL(signal_clickCloseType(TUVO_CLOSE_TYPE)), &loop, SLOT(quit()));
    // Closed by the window system or destroyed with the application: the wait must end too.
    connect(this, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Turns null if the widget is deleted while the loop runs, so the reads below fall back to
    // cancel and false.
    QPointer<TuvoCloseHint> self(this);
    loop.exec(QEventLoop::DialogExec);
    const bool remember = self && self->_doNotRemind;
    if (doNotRemind) {
        *doNotRemind = remember;
    }
    return self ? self->_answer : TUVO_CLOSE_CANCEL;
}
