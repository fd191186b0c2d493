#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cstring>

// An output buffer inside a larger one filled with a canary, to prove that nothing is written past
// the documented maximum.
class CanaryBuffer
{
public:
    static constexpr char Canary = '\xA5';

    explicit CanaryBuffer(int maximum) : m_maximum(maximum), m_bytes(maximum + 256, Canary) {}

    char* data() { return m_bytes.data(); }
    int maximum() const { return m_maximum; }
    // True when no byte at or after the maximum changed.
    bool tailIntact() const
    {
        for (int i = m_maximum; i < m_bytes.size(); ++i) {
            if (m_bytes.at(i) != Canary) {
                return false;
            }
        }
        return true;
    }
    // True when a NUL ends the text within the maximum.
    bool terminated() const { return std::memchr(m_bytes.constData(), '\0', m_maximum) != nullptr; }
    QByteArray text() const
    {
        return QByteArray(m_bytes.constData(), int(qstrnlen(m_bytes.constData(), m_maximum)));
    }

private:
    int m_maximum;
    QByteArray m_bytes;
};

// Runs the openssl tool; fails the test when it does not exit with 0.
inline QByteArray runOpenssl(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000)) {
        qWarning("openssl did not start");
        return QByteArray();
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning("openssl timed out");
        return QByteArray();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("openssl failed: %s", process.readAllStandardError().constData());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// The lower-case hex SHA-1 that `openssl dgst -sha1` gives for data.
inline QByteArray opensslSha1(const QByteArray& data)
{
    const QByteArray line = runOpenssl({"dgst", "-sha1", "-r"}, data);
    return line.left(40);
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Bytes that repeat neither often nor soon.
inline QByteArray patternBytes(int size, quint32 seed = 1)
{
    QByteArray data(size, '\0');
    quint32 x = seed * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x >> 24);
    }
    return data;
}
