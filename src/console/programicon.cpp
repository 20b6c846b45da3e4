#include "console/programicon.h"

// The resources live in a static library: referencing them here keeps the
// linker from dropping them.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

QIcon programIcon()
{
    static const bool loaded = (initResources(), true);
    Q_UNUSED(loaded);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/icons/rigmonitor-%1.png").arg(size), QSize(size, size));
    return icon;
}
