#pragma once
// Figures the benchmarks print: the process's own CPU time, and a
// percentile of the times measured.
#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace framelift::figures {

// User and system time of this process so far, in seconds.
inline double CpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// User and system time of the children of this process that ended and were
// waited for, in seconds.
inline double ChildCpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The value at p (0 to 1) of the values in order, the nearest rank; 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace framelift::figures
