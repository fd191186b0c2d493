#pragma once

#include <QByteArray>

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
