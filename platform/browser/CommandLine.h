#pragma once

#include <QString>
#include <QStringList>

// A process command line in Chromium's switch syntax: "--name" or "--name=value", up to a bare "--".
class CommandLine
{
public:
    CommandLine() = default;
    explicit CommandLine(const QStringList& arguments);
    static CommandLine fromArgv(int argc, char** argv);

    QString program() const;
    QStringList arguments() const { return _arguments; }

    bool hasSwitch(const QString& name) const;
    QString switchValue(const QString& name) const;
    void appendSwitch(const QString& name);

private:
    // Index of the switch's argument, or -1.
    int findSwitch(const QString& name) const;

    QStringList _arguments;
};
