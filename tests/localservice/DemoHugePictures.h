#pragma once

#include <QByteArray>

// Pictures of any size for hostile answers, written without ever holding their pixels: a black
// 8-bit grey PNG whose pixel data is one run of zero bytes, compressed as deflate back-references
// (13 bits per 258 bytes). A 20000 x 20000 one is about 2.5 MB and costs about that to make.
class DemoHugePictures
{
public:
    static QByteArray blackPng(int width, int height);
};
