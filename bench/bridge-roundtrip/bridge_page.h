#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

// Calls one page makes, one after another.
constexpr int kBenchQueries = 1000;

// The request every program sends, as a script expression of the call's number i.
constexpr char kBenchRequest[] = "'{\"name\":\"bench.ping\",\"param\":{\"i\":' + i + '}}'";

// The page every program loads: it makes kBenchQueries calls one after another, keeps each round
// trip and says it is done by its title. call(i, done) is the program's own way to reach the native
// side and back; setup, the page's own code for it, if any.
inline QByteArray bridgePage(const QByteArray& setup, const QByteArray& call)
{
    return "<!doctype html><html><head><title>bench</title></head><body><script>\n" + setup +
           "\nwindow.times = [];\n"
           "function run(i) {\n"
           "  if (i === " +
           QByteArray::number(kBenchQueries) +
           ") { document.title = 'bench done'; return; }\n"
           "  var t0 = performance.now();\n"
           "  var done = function () { times.push(performance.now() - t0); run(i + 1); };\n"
           "  " +
           call +
           "\n}\n"
           "window.startBench = function () { run(0); };\n"
           "</script></body></html>";
}

// CPU time of this process, every thread of it, in ms.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

namespace bridgebench {
// CPU time of every thread of the process and of its descendants, in ns (the scheduler's own
// count, /proc/PID/task/TID/schedstat).
inline double treeCpuNs(const QString& pid)
{
    double ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly)) {
            ns += stat.readAll().split(' ').value(0).toDouble();
        }
        QFile children(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray& child : children.readAll().split(' ')) {
                if (!child.trimmed().isEmpty()) {
                    ns += treeCpuNs(QString::fromLatin1(child.trimmed()));
                }
            }
        }
    }
    return ns;
}
} // namespace bridgebench

// CPU time of this process and of every process below it (Chromium's zygote, renderer and GPU
// processes), in ms: where the page's scripts run too.
inline double treeCpuMs()
{
    return bridgebench::treeCpuNs(QString::number(getpid())) / 1e6;
}

// Starts the page's run (start is the page's own script that begins it); once the page is done,
// prints the median, min and max round trip, the CPU time per call of this process and of its
// whole tree, in ms, and the page's viewport in CSS pixels, and quits.
inline void runBench(QWebEngineView* view, const QString& start = QStringLiteral("startBench()"))
{
    // Each figure is read innermost: the other one's reading falls outside it.
    const double treeAtStart = treeCpuMs();
    const double cpuAtStart = processCpuMs();
    QObject::connect(view->page(), &QWebEnginePage::titleChanged, view,
                     [view, cpuAtStart, treeAtStart](const QString& title) {
                         if (title != QLatin1String("bench done")) {
                             return;
                         }
                         const double cpuPerCall = (processCpuMs() - cpuAtStart) / kBenchQueries;
                         const double treePerCall = (treeCpuMs() - treeAtStart) / kBenchQueries;
                         view->page()->runJavaScript(
                             QStringLiteral("({times: times, width: innerWidth, height: innerHeight})"),
                             [cpuPerCall, treePerCall](const QVariant& value) {
                                 const QVariantMap result = value.toMap();
                                 QList<double> times;
                                 for (const QVariant& time : result.value(QStringLiteral("times")).toList()) {
                                     times.append(time.toDouble());
                                 }
                                 std::sort(times.begin(), times.end());
                                 if (times.size() == kBenchQueries) {
                                     std::printf("median %.4f min %.4f max %.4f cpu %.4f tree %.4f width %d "
                                                 "height %d\n",
                                                 times.at(times.size() / 2), times.first(), times.last(),
                                                 cpuPerCall, treePerCall,
                                                 result.value(QStringLiteral("width")).toInt(),
                                                 result.value(QStringLiteral("height")).toInt());
                                 }
                                 QCoreApplication::quit();
                             });
                     });
    view->page()->runJavaScript(start);
}
