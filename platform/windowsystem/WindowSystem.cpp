#include "platform/windowsystem/WindowSystem.h"

#include <QFont>
#include <QString>

Qt::WindowFlags WindowSystem::windowFlags(Qt::WindowFlags wanted)
{
#if defined(Q_OS_LINUX)
    wanted &= ~Qt::BypassWindowManagerHint;
#endif
    return wanted;
}

const char* WindowSystem::cjkFontFamily()
{
    return "WenQuanYi Micro Hei";
}

void WindowSystem::installFontSubstitutions()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("微软雅黑"), QString::fromLatin1(cjkFontFamily()));
        return true;
    }();
    Q_UNUSED(done);
}
