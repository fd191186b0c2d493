#include "platform/browser/ProcessRole.h"

#include "platform/browser/CommandLine.h"

ProcessRole processRoleFor(const CommandLine& commandLine)
{
    const QString type = QStringLiteral("type");
    if (!commandLine.hasSwitch(type)) {
        return ProcessRole::Browser;
    }
    return commandLine.switchValue(type) == QLatin1String("renderer") ? ProcessRole::Renderer
                                                                      : ProcessRole::OtherHelper;
}
