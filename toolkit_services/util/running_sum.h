#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

// A sum of doubles that terms join and leave in O(1), compensated
// (Neumaier) so that many changes do not drift. It is exactly 0 whenever no
// term other than 0 is left, and follows IEEE rules for infinite and NaN terms.
class RunningSum {
public:
    void add(double term) { change(term, +1); }
    void remove(double term) { change(term, -1); }
    // Replaces one term by another.
    void replace(double from, double to) {
        remove(from);
        add(to);
    }

    double value() const {
        if (_nan > 0 || (_positiveInfinite > 0 && _negativeInfinite > 0)) return std::numeric_limits<double>::quiet_NaN();
        if (_positiveInfinite > 0) return std::numeric_limits<double>::infinity();
        if (_negativeInfinite > 0) return -std::numeric_limits<double>::infinity();
        return _sum + _compensation;
    }

private:
    void change(double term, int sign) {
        if (term == 0.0) return;
        if (std::isnan(term)) {
            _nan += sign;
            return;
        }
        if (std::isinf(term)) {
            (term > 0 ? _positiveInfinite : _negativeInfinite) += sign;
            return;
        }
        _finite += sign;
        if (_finite == 0) {
            _sum = 0.0;
            _compensation = 0.0;
            return;
        }
        const double x = sign > 0 ? term : -term;
        const double t = _sum + x;
        _compensation += std::fabs(_sum) >= std::fabs(x) ? (_sum - t) + x : (x - t) + _sum;
        _sum = t;
    }

    double _sum = 0.0;
    double _compensation = 0.0;
    std::ptrdiff_t _finite = 0;
    std::ptrdiff_t _nan = 0;
    std::ptrdiff_t _positiveInfinite = 0;
    std::ptrdiff_t _negativeInfinite = 0;
};
