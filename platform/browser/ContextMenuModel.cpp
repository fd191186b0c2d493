/*
 * Removes one menu entry, refusing an index out of range.
 */
#include "platform/browser/ContextMenuModel.h"

bool ContextMenuModel::remove(int index)
{
    if (index < 0 || index >= _labels.size()) {
        return false;
    }
    _labels.removeAt(index);
    return true;
}
