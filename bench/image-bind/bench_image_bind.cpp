// Binding a downloaded 1000 x 1000 picture to a widget through its style sheet, the crop looked up
// on disk, against a bare QPixmap load + scale + setPixmap of the same file; each followed by a
// paint, alternating in one run. The first binding for a new size, which makes the crop, is shown
// beside them.
#include "BenchFigures.h"
#include "shell/WidgetImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const int kRounds = 41;
const double kLimit = 1.3;

QImage picture()
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb(x % 256, y % 256, (x * y) % 256);
        }
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover"));
    if (!picture().save(path, "PNG")) {
        std::printf("could not write the picture\n");
        return 2;
    }
    const QString section = QStringLiteral("QWidget#pic");
    QWidget shown; // a cover shown again: its crop is on disk
    shown.setObjectName(QStringLiteral("pic"));
    shown.resize(200, 200);
    QWidget fresh; // a new size each round: the crop is made and saved
    fresh.setObjectName(QStringLiteral("pic"));
    QLabel bare;
    bare.resize(200, 200);
    for (QWidget* w : {&shown, &fresh, static_cast<QWidget*>(&bare)}) {
        w->show();
    }
    setWidgetImage(&shown, section, path, false);
    // Every load below decodes: no pixmap is served from Qt's cache.
    const auto timed = [](const std::function<void()>& work) {
        QPixmapCache::clear();
        QElapsedTimer timer;
        timer.start();
        work();
        return timer.nsecsElapsed() / 1e6;
    };
    std::vector<double> shownMs;
    std::vector<double> freshMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    std::vector<double> freshRatios;
    for (int round = -1; round < kRounds; ++round) {
        const int side = 201 + round + 1;
        fresh.resize(side, side);
        const auto oursShown = [&] {
            setWidgetImage(&shown, section, path, false);
            shown.grab();
        };
        const auto oursFresh = [&] {
            setWidgetImage(&fresh, section, path, false);
            fresh.grab();
        };
        const auto bareOnce = [&] {
            QPixmap pixmap(path);
            bare.setPixmap(pixmap.scaled(200, 200, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation));
            bare.grab();
        };
        double o = 0;
        double f = 0;
        double b = 0;
        if (round % 2 == 0) {
            o = timed(oursShown);
            f = timed(oursFresh);
            b = timed(bareOnce);
        } else {
            b = timed(bareOnce);
            f = timed(oursFresh);
            o = timed(oursShown);
        }
        if (round >= 0) {
            shownMs.push_back(o);
            freshMs.push_back(f);
            bareMs.push_back(b);
            ratios.push_back(o / b);
            freshRatios.push_back(f / b);
        }
    }

    const Figures o = figures(shownMs);
    const Figures f = figures(freshMs);
    const Figures b = figures(bareMs);
    const Figures r = figures(ratios);
    const Figures fr = figures(freshRatios);
    std::printf("picture 1000x1000 on disk, rounds: %d, pixmap cache cleared before each bind\n", kRounds);
    std::printf("ours, bind with its crop cached (ms): median %.2f, min %.2f, max %.2f\n", o.median, o.min,
                o.max);
    std::printf("ours, bind making the crop (ms): median %.2f, min %.2f, max %.2f\n", f.median, f.min, f.max);
    std::printf("bare QPixmap load + scale + set (ms): median %.2f, min %.2f, max %.2f\n", b.median, b.min,
                b.max);
    std::printf("ratio making the crop: median %.2f, min %.2f, max %.2f\n", fr.median, fr.min, fr.max);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("bench image-bind: ratio %.2f (limit %.1f)\n", r.median, kLimit);
    return r.median <= kLimit ? 0 : 1;
}
