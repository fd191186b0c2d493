#pragma once

// Browser bootstrap, run first in every process. In a helper process returns the helper's exit code;
// in the browser process initialises the browser engine and returns 0.
int initWebCEF(int argc, char** argv);
