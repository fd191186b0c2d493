#pragma once

#include "shell/BaseWidget.h"
#include "web/WebPageType.h"

class QLabel;
class QToolButton;

// The page column on the left of the main window. A click only asks for a page; the highlight
// follows the page the browser reports through setBtnState. Children are placed at fixed
// fractions of the bar's width.
class TuvoWidgetLeft : public BaseWidget
{
    Q_OBJECT
public:
    explicit TuvoWidgetLeft(QWidget* parent = nullptr);

signals:
    void signal_updateWebPage(WEB_PAGE_TYPE);

public slots:
    void tuijianClicked();
    void pindaoClicked();
    void shipinClicked();
    void lingsheng_Clicked();
    void fabuClicked();
    void setBtnState(const WEB_PAGE_TYPE& page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PageButton
    {
        QToolButton* button = nullptr;
        QLabel* indicator = nullptr; // none for the publish button
        WEB_PAGE_TYPE page = WEB_PAGE_INDEX;
        QString normalIcon;
        QString selectedIcon;
    };

    void initWidget();
    QToolButton* makeButton(const char* caption, double iconFraction);

    QLabel* _separator = nullptr;
    PageButton _buttons[5];
};
