#pragma once

// The login probe (LoginRunProbe.cpp) as a child process of a test.
#include "ProcessTree.h"

#include <QHash>
#include <QProcess>
#include <QtTest>
#include <csignal>

// A probe with its output collected as it comes, ended by its pid when the test ends.
class Probe
{
public:
    Probe(const QString& base, bool login, const QHash<QString, QString>& extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            environment.insert(it.key(), it.value());
        }
        environment.insert(QStringLiteral("TUVO_PROBE_BASE"), base);
        environment.insert(QStringLiteral("TUVO_PROBE_LOGIN"),
                           login ? QStringLiteral("1") : QStringLiteral("0"));
        _process.setProcessEnvironment(environment);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                         [this] { out += _process.readAllStandardOutput(); });
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { err += _process.readAllStandardError(); });
        _process.start(QStringLiteral(TUVO_LOGIN_PROBE_PATH), QStringList());
    }
    ~Probe()
    {
        if (_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(_process.processId()), SIGKILL);
            _process.waitForFinished(5000);
        }
    }
    bool says(const char* line, int times = 1, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return out.count(QByteArray(line) + '\n') >= times; }, timeoutMs);
    }
    void tell(const char* command) { _process.write(QByteArray(command) + '\n'); }
    bool ends(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QList<qint64> helpers() const
    {
        QList<qint64> pids;
        for (const processtree::Process& helper : processtree::descendantsOf(_process.processId())) {
            pids << helper.pid;
        }
        return pids;
    }
    qint64 pid() const { return _process.processId(); }
    int exitCode() const { return _process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

    QByteArray out;
    QByteArray err;

private:
    QProcess _process;
};
