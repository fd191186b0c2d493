#pragma once

// Shared by both programs of bench/play-start: the same sounds, the same silent libVLC, the same
// clock and the same figures.
#include "DemoSounds.h"
#include "LocalService.h"
#include "LocalServiceThread.h"
#include "media/VlcMediaManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace playstart {

const int kRuns = 15;
const int kFirstId = 100;

inline QStringList vlcArguments()
{
    return {QStringLiteral("--aout=alsa"), QStringLiteral("--alsa-audio-device=null"),
            QStringLiteral("--no-video"), QStringLiteral("--quiet"), QStringLiteral("--no-media-library")};
}

inline void useSilentPlayer()
{
    VlcMediaManager::setInstanceArguments(vlcArguments());
}

// Sounds kFirstId.. kFirstId + kRuns, each its own address of one generated mp3.
inline bool installSounds(LocalService* service)
{
    auto* sounds = new DemoSounds(service);
    const QString address = sounds->addGeneratedMp3(QStringLiteral("bench.mp3"), 20);
    if (address.isEmpty()) {
        return false;
    }
    for (int i = 0; i <= kRuns; ++i) {
        const int id = kFirstId + i;
        sounds->addSound({id, QStringLiteral("bench %1").arg(id), 20,
                          address + QStringLiteral("?n=%1").arg(id), 0, QString()});
    }
    return true;
}

// The local service with the bench sounds, answering from a thread of its own as the real service
// answers from elsewhere: neither program's main thread then serves its own requests, so what a
// program does on its main thread while a request is out does not delay the answer.
class ServiceThread
{
public:
    bool start()
    {
        bool installed = false;
        if (_service.start()) {
            _service.run([&installed](LocalService* service) { installed = installSounds(service); });
        }
        return installed;
    }

    QString baseUrl() const { return _service.baseUrl(); }

    void serveFile(const QString& path, const QByteArray& content, const QByteArray& contentType)
    {
        _service.run([&](LocalService* service) { service->serveFile(path, content, contentType); });
    }

private:
    LocalServiceThread _service;
};

inline double wallMs()
{
    using namespace std::chrono;
    return duration_cast<duration<double, std::milli>>(system_clock::now().time_since_epoch()).count();
}

// The wall time at which done() first held, polled every millisecond; -1 after 30 s.
template <typename Done> double waitUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000) {
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return wallMs();
}

inline void report(const char* name, QList<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    std::printf("%s median %.3f min %.3f max %.3f\n", name, median, values.first(), values.last());
    std::fflush(stdout);
}

} // namespace playstart
