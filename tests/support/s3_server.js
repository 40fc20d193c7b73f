'use strict';
// Loopback S3 server for tests: s3rver on a free port, with a journal of the requests it was
// sent and a switch that holds chosen requests until the test lets them go; held requests are
// then answered 503 without being stored. Another switch trickles the bodies of chosen replies,
// a byte at a time, as a store or a path that keeps a connection alive without ever finishing.
// A third makes the completions of multipart uploads late, as a store assembling large uploads
// does: it sends nothing for a while, or blanks now and then before the answer, as S3 does.
// A fourth never answers chosen requests, as a store that works on them for ever, keeping the
// connection open with an interim "102 Processing" now and then, or with a "200" head and then a
// blank now and then, or never ends its answer: a head of the status asked for and then a
// document that goes on for ever, a few bytes now and then. A fifth refuses chosen requests with
// an error whose whole document has the length asked for, to try the bound of a client's answers.
// It also aborts multipart uploads as S3 does
// (DELETE ?uploadId=), which s3rver lacks: the upload's parts go, and later parts or a
// completion of that upload are answered NoSuchUpload.
//   node s3_server.js <s3rver module folder> <data folder> <port, 0 for any> <bucket>...
// Prints "listening <port>" once it accepts connections.
// Control: GET /__fixture/journal, GET /__fixture/held, POST /__fixture/release,
//          POST /__fixture/hold?method=PUT&partNumber=2 (or &rangeFrom=5242880),
//          POST /__fixture/trickle?method=GET&rangeFrom=0&interval=1000&bytes=1
//            (milliseconds between pieces of that many bytes)
//          POST /__fixture/late?duration=4500&blankEvery=100 (milliseconds; no blanks when 0)
//          POST /__fixture/endless?method=PUT&partNumber=1&answer=blanks&every=500
//            (or method=GET&rangeFrom=0, or method=POST&completion=1 for the completions of
//            multipart uploads; answer=processing, or answer=document&status=503&bytes=40;
//            milliseconds)
//          POST /__fixture/sized?method=GET&rangeFrom=0&status=503&code=SlowDown&length=1048576

const fs = require('fs');
const path = require('path');
const {Readable} = require('stream');

const [, , modulePath, directory, port, ...buckets] = process.argv;
const S3rver = require(modulePath);

// A test program that ends without stopping its server (one kept for the whole process) leaves
// no server behind: once the test program is gone, so is this one.
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) process.exit(0);
}, 500).unref();

const journal = [];
let holdRule = null;
let trickleRule = null;
let lateRule = null;
let endlessRule = null;
let sizedRule = null;
let held = [];
const aborted = new Set();

function replyError(ctx, status, code, message) {
  ctx.status = status;
  ctx.type = 'application/xml';
  ctx.body = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      `<Error><Code>${code}</Code><Message>${message}</Message></Error>`;
}

// AbortMultipartUpload: s3rver keeps an upload's parts in <bucket>/._S3rver_uploads/<id>.
function abortUpload(ctx, bucket, uploadId) {
  const folder = path.join(directory, bucket, '._S3rver_uploads', uploadId);
  if (!/^[0-9a-f]+$/.test(uploadId) || !fs.existsSync(folder)) {
    replyError(ctx, 404, 'NoSuchUpload', 'The specified upload does not exist.');
    return;
  }
  fs.rmSync(folder, {recursive: true, force: true});
  aborted.add(uploadId);
  ctx.status = 204;
}

function asList(value) {
  if (value === undefined) return [];
  return [].concat(value);
}

function matches(rule, ctx) {
  if (!rule || ctx.method !== rule.method) return false;
  if (rule.completion && typeof ctx.query.uploadId !== 'string') return false;
  if (rule.partNumbers.length && !rule.partNumbers.includes(ctx.query.partNumber)) {
    return false;
  }
  if (rule.rangeFrom.length) {
    const match = /^bytes=(\d+)-/.exec(ctx.get('range'));
    if (!match || !rule.rangeFrom.includes(match[1])) return false;
  }
  return true;
}

function shouldHold(ctx) {
  return matches(holdRule, ctx);
}

// A reply's body `size` bytes at a time, `interval` milliseconds apart; it stops when the client
// goes (the server then destroys the stream).
function trickled(body, interval, size) {
  const source = typeof body === 'string' || Buffer.isBuffer(body) ? [Buffer.from(body)] : body;
  async function* bytes() {
    for await (const chunk of source) {
      const piece = Buffer.from(chunk);
      for (let i = 0; i < piece.length; i += size) {
        yield piece.subarray(i, i + size);
        await new Promise(resolve => setTimeout(resolve, interval));
      }
    }
  }
  return Readable.from(bytes(), {objectMode: false});
}

function sleep(milliseconds) {
  return new Promise(resolve => setTimeout(resolve, milliseconds));
}

// A reply's body after `duration` milliseconds of blanks, one every `every` milliseconds, the
// first at once.
function keptAlive(body, every, duration) {
  const source = typeof body === 'string' || Buffer.isBuffer(body) ? [Buffer.from(body)] : body;
  async function* bytes() {
    const until = Date.now() + duration;
    while (Date.now() < until) {
      yield Buffer.from(' ');
      await sleep(Math.min(every, Math.max(until - Date.now(), 0)));
    }
    for await (const chunk of source) yield Buffer.from(chunk);
  }
  return Readable.from(bytes(), {objectMode: false});
}

// The endless document's bytes, `size` of them from `offset` on: an XML head and then one element
// after another.
const documentHead = '<?xml version="1.0" encoding="UTF-8"?>\n<Working>';
const documentPiece = '<Still>working</Still>';
function documentBytes(offset, size) {
  let text = '';
  while (text.length < size) {
    const at = offset + text.length;
    text += at < documentHead.length ?
        documentHead.slice(at) :
        documentPiece.slice((at - documentHead.length) % documentPiece.length);
  }
  return Buffer.from(text.slice(0, size));
}

// Never answers: once the request is read whole, sends an interim "102 Processing", or a "200"
// head and a blank, or a head of `rule.status` and `rule.bytes` bytes of a document that never
// ends, at once and then every `every` milliseconds until the client goes.
async function answerEndlessly(ctx, rule) {
  const {answer, every} = rule;
  await drain(ctx.req);
  ctx.respond = false;
  const response = ctx.res;
  if (answer === 'blanks') response.writeHead(200, {'Content-Type': 'application/xml'});
  if (answer === 'document') response.writeHead(rule.status, {'Content-Type': 'application/xml'});
  let sent = 0;
  const keepOpen = () => {
    if (answer === 'blanks') {
      response.write(' ');
    } else if (answer === 'document') {
      response.write(documentBytes(sent, rule.bytes));
      sent += rule.bytes;
    } else {
      response.writeProcessing();
    }
  };
  keepOpen();
  const timer = setInterval(keepOpen, every);
  await new Promise(resolve => response.on('close', resolve));
  clearInterval(timer);
}

// An error of `rule.status` naming `rule.code`, its document padded to exactly `rule.length`
// bytes, sent whole with its length.
async function answerSized(ctx, rule) {
  await drain(ctx.req);
  const head = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      `<Error><Code>${rule.code}</Code><Message>Refused by the test</Message><Padding>`;
  const tail = '</Padding></Error>';
  const fill = rule.length - head.length - tail.length;
  if (fill < 0) throw new Error(`no error document of ${rule.length} bytes`);
  ctx.status = rule.status;
  ctx.type = 'application/xml';
  ctx.body = Buffer.from(head + 'x'.repeat(fill) + tail);
}

// Reads and drops a request's body, so that a reply to it is not lost to a reset connection.
function drain(request) {
  return new Promise(resolve => {
    request.on('data', () => {});
    request.on('end', resolve);
    request.on('error', resolve);
    request.on('close', resolve);
    request.resume();
  });
}

function control(ctx) {
  const action = ctx.path.slice('/__fixture/'.length);
  ctx.type = 'application/json';
  if (action === 'journal') {
    ctx.body = JSON.stringify(journal);
  } else if (action === 'held') {
    ctx.body = JSON.stringify({held: held.length});
  } else if (action === 'hold') {
    holdRule = {
      method: ctx.query.method,
      partNumbers: asList(ctx.query.partNumber),
      rangeFrom: asList(ctx.query.rangeFrom),
    };
    ctx.body = '{}';
  } else if (action === 'trickle') {
    trickleRule = {
      method: ctx.query.method,
      partNumbers: asList(ctx.query.partNumber),
      rangeFrom: asList(ctx.query.rangeFrom),
      interval: Number(ctx.query.interval),
      bytes: Number(ctx.query.bytes || 1),
    };
    ctx.body = '{}';
  } else if (action === 'late') {
    lateRule = {duration: Number(ctx.query.duration), blankEvery: Number(ctx.query.blankEvery)};
    ctx.body = '{}';
  } else if (action === 'endless') {
    endlessRule = {
      method: ctx.query.method,
      partNumbers: asList(ctx.query.partNumber),
      rangeFrom: asList(ctx.query.rangeFrom),
      completion: ctx.query.completion === '1',
      answer: ctx.query.answer,
      every: Number(ctx.query.every),
      status: Number(ctx.query.status || 200),
      bytes: Number(ctx.query.bytes || 1),
    };
    ctx.body = '{}';
  } else if (action === 'sized') {
    sizedRule = {
      method: ctx.query.method,
      partNumbers: asList(ctx.query.partNumber),
      rangeFrom: asList(ctx.query.rangeFrom),
      status: Number(ctx.query.status),
      code: ctx.query.code,
      length: Number(ctx.query.length),
    };
    ctx.body = '{}';
  } else if (action === 'release') {
    holdRule = null;
    const waiting = held;
    held = [];
    waiting.forEach(resolve => resolve());
    ctx.body = '{}';
  } else {
    ctx.status = 404;
    ctx.body = '{}';
  }
}

const server = new S3rver({
  address: '127.0.0.1',
  port: Number(port),
  silent: true,
  directory,
  configureBuckets: buckets.map(name => ({name, configs: []})),
});

server.middleware.unshift(async (ctx, next) => {
  if (ctx.path.startsWith('/__fixture/')) return control(ctx);
  journal.push({method: ctx.method, url: ctx.url, headers: ctx.headers});
  const [, bucket, ...key] = ctx.path.split('/');
  const uploadId = ctx.query.uploadId;
  if (typeof uploadId === 'string' && buckets.includes(bucket) && key.length > 0) {
    if (ctx.method === 'DELETE') return abortUpload(ctx, bucket, uploadId);
    if (aborted.has(uploadId)) {
      await drain(ctx.req);
      return replyError(ctx, 404, 'NoSuchUpload', 'The specified upload does not exist.');
    }
  }
  if (matches(endlessRule, ctx)) return answerEndlessly(ctx, endlessRule);
  if (matches(sizedRule, ctx)) return answerSized(ctx, sizedRule);
  // CompleteMultipartUpload: stored at once, answered late.
  if (lateRule && ctx.method === 'POST' && typeof uploadId === 'string') {
    const {duration, blankEvery} = lateRule;
    await next();
    if (blankEvery > 0 && ctx.status >= 200 && ctx.status < 300 && ctx.body != null) {
      ctx.body = keptAlive(ctx.body, blankEvery, duration);
    } else {
      await sleep(duration);
    }
    return;
  }
  if (matches(trickleRule, ctx)) {
    const {interval, bytes} = trickleRule;
    await next();
    if (ctx.status >= 200 && ctx.status < 300 && ctx.body != null) {
      const length = ctx.length;
      ctx.body = trickled(ctx.body, interval, bytes);
      if (length !== undefined) ctx.length = length;
    }
    return;
  }
  if (shouldHold(ctx)) {
    await new Promise(resolve => held.push(resolve));
    await drain(ctx.req);
    replyError(ctx, 503, 'SlowDown', 'Held by the test');
    return;
  }
  await next();
});

server.run().then(
    ({port}) => console.log(`listening ${port}`),
    error => {
      console.error(error);
      process.exit(1);
    },
);
process.on('SIGTERM', () => process.exit(0));
