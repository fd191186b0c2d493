/*
 * Builds the Qt style sheets of the player buttons from picture names. The pictures are chosen by
 * play state, play type or liked flag, and apply sets a sheet only when it differs from the
 * current one.
 */
#include "ui/PlayerButtonSheets.h"

#include <QStringList>
#include <QWidget>

namespace PlayerButtonSheets {
QString button(const QString& pictures)
{
    // Example: "type3/type4/type34" gives type3 normally, type4 on hover and type34 when pressed;
    // value() yields an empty name for a missing part.
    const QStringList names = pictures.split(QLatin1Char('/'));
    QString sheet =
        QStringLiteral("QPushButton{border-image: url(:/images/%1.png);background-repeat:no-repeat;"
                       "border:none;}QPushButton:hover{border-image:url(:/images/%2.png);}")
            .arg(names.value(0), names.value(1));
    // The pressed rule is added only when a third name is given, so "like1/like2" has no pressed
    // picture.
    if (names.size() > 2) {
        sheet += QStringLiteral("QPushButton:pressed{border-image:url(:/images/%1.png);}").arg(names[2]);
    }
    return sheet;
}

QString playState(MUESIC_PLAY_STATUS state)
{
    return state == MUESIC_PLAY_PLAYING
               ? QStringLiteral("QPushButton{border-image: url(:/images/pause2.png);}"
                                "QPushButton:hover{border-image: url(:/images/pause1.png);}"
                                "QPushButton:pressed{border-image: url(:/images/play3.png);}")
               : QStringLiteral("QPushButton{border-image: url(:/images/play2.png);}"
                                "QPushButton:hover{border-image: url(:/images/play1.png);}"
                                "QPushButton:pressed{border-image: url(:/images/pause3.png);}");
}

QString playType(int type)
{
    switch (type) {
    case CURRING_PLAY_LOOP_ALL:
        return button(QStringLiteral("type3/type4/type34"));
    case CURRING_PLAY_LOOP_ONE:
        return button(QStringLiteral("type1/type2/type21"));
    case CURRING_PLAY_RANDOM:
        return button(QStringLiteral("type5/type6/type65"));
    default:
        return QString();
    }
}

QString like(bool liked)
{
    return button(liked ? QStringLiteral("like1/like2") : QStringLiteral("like3/like4"));
}

void apply(QWidget* button, const QString& sheet)
{
    if (button->styleSheet() != sheet) {
        button->setStyleSheet(sheet);
    }
}
} // namespace PlayerButtonSheets
