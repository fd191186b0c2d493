#include "shell/PictureSampler.h"

#include <algorithm>

PictureSampler::PictureSampler(const QSize& source, const QRect& region, const QSize& target)
    : _region(region.intersected(QRect(QPoint(0, 0), source))), _target(target), _sourceWidth(source.width())
{
    if (_region.isEmpty() || _target.isEmpty()) {
        _region = QRect();
        return;
    }
    // Never finer than the region: a small picture shown large is sampled at its own size and
    // scaled up at the end.
    _grid = QSize(std::min(_region.width(), _target.width()), std::min(_region.height(), _target.height()));
    _cells.resize(_grid.width() * _grid.height());
}

bool PictureSampler::wantsRow(int y) const
{
    if (y < _region.top() || y > _region.bottom()) {
        return false;
    }
    // The cell's rows are [first, end); the ones taken sit in the middle of kRowsPerCell equal
    // stretches.
    const qint64 rh = _region.height();
    const qint64 gh = _grid.height();
    const qint64 at = y - _region.top();
    const qint64 gy = at * gh / rh;
    const qint64 first = (gy * rh + gh - 1) / gh;
    const qint64 rows = ((gy + 1) * rh + gh - 1) / gh - first;
    if (rows <= kRowsPerCell) {
        return true;
    }
    const qint64 k = (at - first) * kRowsPerCell / rows;
    return at - first == ((2 * k + 1) * rows) / (2 * kRowsPerCell);
}

void PictureSampler::addPixels(int y, int x0, int step, const QRgb* pixels, int count)
{
    if (!wantsRow(y) || count <= 0 || step <= 0) {
        return;
    }
    // Only the pixels inside the region: first = the first i with x0 + i * step >= left.
    const qint64 left = _region.left();
    const qint64 right = _region.right();
    qint64 first = left > x0 ? (left - x0 + step - 1) / step : 0;
    const qint64 last = std::min<qint64>(count - 1, right >= x0 ? (right - x0) / step : -1);
    if (first > last) {
        return;
    }
    const int gy = int(qint64(y - _region.top()) * _grid.height() / _region.height());
    Cell* row = _cells.data() + qsizetype(gy) * _grid.width();
    // The grid column of x is (x - left) * gw / rw; walked along instead of divided out for each
    // of millions of pixels.
    const qint64 gw = _grid.width();
    const qint64 rw = _region.width();
    qint64 position = (x0 + first * step - left) * gw;
    int gx = int(position / rw);
    qint64 nextColumn = (gx + 1) * rw;
    const qint64 advance = step * gw;
    for (; first <= last; ++first) {
        const QRgb pixel = pixels[first];
        const quint32 alpha = qAlpha(pixel);
        Cell& cell = row[gx];
        if (alpha == 255) {
            cell.r += quint32(qRed(pixel));
            cell.g += quint32(qGreen(pixel));
            cell.b += quint32(qBlue(pixel));
        } else if (alpha != 0) {
            const QRgb premultiplied = qPremultiply(pixel);
            cell.r += quint32(qRed(premultiplied));
            cell.g += quint32(qGreen(premultiplied));
            cell.b += quint32(qBlue(premultiplied));
        }
        cell.a += alpha;
        ++cell.count;
        position += advance;
        while (position >= nextColumn) {
            ++gx;
            nextColumn += rw;
        }
    }
}

QImage PictureSampler::image() const
{
    if (_cells.isEmpty()) {
        return QImage();
    }
    QImage grid(_grid, QImage::Format_ARGB32_Premultiplied);
    if (grid.isNull()) {
        return QImage();
    }
    for (int gy = 0; gy < _grid.height(); ++gy) {
        auto* line = reinterpret_cast<QRgb*>(grid.scanLine(gy));
        const Cell* cells = _cells.constData() + qsizetype(gy) * _grid.width();
        for (int gx = 0; gx < _grid.width(); ++gx) {
            const Cell& cell = cells[gx];
            const quint32 n = cell.count;
            // Rounded to the nearest.
            line[gx] = n == 0 ? 0u
                              : qRgba(int((cell.r + n / 2) / n), int((cell.g + n / 2) / n),
                                      int((cell.b + n / 2) / n), int((cell.a + n / 2) / n));
        }
    }
    QImage image = grid.convertToFormat(QImage::Format_ARGB32);
    if (_grid != _target) {
        image = image.scaled(_target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}
