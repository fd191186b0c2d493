#include "web/SimpleApp.h"

#include <QtDebug>

SimpleApp::SimpleApp()
{
    qDebug("SimpleApp Created");
}
