'use strict';
// Loopback S3 server for tests: s3rver on a free port, with a journal of the requests it was
// sent and a switch that holds chosen requests until the test lets them go; held requests are
// then answered 503 without being stored.
//   node s3_server.js <s3rver module folder> <data folder> <port, 0 for any> <bucket>...
// Prints "listening <port>" once it accepts connections.
// Control: GET /__fixture/journal, GET /__fixture/held, POST /__fixture/release,
//          POST /__fixture/hold?method=PUT&partNumber=2 (or &rangeFrom=5242880)

const [, , modulePath, directory, port, ...buckets] = process.argv;
const S3rver = require(modulePath);

const journal = [];
let holdRule = null;
let held = [];

function asList(value) {
  if (value === undefined) return [];
  return [].concat(value);
}

function shouldHold(ctx) {
  if (!holdRule || ctx.method !== holdRule.method) return false;
  if (holdRule.partNumbers.length && !holdRule.partNumbers.includes(ctx.query.partNumber)) {
    return false;
  }
  if (holdRule.rangeFrom.length) {
    const match = /^bytes=(\d+)-/.exec(ctx.get('range'));
    if (!match || !holdRule.rangeFrom.includes(match[1])) return false;
  }
  return true;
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
  if (shouldHold(ctx)) {
    await new Promise(resolve => held.push(resolve));
    await drain(ctx.req);
    ctx.status = 503;
    ctx.type = 'application/xml';
    ctx.body = '<?xml version="1.0" encoding="UTF-8"?>\n' +
        '<Error><Code>SlowDown</Code><Message>Held by the test</Message></Error>';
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
