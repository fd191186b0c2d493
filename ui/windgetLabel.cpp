#include "ui/windgetLabel.h"

#include "shell/ShownText.h"

#include <QFontMetrics>
#include <QLabel>

windgetLabel::windgetLabel(QWidget* parent) : QWidget(parent)
{
    initLabel();
}

void windgetLabel::initLabel()
{
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(8);
    _label->setFont(font);
}

void windgetLabel::setData(const QString& text, const QVariant& data, const SEARCH_MUSIC_TYPE& type)
{
    _data = data;
    _type = type;
    setText(text);
}

void windgetLabel::setText(const QString& text)
{
    // Elided again on every resize: a name of megabytes would be laid out whole each time.
    _text = ShownText::bounded(text);
    _label->setText(_text);
}

QString windgetLabel::shownText() const
{
    return _label->text();
}

void windgetLabel::mousePressEvent(QMouseEvent*)
{
    emit signal_searchItem(_data, _type);
}

void windgetLabel::mouseDoubleClickEvent(QMouseEvent*)
{
    emit signal_doubleClickItem();
}

void windgetLabel::resizeEvent(QResizeEvent*)
{
    _label->setGeometry(0, 0, width(), height());
    _label->setText(_label->fontMetrics().elidedText(_text, Qt::ElideRight, _label->width()));
}
