#pragma once

#include <QLabel>

// Label that reports mouse releases and shows its picture cut to a circle.
class ClickedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickedLabel(QWidget* parent = nullptr);
    ClickedLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void Clicked(ClickedLabel* clicked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
