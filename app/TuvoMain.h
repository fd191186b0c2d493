#pragma once

#include <functional>

class WidgetManager;

// The whole life of a process of this executable. onStarted runs once the hub is up, right before
// the event loop (tests use it to drive an exit path).
int tuvoMain(int argc, char** argv, const std::function<void(WidgetManager*)>& onStarted = {});
