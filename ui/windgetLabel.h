#pragma once

#include "shell/SearchMusicType.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;

// A small clickable text row: shows its text cut with an ellipsis at the right to its width. The
// rows of the search pop-up and the name labels of the play-list pages. GUI thread only; the
// inner label is its child. Texts from the service: always plain text.
class windgetLabel : public QWidget
{
    Q_OBJECT
public:
    explicit windgetLabel(QWidget* parent = nullptr);

    void setData(const QString& text, const QVariant& data, const SEARCH_MUSIC_TYPE& type);
    // At most ShownText::kMaxChars of it are kept.
    void setText(const QString& text);
    QString text() const { return _text; }
    // What the row shows now: the text in full, or elided since the last resize.
    QString shownText() const;

signals:
    void signal_searchItem(QVariant, SEARCH_MUSIC_TYPE);
    void signal_doubleClickItem();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initLabel();

    QLabel* _label = nullptr;
    QVariant _data;
    QString _text;
    SEARCH_MUSIC_TYPE _type = SEARCH_MUSIC_SOUND;
};
