/*
 * Turns a transport failure into a shared error object. The failure's kind picks the code and
 * text; a bad response is looked up by HTTP status first and falls back to the status text it came
 * with. The printable form is composed once, at construction, from whichever of code and message
 * is present.
 */
#include "commons/network/app_exception.h"

#include <map>

#include "commons/network/http/transport_error.h"

namespace {

// Fixed texts for the HTTP statuses the service is known to answer with.
const std::map<int, const char*>& statusTexts() {
  static const std::map<int, const char*> texts{
      {400, "请求语法错误"},   {401, "没有权限"},       {403, "服务器拒绝执行"},
      {404, "无法连接服务器"}, {405, "请求方法被禁止"}, {500, "服务器内部错误"},
      {502, "无效的请求"},     {503, "服务器异常"},     {505, "不支持HTTP协议请求"},
  };
  return texts;
}

std::shared_ptr<AppException> badRequest(int code, const char* text) {
  return std::make_shared<BadRequestException>(code, QString::fromUtf8(text));
}

}  // namespace

// `_what` is built by toString(), which reads `_code` and `_msg`, so both must stay declared
// before it.
AppException::AppException(std::optional<int> code, std::optional<QString> msg)
    : _code(code), _msg(std::move(msg)), _what(toString().toStdString()) {}

QString AppException::toString() const {
  QString text;
  if (_code) text += QStringLiteral("(%1)").arg(*_code);
  if (_msg) text += *_msg;
  return text;
}

std::shared_ptr<AppException> AppException::create(const TransportError& error) {
  using Kind = TransportError::Kind;
  switch (error.kind) {
    case Kind::connectionTimeout:
      return badRequest(0, "连接超时");
    case Kind::sendTimeout:
      return badRequest(1, "请求超时");
    case Kind::receiveTimeout:
      return badRequest(2, "响应超时");
    case Kind::badCertificate:
      return badRequest(3, "证书错误");
    case Kind::cancelled:
      return badRequest(5, "请求取消");
    case Kind::connectionError:
      return std::make_shared<AppException>(6, QStringLiteral("连接异常"));
    case Kind::badResponse: {
      // With neither code nor message, this error prints as an empty text.
      if (!error.status) return std::make_shared<AppException>(std::nullopt, std::nullopt);
      const auto known = statusTexts().find(*error.status);
      if (known != statusTexts().end()) return badRequest(known->first, known->second);
      // A status outside the table keeps its number: 418 with the text "Teapot" prints as
      // "(418)Teapot".
      return std::make_shared<AppException>(*error.status, error.statusText);
    }
    case Kind::other:
      break;
  }
  QString text = QStringLiteral("网络异常");
  if (!error.message.isEmpty()) text += QStringLiteral(": ") + error.message;
  return std::make_shared<AppException>(7, text);
}
