#include "shell/ImageResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not sit inside a namespace.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

void initImageResources()
{
    static const bool done = (registerImages(), true);
    Q_UNUSED(done);
}
