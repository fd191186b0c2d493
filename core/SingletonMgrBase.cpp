#include "core/SingletonMgrBase.h"

void SingletonMgrBase::init() {}
