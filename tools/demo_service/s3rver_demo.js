'use strict';
// The object storage of the demo run: s3rver on a free loopback port with one bucket.
//   node s3rver_demo.js <s3rver module folder> <data folder> <bucket>
// Prints "listening <port>" once it accepts connections; ends on SIGTERM or SIGINT.

const [, , modulePath, directory, bucket] = process.argv;
const S3rver = require(modulePath);

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  configureBuckets: [{name: bucket, configs: []}],
});

server.run().then(
    ({port}) => console.log(`listening ${port}`),
    error => {
      console.error(error);
      process.exit(1);
    },
);
process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
