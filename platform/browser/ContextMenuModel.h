#pragma once

#include <QStringList>

// The entries of a context menu about to be shown; a handler may remove them all.
class ContextMenuModel
{
public:
    explicit ContextMenuModel(const QStringList& labels = {}) : _labels(labels) {}

    int count() const { return _labels.size(); }
    QStringList labels() const { return _labels; }
    void clear() { _labels.clear(); }
    bool remove(int index);

private:
    QStringList _labels;
};
