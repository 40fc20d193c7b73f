#pragma once

#include <chrono>
#include <functional>

class QNetworkReply;

// Ends the wait for an answer's head at `limit` after the request went out whole. Qt tells
// nothing of a head until it has ended: it reads a head a byte at a time (on a plain connection
// one system call a byte, for as long as a byte is waiting), so a server that sends head lines
// without end would hold the reply, and a core, until a time-out meant for silence. A server
// still silent at the limit cannot be told from one whose head has not ended, and is as late.
// `tooLate` runs once, on the reply's thread, when the limit has passed with no head; the caller
// ends the reply. Each request sent (again, after a redirect Qt follows) starts the limit anew.
// The guard goes with the reply.
void guardAnswerHead(QNetworkReply& reply, std::chrono::milliseconds limit,
                     std::function<void()> tooLate);
