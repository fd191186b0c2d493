#pragma once

#include <QSlider>

// A slider that jumps to the clicked point and reports that value. The click mapping (along x or
// along y from the bottom) is set apart from the Qt orientation; users of a vertical one set both.
class TuvoSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TuvoSlider(QWidget* parent = nullptr);

    void setHorizontalMode(bool horizontal);
    // The value a press at pos gives; the minimum on a slider of no size.
    int valueAt(const QPoint& pos) const;

signals:
    void signal_tuvoSliderClicked(int);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool _horizontalMode = true;
};
