// DynamicError: the show's one exception type. It carries the platform error object with the
// message; thrown by value for every fatal condition, and with "quit" for the quit key.
#pragma once

#include <string>

#include "platform/error.h"

class DynamicError {
  public:
    explicit DynamicError(const std::string& message) : error_(message) {}
    // A copy is a new error object that takes over the source's message.
    DynamicError(const DynamicError& other) : error_() { error_ = other.error_; }
    DynamicError& operator=(const DynamicError& other) {
        error_ = other.error_;
        return *this;
    }

    const std::string& Message() const { return error_.Message(); }
    const Error& GetError() const { return error_; }
    bool IsQuit() const { return error_.Message() == "quit"; }

  private:
    Error error_;
};
