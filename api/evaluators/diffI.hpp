#ifndef ZEPH_API_EVALUATORS_DIFFI_HPP
#define ZEPH_API_EVALUATORS_DIFFI_HPP

// Truncated Taylor series in one parameter t with interval coefficients.
// Coefficient k encloses the k-th derivative in t divided by k!, so a number
// of degree 1 carries the enclosure of a value together with the enclosure of
// its derivative along a direction. Every coefficient is computed with the
// outward-rounded interval operations, so it encloses the true coefficient
// over the whole box.

#include <memory>

#include "platform/core/interval.hpp"

class diffI {
public:
    // The constant x: coefficient 0 is the point [x, x], the rest [0, 0].
    diffI(double x, int deg);
    // All deg + 1 coefficients [0, 0].
    explicit diffI(int deg);
    // Degree 4, all coefficients [0, 0].
    diffI();
    diffI(diffI const& other);
    // Both numbers must have the same degree.
    diffI& operator=(diffI const& other);
    virtual ~diffI();

    // Keeps coefficients 0..min(old degree, deg); new ones are [0, 0].
    diffI& setDeg(int deg);

    int deg() const { return degree; }
    zeph::interval& operator[](int k) { return data()[k]; }
    zeph::interval const& operator[](int k) const { return data()[k]; }

    // Raises a programming error (after one line on the error stream) when
    // two numbers of one computation have different degrees.
    static void check_same_degree(char const* op, int left, int right);

private:
    // Sweeps run at degree 1 and create many numbers per node, so small
    // degrees live inline and only larger ones go to the heap.
    static constexpr int inline_coefficients = 5;

    zeph::interval* data() { return heap ? heap.get() : inline_store; }
    zeph::interval const* data() const { return heap ? heap.get() : inline_store; }
    void allocate(int deg);

    int degree = 0;
    zeph::interval inline_store[inline_coefficients];
    std::unique_ptr<zeph::interval[]> heap;
};

diffI operator+(diffI const& a, double const& c);
diffI operator+(diffI const& a, diffI const& b);
diffI operator*(diffI const& a, double const& c);
diffI operator*(double const& c, diffI const& a);
// Coefficient-wise division by a number; exact scaling would need 1/c, which
// a double cannot always hold.
diffI operator/(diffI const& a, double const& c);
diffI operator*(diffI const& a, diffI const& b);
diffI operator/(double const& c, diffI const& a);
diffI square(diffI const& a);
diffI exp(diffI const& a);
diffI log(diffI const& a);
diffI sqrt(diffI const& a);
// Sine and cosine series are coupled, so they are computed together.
void sin_cos(diffI const& a, diffI& sine, diffI& cosine);
// Angle of the point (b, a) in the plane, correct in every quadrant.
diffI atan2(diffI const& a, diffI const& b);
// The exponent is wide so that lowering it for a derivative never overflows.
diffI power(diffI const& a, long long m);

#endif
