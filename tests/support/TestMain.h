#pragma once

#include "TestIsolation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>
#include <cstring>

// Like QTEST_MAIN, with an isolated home. With "--child" as the first argument the binary runs
// childMain instead, so a test can start copies of itself as child processes.
#define TUVO_TEST_MAIN_APP(TestClass, AppClass)                                                              \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        isolateTestProcess();                                                                                \
        AppClass app(argc, argv);                                                                            \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#define TUVO_TEST_MAIN_CORE(TestClass) TUVO_TEST_MAIN_APP(TestClass, QCoreApplication)
#define TUVO_TEST_MAIN_GUI(TestClass) TUVO_TEST_MAIN_APP(TestClass, QApplication)

// childMain(argc, argv) creates its own application object, if any.
#define TUVO_TEST_MAIN_WITH_CHILD(TestClass, AppClass, childMain)                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {                                              \
            return childMain(argc, argv);                                                                    \
        }                                                                                                    \
        isolateTestProcess();                                                                                \
        AppClass app(argc, argv);                                                                            \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
