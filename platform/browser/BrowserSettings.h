#pragma once

#include <QString>

// The browser engine's start-up settings; every field starts zeroed.
struct BrowserSettings
{
    int size = 0;
    int single_process = 0;
    int no_sandbox = 0;
    int multi_threaded_message_loop = 0;
    int log_severity = 0;
    int ignore_certificate_errors = 0;
    QString browser_subprocess_path;
    QString cache_path;
};

// log_severity value that switches the engine's own log off.
constexpr int LOGSEVERITY_DISABLE = 99;
