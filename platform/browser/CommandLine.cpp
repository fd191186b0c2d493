/*
 * Parses and edits a list of process arguments. The first argument is the program, and switches
 * start with one or two dashes and stop at a bare "--". New switches are put before that marker.
 */
#include "platform/browser/CommandLine.h"

namespace {
// Switch name and value of one argument; false when the argument is not a switch.
bool splitSwitch(const QString& argument, QString* name, QString* value)
{
    int start = 0;
    if (argument.startsWith(QLatin1String("--"))) {
        start = 2;
    } else if (argument.startsWith(QLatin1Char('-'))) {
        start = 1;
    } else {
        return false;
    }
    // "--lang=en" gives name "lang" and value "en"; "-v" gives "v" and an empty value; "--=x"
    // gives an empty name and is no switch.
    const int equals = argument.indexOf(QLatin1Char('='), start);
    *name = argument.mid(start, equals < 0 ? -1 : equals - start);
    *value = equals < 0 ? QString() : argument.mid(equals + 1);
    return !name->isEmpty();
}
} // namespace

CommandLine::CommandLine(const QStringList& arguments) : _arguments(arguments) {}

CommandLine CommandLine::fromArgv(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return CommandLine(arguments);
}

QString CommandLine::program() const
{
    return _arguments.value(0);
}

int CommandLine::findSwitch(const QString& name) const
{
    // Starts at 1 to skip the program. The first match wins, so a repeated switch yields its first
    // value.
    for (int i = 1; i < _arguments.size(); ++i) {
        const QString& argument = _arguments.at(i);
        if (argument == QLatin1String("--")) {
            break;
        }
        QString switchName;
        QString value;
        if (splitSwitch(argument, &switchName, &value) && switchName == name) {
            return i;
        }
    }
    return -1;
}

bool CommandLine::hasSwitch(const QString& name) const
{
    return findSwitch(name) >= 0;
}

QString CommandLine::switchValue(const QString& name) const
{
    const int at = findSwitch(name);
    if (at < 0) {
        return QString();
    }
    QString switchName;
    QString value;
    // Parsed again, since findSwitch returns only the index.
    splitSwitch(_arguments.at(at), &switchName, &value);
    return value;
}

void CommandLine::appendSwitch(const QString& name)
{
    const int end = _arguments.indexOf(QStringLiteral("--"));
    const QString argument = QStringLiteral("--") + name;
    // Without a "--" the switch goes last; otherwise it goes before the marker, where findSwitch
    // still sees it.
    if (end < 0) {
        _arguments.append(argument);
    } else {
        _arguments.insert(end, argument);
    }
}
