#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

namespace engine {

// The answer to one method call: success with a value, an error, or not implemented. Only the
// first answer counts; later ones are ignored.
class VEYRA_ENGINE_EXPORT MethodResult {
 public:
  MethodResult() = default;
  virtual ~MethodResult() = default;
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void Success(const EncodableValue& result = EncodableValue());
  // An empty message travels as null.
  void Error(const std::string& code, const std::string& message = std::string(),
             const EncodableValue& details = EncodableValue());
  void NotImplemented();

  bool answered() const { return _answered.load(); }

 protected:
  virtual void SuccessInternal(const EncodableValue& result) = 0;
  virtual void ErrorInternal(const std::string& code, const std::string& message,
                             const EncodableValue& details) = 0;
  virtual void NotImplementedInternal() = 0;

 private:
  std::atomic<bool> _answered{false};
};

// A MethodResult that hands each answer to a function; a missing function ignores that answer.
class VEYRA_ENGINE_EXPORT MethodResultFunctions : public MethodResult {
 public:
  using SuccessHandler = std::function<void(const EncodableValue& result)>;
  using ErrorHandler = std::function<void(const std::string& code, const std::string& message,
                                          const EncodableValue& details)>;
  using NotImplementedHandler = std::function<void()>;

  MethodResultFunctions(SuccessHandler on_success, ErrorHandler on_error,
                        NotImplementedHandler on_not_implemented)
      : _on_success(std::move(on_success)),
        _on_error(std::move(on_error)),
        _on_not_implemented(std::move(on_not_implemented)) {}

 protected:
  void SuccessInternal(const EncodableValue& result) override {
    if (_on_success) _on_success(result);
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const EncodableValue& details) override {
    if (_on_error) _on_error(code, message, details);
  }
  void NotImplementedInternal() override {
    if (_on_not_implemented) _on_not_implemented();
  }

 private:
  SuccessHandler _on_success;
  ErrorHandler _on_error;
  NotImplementedHandler _on_not_implemented;
};

}  // namespace engine
