#pragma once

#include <algorithm>
#include <vector>

// The median and the spread of one series of timings or ratios of a benchmark run.
struct Figures
{
    double median;
    double min;
    double max;
};

inline Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}
