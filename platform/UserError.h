#pragma once
// An error that can reach a box: what() is the user's text, in Japanese, saying what failed
// and what the user can do; Detail() keeps the system's own words (the call, the file, errno's
// text) for the error log, where they help whoever looks into the fault but would only puzzle
// the user in a box.

#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

class UserError : public std::runtime_error {
 public:
  UserError(const std::string& userText, const std::string& detail)
      : std::runtime_error(userText), detail_(detail) {}

  const char* Detail() const noexcept { return detail_.what(); }

 private:
  // A runtime_error for its text: copied without throwing, as an exception must be.
  std::runtime_error detail_;
};

// Detail() of a UserError; empty for any other exception.
inline std::string ErrorDetailOf(const std::exception& e) {
  const auto* user = dynamic_cast<const UserError*>(&e);
  return user != nullptr ? std::string(user->Detail()) : std::string();
}

// The text for the log: what() and, after it, the detail when there is one.
inline std::string ErrorLogTextOf(const std::exception& e) {
  const std::string detail = ErrorDetailOf(e);
  return detail.empty() ? std::string(e.what()) : std::string(e.what()) + " (" + detail + ")";
}

}  // namespace platform
