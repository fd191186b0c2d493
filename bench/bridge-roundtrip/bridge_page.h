#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <ctime>

// Calls one page makes, one after another.
constexpr int kBenchQueries = 1000;

// The page every program loads: it makes kBenchQueries calls one after another, keeps each round
// trip and says it is done by its title. call(i, done) is the program's own way to reach the native
// side and back.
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

// Starts the page's run (start is the page's own script that begins it); once the page is done,
// prints the median, min and max round trip and the CPU time of this process per call, in ms, and
// quits.
inline void runBench(QWebEngineView* view, const QString& start = QStringLiteral("startBench()"))
{
    const double cpuAtStart = processCpuMs();
    QObject::connect(
        view->page(), &QWebEnginePage::titleChanged, view, [view, cpuAtStart](const QString& title) {
            if (title != QLatin1String("bench done")) {
                return;
            }
            const double cpuPerCall = (processCpuMs() - cpuAtStart) / kBenchQueries;
            view->page()->runJavaScript(QStringLiteral("times"), [cpuPerCall](const QVariant& value) {
                QList<double> times;
                for (const QVariant& time : value.toList()) {
                    times.append(time.toDouble());
                }
                std::sort(times.begin(), times.end());
                if (times.size() == kBenchQueries) {
                    std::printf("median %.4f min %.4f max %.4f cpu %.4f\n", times.at(times.size() / 2),
                                times.first(), times.last(), cpuPerCall);
                }
                QCoreApplication::quit();
            });
        });
    view->page()->runJavaScript(start);
}
