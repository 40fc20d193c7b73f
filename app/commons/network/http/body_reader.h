#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>

// Reads a long answer's body on the worker in place of the whole-body JSON parse, for a caller
// that takes the bulk of the answer (a list of thousands of records) straight from the bytes.
// read() returns what the interceptors, the session check and the caller's record decoder then
// see: the envelope without the part the reader kept for its caller, or, when the reader leaves
// the answer to the ordinary path, the body as decodeBody gives it.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Called once per answer, on a worker thread; the caller reads the reader's own result after
  // the request has completed.
  virtual nlohmann::ordered_json read(const QByteArray& bytes) = 0;
};
