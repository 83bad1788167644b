// The platform's error object: a message, and the report that shows it to the user.
#pragma once

#include <string>

class Error {
  public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const { return message_; }

    // Shows the message to the user: always one line on stderr, and a message box when a
    // display is available (and reporting to the desktop is enabled, see SetDesktopReports).
    void Report() const;

    // Message boxes are off for tests and the offline modes.
    static void SetDesktopReports(bool on);

  private:
    std::string message_;
};

// A blocking "Error" message box with the error icon when a display exists; always a line on
// stderr. Used for failures before the display is open.
void ShowErrorBox(const std::string& message);
