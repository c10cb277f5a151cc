#!/usr/bin/env node
// Starts the demo service from the command line:
//   node demo/server.mjs [--port 8787] [--host 127.0.0.1] [--cross-port N] [--seed N] [--speed X]
//                        [--ht-seconds N] [--tls-port N] [--tls-cert FILE --tls-key FILE] [--verbose]
// Prints "[demo] listening on http://HOST:PORT" once ready (then the cross-origin listener and the
// default fixture page), and stops on SIGINT or SIGTERM. The https listener (release manifest and
// packages, default port PORT+2) uses the certificate that scripts/build.sh makes in
// build/demo-keys/ unless another is given; without one it does not start.

import { startDemoService } from './service.mjs';
import { demoTls } from './lib/tls.mjs';

function parseArgs(argv) {
  const opts = {};
  const num = (name, v) => {
    const n = Number(v);
    if (v === undefined || !Number.isFinite(n)) { process.stderr.write(`[demo] ${name} needs a number\n`); process.exit(2); }
    return n;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const [flag, inline] = a.includes('=') ? [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)] : [a, undefined];
    const value = () => (inline !== undefined ? inline : argv[++i]);
    switch (flag) {
      case '--port': opts.port = num(flag, value()); break;
      case '--host': opts.host = value(); break;
      case '--cross-port': opts.crossPort = num(flag, value()); break;
      case '--seed': opts.seed = num(flag, value()); break;
      case '--speed': opts.speed = num(flag, value()); break;
      case '--ht-seconds': opts.htSeconds = num(flag, value()); break;
      case '--tls-port': opts.tlsPort = num(flag, value()); break;
      case '--tls-cert': opts.tlsCert = value(); break;
      case '--tls-key': opts.tlsKey = value(); break;
      case '--verbose': opts.verbose = true; break;
      case '-h': case '--help':
        process.stdout.write('usage: node demo/server.mjs [--port 8787] [--host 127.0.0.1] [--cross-port N] [--seed N] [--speed X] [--ht-seconds N] [--tls-port N] [--tls-cert FILE --tls-key FILE] [--verbose]\n');
        process.exit(0);
        break;
      default:
        process.stderr.write(`[demo] unknown argument: ${a}\n`);
        process.exit(2);
    }
  }
  return opts;
}

const opts = parseArgs(process.argv.slice(2));
opts.tls = demoTls({ certFile: opts.tlsCert, keyFile: opts.tlsKey, port: opts.tlsPort });
if (!opts.tls && (opts.tlsCert || opts.tlsKey)) {
  process.stderr.write('[demo] cannot read the https certificate\n');
  process.exit(2);
}
delete opts.tlsCert;
delete opts.tlsKey;
delete opts.tlsPort;
let demo;
try {
  demo = await startDemoService(opts);
} catch (err) {
  process.stderr.write(`[demo] cannot start: ${err.message}\n`);
  process.exit(1);
}
process.stdout.write(`[demo] listening on ${demo.baseUrl}\n`);
process.stdout.write(`[demo] cross-origin frames on ${demo.crossOriginUrl}\n`);
if (demo.tlsUrl) process.stdout.write(`[demo] release updates on ${demo.tlsUrl}\n`);
process.stdout.write(`[demo] fixture page ${demo.fixtureUrl}\n`);
process.stdout.write('[demo] demo account demo@tarvik.test / demo1234\n');

let stopping = false;
const stop = async () => {
  if (stopping) return;
  stopping = true;
  await demo.close();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
