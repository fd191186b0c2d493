#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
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

// One line "WHAT: median M, min A, max B" with that many decimals.
inline void printFigures(const char* what, const std::vector<double>& values, int decimals = 2)
{
    const Figures f = figures(values);
    std::printf("%s: median %.*f, min %.*f, max %.*f\n", what, decimals, f.median, decimals, f.min, decimals,
                f.max);
}

// The times of ours and of the baseline in each kept round, and their ratio per round.
struct PairedRounds
{
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> ratios;
    bool complete = true; // false when a round failed (a time below 0) and the run stopped there
};

// One warm-up pair first (round -1, not kept), then rounds pairs; each pair runs back to back in
// alternating order, so both halves see the same load on a shared machine. prepare(round), when
// given, runs ahead of each pair.
inline PairedRounds pairedRounds(int rounds, const std::function<double()>& ours,
                                 const std::function<double()>& bare,
                                 const std::function<void(int)>& prepare = nullptr)
{
    PairedRounds result;
    for (int round = -1; round < rounds; ++round) {
        if (prepare) {
            prepare(round);
        }
        double o = 0;
        double b = 0;
        if (round % 2 == 0) {
            o = ours();
            b = bare();
        } else {
            b = bare();
            o = ours();
        }
        if (o < 0 || b < 0) {
            result.complete = false;
            return result;
        }
        if (round >= 0) {
            result.ours.push_back(o);
            result.bare.push_back(b);
            result.ratios.push_back(o / b);
        }
    }
    return result;
}
