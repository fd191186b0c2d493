#pragma once

#include "shell/BaseWidget.h"

#include <QPoint>
#include <QPointer>
#include <QString>

class ClickedLabel;
class NetWorkDownloadReplyHolder;
class QLabel;
class QLineEdit;
class QPushButton;

// The strip across the top of the main window: the user's round picture, back and forward, the
// search box, the logo and the window buttons. It decides nothing: every click is a signal for
// the main window.
class TuvoWidgetTitle : public BaseWidget
{
    Q_OBJECT
public:
    explicit TuvoWidgetTitle(QWidget* parent = nullptr);

    // The user's "photo" address; empty leaves the frame as it is.
    void loadHeadPic(const QString& url);
    // Where the search pop-up goes: just below the search box.
    QPoint searchPopupPos() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signal_widgetClose();
    void signal_widgetMax();
    void signal_widgetMin();
    void signal_widgetMiniPlay();
    void wndDoubleClicked();
    void signal_searchMusic(QString _searchStr);
    void signal_searchStrChange(QString _searchStr);
    void signal_searchFocusOut();
    void signal_gotoBackOrForward(bool _gotoFlag);
    void signal_clickUserWidget(QPoint);

public slots:
    void on_pushButtonPrev_clicked();
    void on_pushButtonNext_clicked();
    void on_pushButtonChangeModel_clicked();
    void on_labelHead_clicked();
    void slot_searchBtnClicked();
    void slot_loadHeadPicSuccess(QString filePath);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void buildForm();
    void initWidget();

    // The last picture download; it deletes itself once done.
    QPointer<NetWorkDownloadReplyHolder> _headPicReply;
    QWidget* _widgetLogo = nullptr;
    QWidget* _widgetHead = nullptr;
    ClickedLabel* _labelHead = nullptr;
    QWidget* _widgetSkip = nullptr;
    QPushButton* _pushButtonPrev = nullptr;
    QPushButton* _pushButtonNext = nullptr;
    QWidget* _widgetSearch = nullptr;
    QLineEdit* _lineEdit = nullptr;
    QPushButton* _pushButtonSearch = nullptr;
    QLabel* _labelLogo = nullptr;
    QWidget* _widgetControl = nullptr;
    QPushButton* _pushButtonChangeModel = nullptr;
    QPushButton* _pushButtonMin = nullptr;
    QPushButton* _pushButtonMax = nullptr;
    QPushButton* _pushButtonClose = nullptr;
    class QHBoxLayout* _horizontalLayoutEdit = nullptr;
};
