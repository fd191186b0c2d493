#pragma once

#include <pthread.h>
#include <sched.h>

// Keeps the thread on processor cpu: threads kept on one processor share it.
inline bool pinToOneProcessor(pthread_t thread, int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(thread, sizeof one, &one) == 0;
}
