#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

struct TransportError;

// The application's error: a code and a message, shown to the user as a failure toast. Prints
// as "(code)message", leaving out what is missing.
class AppException : public std::exception {
 public:
  AppException(std::optional<int> code, std::optional<QString> msg);
  ~AppException() override = default;

  // The application error for a transport failure: fixed texts per failure kind and per known
  // HTTP status (as BadRequestException), otherwise the server's reason phrase.
  static std::shared_ptr<AppException> create(const TransportError& error);

  const std::optional<int>& code() const { return _code; }
  const std::optional<QString>& msg() const { return _msg; }

  QString toString() const;
  const char* what() const noexcept override { return _what.c_str(); }

  // Throws this error with its own dynamic type.
  [[noreturn]] virtual void raise() const { throw *this; }

 private:
  std::optional<int> _code;
  std::optional<QString> _msg;
  std::string _what;
};

// Marks the failures that AppException::create names by a fixed text.
class BadRequestException : public AppException {
 public:
  using AppException::AppException;
  [[noreturn]] void raise() const override { throw *this; }
};
