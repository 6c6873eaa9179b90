/*
 * Collects values, then scores one against their mean and spread; GetHensachi uses what the last
 * Calculate stored.
 */
#include "statistics/ClassDeviation.h"

#include <cmath>

void TDeviation::Clear() {
  values_.clear();
  count_ = 0;
  total_ = mean_ = stdDev_ = 0;
}

void TDeviation::AddValue(double x) {
  values_.push_back(x);
  total_ += x;
  ++count_;
}

void TDeviation::Calculate() {
  // After Clear, fewer than three values leave stdDev_ at 0, so every score is 0.
  if (count_ < 3) return;
  mean_ = total_ / count_;
  double squares = 0;
  for (double v : values_) squares += (v - mean_) * (v - mean_);
  stdDev_ = std::sqrt(squares / (count_ - 1));
}

double TDeviation::GetHensachi(double x) const {
  if (stdDev_ == 0) return 0;
  const double s = (x - mean_) * 10 / stdDev_ + 50;
  return s < 0 ? 0 : s;
}
