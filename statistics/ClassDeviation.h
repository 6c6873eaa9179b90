#pragma once
// Standard scores (偏差値): mean 50, ten points per standard deviation of a population.
//
//   TDeviation d;
//   d.Clear(); for (x : population) d.AddValue(x); d.Calculate();
//   double score = d.GetHensachi(x);

#include <vector>

class TDeviation {
 public:
  // Empties the values; count, total, mean and standard deviation 0.
  void Clear();
  void AddValue(double x);
  // With at least 3 values: the mean and the sample standard deviation (divided by count - 1).
  // With fewer nothing changes.
  void Calculate();
  // (x - mean) x 10 / standard deviation + 50, never below 0; 0 when the standard deviation is 0.
  double GetHensachi(double x) const;

  int Count() const { return count_; }
  double Total() const { return total_; }
  double Mean() const { return mean_; }
  double StdDev() const { return stdDev_; }

 private:
  std::vector<double> values_;
  int count_ = 0;
  double total_ = 0;
  double mean_ = 0;
  double stdDev_ = 0;
};
