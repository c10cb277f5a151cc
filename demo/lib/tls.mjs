// The demo service's https certificate: the loopback certificate that scripts/build.sh makes in
// build/demo-keys/ (demo and test builds trust exactly that one for release downloads).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DEMO_KEYS_DIR = path.join(REPO, 'build', 'demo-keys');

/** { cert, key, port } from the given files (the build's by default), or null when they are missing. */
export function demoTls({ certFile, keyFile, port } = {}) {
  const cert = certFile ?? path.join(DEMO_KEYS_DIR, 'demo-tls.crt');
  const key = keyFile ?? path.join(DEMO_KEYS_DIR, 'demo-tls.key');
  if (!fs.existsSync(cert) || !fs.existsSync(key)) return null;
  return { cert: fs.readFileSync(cert), key: fs.readFileSync(key), port };
}
