#pragma once

#include "shell/BaseWidget.h"

#include <QPoint>
#include <QScopedPointer>

namespace Ui {
class promptMessageWidget;
}

// Self-closing notice showing one line of text or one picture; deletes itself when it closes.
class promptMessageWidget : public BaseWidget
{
    Q_OBJECT
public:
    promptMessageWidget(int seconds, QWidget* parent = nullptr);
    ~promptMessageWidget() override;

    // Centred on the screen. Returns the toast, which deletes itself.
    static promptMessageWidget* showTextPrompt(const QString& text, QWidget* parent, int seconds);
    // Top-left corner at position, in global coordinates. Returns the toast, which deletes itself.
    static promptMessageWidget* showPicturePrompt(const QString& picturePath, QWidget* parent, int seconds,
                                                  QPoint position);

    void setElidedText(QString text);
    void setPicture(QString picturePath);

private:
    // Made before the first show.
    void createRasterWindow();

    const QScopedPointer<Ui::promptMessageWidget> ui;
};
