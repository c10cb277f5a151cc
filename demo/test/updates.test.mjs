// The release routes over the demo's https listener: no update by default, a manifest and files
// put there by the control API, and the knobs for slow, hanging and tampered downloads.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { startDemo } from '../test-harness.mjs';

let t;
let dir;
let ca;
before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), 'demo-tls-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', path.join(dir, 'k.pem'), '-out', path.join(dir, 'c.pem')],
  { stdio: 'ignore' });
  ca = readFileSync(path.join(dir, 'c.pem'));
  t = await startDemo({ tls: { cert: ca, key: readFileSync(path.join(dir, 'k.pem')) } });
});
after(async () => { await t.demo.close(); rmSync(dir, { recursive: true, force: true }); });
beforeEach(async () => { await t.control('reset', {}); });

function get(pathname, { timeoutMs = 3000 } = {}) {
  return new Promise((resolve, reject) => {
    const req = https.get(`${t.demo.tlsUrl}${pathname}`, { ca }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    });
    req.setTimeout(timeoutMs, () => req.destroy(new Error('timed out')));
    req.on('error', reject);
  });
}

test('the https listener answers no update by default, then what the control API put there', async () => {
  assert.match(t.demo.tlsUrl, /^https:\/\/127\.0\.0\.1:\d+$/);
  assert.equal((await get('/updates/linux-x86_64/latest.json')).status, 204);
  const manifest = { version: '2.2.17', platforms: { 'linux-x86_64': { url: `${t.demo.tlsUrl}/updates/files/p.tar.gz`, signature: 'c2ln' } } };
  const bytes = Buffer.from('package bytes');
  await t.control('updates', { manifest, files: { 'p.tar.gz': bytes.toString('base64') } });
  const got = await get('/updates/linux-x86_64/latest.json');
  assert.equal(got.status, 200);
  assert.deepEqual(JSON.parse(got.body), manifest);
  assert.deepEqual((await get('/updates/files/p.tar.gz')).body, bytes);
  assert.equal((await get('/updates/files/other.tar.gz')).status, 404);
});

test('downloads can be tampered with, slowed down or left hanging', async () => {
  const bytes = Buffer.alloc(64, 7);
  await t.control('updates', { files: { 'p.tar.gz': bytes.toString('base64') }, tamper: true });
  const tampered = (await get('/updates/files/p.tar.gz')).body;
  assert.equal(tampered.length, bytes.length);
  assert.equal(tampered.filter((b, i) => b !== bytes[i]).length, 1, 'exactly one byte differs');

  await t.control('updates', { tamper: false, delay: 300 });
  const started = Date.now();
  assert.deepEqual((await get('/updates/files/p.tar.gz')).body, bytes);
  assert.ok(Date.now() - started >= 290, 'delayed');

  await t.control('updates', { delay: 0, hang: true });
  await assert.rejects(get('/updates/files/p.tar.gz', { timeoutMs: 500 }), /timed out/);
  await assert.rejects(t.control('updates', { delay: -1 }), /delay/);
});

test('a release folder of make-release.sh is served from this listener, and a large package fits', async () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'demo-release-'));
  try {
    const name = 'tarvik-skelmar-2.2.17-linux-x86_64.tar.gz';
    const bytes = Buffer.alloc(3 * 1024 * 1024, 9);  // over the control API's usual 1 MiB
    writeFileSync(path.join(folder, name), bytes);
    const made = { version: '2.2.17', notes: null, pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url: `https://releases.example/tarvik/${name}`, signature: 'c2ln' } } };
    writeFileSync(path.join(folder, 'latest.json'), JSON.stringify(made));
    const put = await t.control('updates', { release: folder });
    assert.deepEqual(put.updates.files, [name]);
    const manifest = JSON.parse((await get('/updates/linux-x86_64/latest.json')).body);
    assert.equal(manifest.platforms['linux-x86_64'].url, `${t.demo.tlsUrl}/updates/files/${name}`);
    assert.equal(manifest.platforms['linux-x86_64'].signature, 'c2ln');
    assert.deepEqual((await get(`/updates/files/${name}`)).body, bytes);

    await assert.rejects(t.control('updates', { release: path.join(folder, 'nothing-here') }), /cannot read .*latest\.json/);
    // a package of several MiB as base64 in the body
    const big = Buffer.alloc(5 * 1024 * 1024, 3);
    assert.ok((await t.control('updates', { files: { 'big.tar.gz': big.toString('base64') } })).ok);
    assert.deepEqual((await get('/updates/files/big.tar.gz', { timeoutMs: 20000 })).body, big);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
