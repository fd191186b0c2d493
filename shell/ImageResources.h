#pragma once

// Registers the compiled-in pictures (":/images/..."). Safe to call any number of times; the base
// windows call it, code that loads a picture before any of them exists calls it first.
void initImageResources();
