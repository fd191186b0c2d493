#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

// A broken promise of the code under test: libFuzzer keeps the input that led here.
inline void check(bool condition)
{
    if (!condition) {
        abort();
    }
}

// The code's own log lines would cost most of each run and bury libFuzzer's report.
inline void quietQtMessages()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(installed)
}

// The input as UTF-8 text, in at least count fields split at the unit separator (0x1f).
inline QStringList fields(const uint8_t* data, size_t size, int count)
{
    QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size)).split(QChar(0x1f));
    while (parts.size() < count) {
        parts.append(QString());
    }
    return parts;
}

} // namespace fuzz
