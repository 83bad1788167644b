// DynamicError: the show's one exception type for fatal conditions. It carries the platform
// error object with the message, and is what the run's single handler reports.
#pragma once

#include <exception>
#include <string>

#include "platform/error.h"

class DynamicError : public std::exception {
  public:
    explicit DynamicError(const std::string& message) : error_(message) {}
    // A copy is a new error object that takes over the source's message.
    DynamicError(const DynamicError& other) : std::exception(other), error_() {
        error_ = other.error_;
    }
    DynamicError& operator=(const DynamicError& other) {
        error_ = other.error_;
        return *this;
    }

    const char* what() const noexcept override { return error_.Message().c_str(); }
    const std::string& Message() const { return error_.Message(); }
    const Error& GetError() const { return error_; }

  private:
    Error error_;
};
