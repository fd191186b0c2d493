/*
 * Builds the toast's form in code: one vertical layout without margins holds a single label,
 * styled as a rounded, translucent dark box with white, centred text.
 */
#include "shell/promptMessageWidgetForm.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
void promptMessageWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("promptMessageWidget"));
    form->resize(280, 60);
    // Height is capped at 60 while width stays unbounded (Qt's largest widget size), so the toast
    // can widen but never grow taller.
    form->setMaximumSize(16777215, 60);
    form->setStyleSheet(QString());
    form->setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // With no margins or spacing, the label's rounded border fills the whole form.
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(form);
    label->setObjectName(QStringLiteral("label"));
    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #ffffff;\n"
                                        "border: solid 1px #aeaeae;\n"
                                        "border-radius: 8px;\n"
                                        "background-color: rgba(51, 51, 51, 0.8);\n"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Text stays on one line, fitting within the 60-pixel height cap.
    label->setWordWrap(false);
    label->setText(QStringLiteral("Class resources download successful !"));
    verticalLayout->addWidget(label);
}
} // namespace Ui
