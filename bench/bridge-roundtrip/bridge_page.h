#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>

// The page both programs load: it makes 1,000 calls one after another and keeps each round trip.
// call(i, done) is the program's own way to reach the native side and back.
inline QByteArray bridgePage(const QByteArray& setup, const QByteArray& call)
{
    return "<!doctype html><html><head><title>bench</title></head><body><script>\n" + setup +
           "\nwindow.times = [];\nwindow.benchDone = false;\n"
           "function run(i) {\n"
           "  if (i === 1000) { benchDone = true; return; }\n"
           "  var t0 = performance.now();\n"
           "  var done = function () { times.push(performance.now() - t0); run(i + 1); };\n"
           "  " +
           call +
           "\n}\n"
           "window.startBench = function () { run(0); };\n"
           "</script></body></html>";
}

// Waits for the page's run to end, prints its median, min and max round trip and quits.
inline void printTimesWhenDone(QWebEngineView* view)
{
    view->page()->runJavaScript(QStringLiteral("benchDone ? times : null"), [view](const QVariant& value) {
        if (value.isNull()) {
            QTimer::singleShot(100, view, [view] { printTimesWhenDone(view); });
            return;
        }
        QList<double> times;
        for (const QVariant& time : value.toList()) {
            times.append(time.toDouble());
        }
        std::sort(times.begin(), times.end());
        std::printf("median %.4f min %.4f max %.4f\n", times.at(times.size() / 2), times.first(),
                    times.last());
        QCoreApplication::quit();
    });
}
