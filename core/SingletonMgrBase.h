#pragma once

#include <QObject>

// Common base of the managers that exist once per process.
class SingletonMgrBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void init();
};
