// Real-window test of the self-update: a per-user install of this build in a temporary data home,
// the demo service's https listener offering a newer signed package (a small stand-in program that
// writes a marker when it starts). The sign-in page installs it at start-up: the program ends, the
// stand-in runs, `current` points at the new version and the old version's folder stays. A tampered
// package and one signed with another key are refused: the sign-in page says it could not update
// and the user signs in as usual.
// Then a release of this very build, made by scripts/make-release.sh and put on the demo service as
// a release folder: a copy started from the build folder is not offered it (and downloads nothing),
// the installed copy installs it and starts again from the new version's folder.
// Runs under xvfb-run inside tests/tools/with-keyring.sh.
// Usage: node self_update_demo.test.mjs <build dir> <service base URL>
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { realWindowTest } from './diagnostics.mjs';
import { colourCount, geometry, screenshot, waitFor, waitForWindow } from './desktop_tools.mjs';
import {
  errorPixelsOnStatusLine, openEmailView, startDemoOnBuildAddress, stopProgram, typeSignIn,
} from './demo_session.mjs';
import { removeProgramFolder, spawnProgram } from './program_process.mjs';

const [buildDir, serviceBaseUrl] = process.argv.slice(2);
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const run = promisify(execFile);
const NEW_VERSION = '2.2.17';

// A fresh data, configuration and cache home with this build installed for the user.
async function installedHome(work, name) {
  const home = path.join(work, name);
  const env = {
    ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), NO_AT_BRIDGE: '1',
  };
  delete env.TARVIK_RESOURCE_DIR;
  await run('bash', [path.join(REPO, 'scripts/install-user.sh'), buildDir], { env });
  const root = path.join(env.XDG_DATA_HOME, 'tarvik-skelmar', 'program');
  return { env, root, marker: path.join(env.XDG_DATA_HOME, 'stand-in-started') };
}

// Starts the installed program through its `current` link, as the desktop entry does.
function startInstalled({ env, root }) {
  const child = spawnProgram(path.join(root, 'current', 'bin', 'tarvik-skelmar'), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal ?? code)));
  return { child, stderr: () => stderr, exited };
}

// A signed release of a stand-in program for `version`, made by the project's release script.
async function standInRelease(work, name, key) {
  const prefix = path.join(work, `${name}-prefix`);
  mkdirSync(path.join(prefix, 'bin'), { recursive: true });
  const program = path.join(prefix, 'bin', 'tarvik-skelmar');
  writeFileSync(program, '#!/bin/sh\nprintf "%s\\n" "' + NEW_VERSION + ' started" > "$XDG_DATA_HOME/stand-in-started"\n');
  chmodSync(program, 0o755);
  const out = path.join(work, `${name}-release`);
  const tls = new URL(serviceBaseUrl);
  const urlBase = `https://127.0.0.1:${Number(tls.port) + 2}/updates/files`;
  await run('bash', [path.join(REPO, 'scripts/make-release.sh'), '--key', key, '--url-base', urlBase, '--out', out,
    '--prefix', prefix, '--version', NEW_VERSION, '--notes', 'Stand-in release']);
  const manifest = JSON.parse(readFileSync(path.join(out, 'latest.json'), 'utf8'));
  const file = path.basename(new URL(Object.values(manifest.platforms)[0].url).pathname);
  return { manifest, file, bytes: readFileSync(path.join(out, file)) };
}

function offer(demo, release, { tamper = false, delay = 0 } = {}) {
  demo.ctx.updates.manifest = release.manifest;
  demo.ctx.updates.files.set(release.file, release.bytes);
  demo.ctx.updates.tamper = tamper;
  demo.ctx.updates.delay = delay;
}

realWindowTest('the sign-in page installs a signed update at start-up and refuses bad ones', { timeout: 900000 }, async () => {
  const work = mkdtempSync(path.join(os.tmpdir(), 'tarvik-self-update-'));
  const demoKey = path.join(buildDir, 'demo-keys', 'release.key');
  const good = await standInRelease(work, 'good', demoKey);
  await run('minisign', ['-G', '-W', '-p', path.join(work, 'other.pub'), '-s', path.join(work, 'other.key')]);
  const otherKey = await standInRelease(work, 'other', path.join(work, 'other.key'));

  const demo = await startDemoOnBuildAddress(serviceBaseUrl);
  assert.ok(demo.tlsUrl, 'the demo service listens on https (scripts/build.sh makes its certificate)');
  let running = null;
  try {
    // A good package: the program hands over to the new version and ends.
    const home = await installedHome(work, 'good');
    // The download is slowed down so that the overlay can be seen.
    offer(demo, good, { delay: 4000 });
    running = startInstalled(home);
    await waitForWindow('Login');
    await waitFor('the download to start', () => running.stderr().includes(`[updater] downloading ${NEW_VERSION}`));
    await new Promise((done) => setTimeout(done, 1500));
    await screenshot('self-update-overlay');
    assert.equal(await running.exited, 0, `exit code after the update\n${running.stderr()}`);
    await waitFor('the new version to start', () => existsSync(home.marker));
    assert.equal(readFileSync(home.marker, 'utf8'), `${NEW_VERSION} started\n`);
    assert.equal(readlinkSync(path.join(home.root, 'current')), `versions/${NEW_VERSION}`);
    assert.ok(existsSync(path.join(home.root, 'versions', '2.2.16', 'bin', 'tarvik-skelmar')), 'the old version stays');
    assert.deepEqual(readdirSync(home.root).sort(), ['current', 'versions'], 'the downloaded package is removed');
    for (const line of [`[updater] update available: 2.2.16 -> ${NEW_VERSION}`, `[updater] downloading ${NEW_VERSION}`,
      `[updater] installing ${NEW_VERSION}`]) assert.ok(running.stderr().includes(line + '\n'), line);
    running = null;

    // A tampered package, then one signed with another key: refused, and the user signs in.
    const refusals = [
      { name: 'tampered', release: good, tamper: true, error: 'does not match the download' },
      { name: 'other-key', release: otherKey, tamper: false, error: 'signed with another key' },
    ];
    for (const c of refusals) {
      const refusedHome = await installedHome(work, c.name);
      offer(demo, c.release, { tamper: c.tamper });
      running = startInstalled(refusedHome);
      const win = await geometry(await waitForWindow('Login'));
      await waitFor(`the refused ${c.name} package`, () => running.stderr().includes('[updater] install not done: '));
      assert.match(running.stderr(), new RegExp(`\\[updater\\] install not done: .*${c.error}`));
      assert.equal(readlinkSync(path.join(refusedHome.root, 'current')), 'versions/2.2.16');
      assert.deepEqual(readdirSync(refusedHome.root).sort(), ['current', 'versions'], 'no downloaded file is left');
      assert.deepEqual(readdirSync(path.join(refusedHome.root, 'versions')), ['2.2.16']);
      assert.ok(!existsSync(refusedHome.marker));
      await openEmailView(win);
      await waitFor('the could-not-update note in the error colour', async () => (await errorPixelsOnStatusLine(win)) > 20);
      await screenshot(`self-update-refused-${c.name}`);
      if (c.name === 'other-key') {
        const manifestRequests = () => demo.ctx.requests.filter((r) => r.path.endsWith('/latest.json')).length;
        const checksBefore = manifestRequests();
        await typeSignIn('demo@tarvik.test', 'demo1234');
        const main = await geometry(await waitForWindow('Tarvik Skelmar'));
        await waitFor('the main window to paint its page', async () => (await colourCount(main)) >= 3);
        // The games panel's own check finds the same offer and shows its update button.
        await waitFor('the panel\'s update check', () => manifestRequests() > checksBefore);
        await new Promise((done) => setTimeout(done, 1500));
        await screenshot('self-update-refused-then-signed-in');
      }
      await stopProgram(running);
      running = null;
    }
  } finally {
    await stopProgram(running);
    await demo.close();
    removeProgramFolder(work);
  }
});

// The processes whose program is `executable`, by their ids.
function processesOf(executable) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === executable) found.push(Number(entry));
    } catch { /* gone, or not ours to read */ }
  }
  return found;
}

realWindowTest('a release of this build made by make-release.sh installs; a build-folder copy is not offered it', { timeout: 400000 }, async () => {
  const work = mkdtempSync(path.join(os.tmpdir(), 'tarvik-self-update-real-'));
  const out = path.join(work, 'release');
  // Made for another address: the demo service serves a release folder's packages itself.
  await run('bash', [path.join(REPO, 'scripts/make-release.sh'), '--key', path.join(buildDir, 'demo-keys', 'release.key'),
    '--url-base', 'https://releases.example/tarvik', '--out', out, '--build', buildDir, '--version', NEW_VERSION]);

  const demo = await startDemoOnBuildAddress(serviceBaseUrl);
  let running = null;
  let restarted = [];
  try {
    const put = await fetch(`${serviceBaseUrl}/__control/updates`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ release: out }),
    });
    assert.equal(put.status, 200, await put.text());
    const packageRequests = () => demo.ctx.requests.filter((r) => r.path.startsWith('/updates/files/')).length;

    // A copy started from the build folder cannot install: it is not offered the update.
    const home = path.join(work, 'build-copy');
    const env = {
      ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'), TARVIK_RESOURCE_DIR: path.join(buildDir, 'resources'), NO_AT_BRIDGE: '1',
    };
    const child = spawnProgram(path.join(buildDir, 'tarvik-skelmar'), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    running = { child, stderr: () => stderr, exited: new Promise((resolve) => child.on('exit', (c, sig) => resolve(sig ?? c))) };
    const buildCopyWindow = await geometry(await waitForWindow('Login'));
    await waitFor('the check of the build-folder copy', () => stderr.includes(`[updater] update available: 2.2.16 -> ${NEW_VERSION}, not offered: `));
    assert.match(stderr, /not offered: This copy of Tarvik Skelmar was not installed for this user, so it cannot update itself\./);
    await waitFor('the sign-in page to paint', async () => (await colourCount(buildCopyWindow)) >= 3);
    await screenshot('self-update-build-copy-not-offered');
    assert.ok(!stderr.includes('[updater] downloading'), stderr);
    assert.equal(packageRequests(), 0, 'nothing was downloaded');
    await stopProgram(running);
    running = null;

    // The installed copy installs the real release and starts again from it.
    const installed = await installedHome(work, 'real');
    running = startInstalled(installed);
    await waitForWindow('Login');
    assert.equal(await running.exited, 0, `exit code after the update\n${running.stderr()}`);
    const newProgram = path.join(installed.root, 'versions', NEW_VERSION, 'bin', 'tarvik-skelmar');
    await waitFor('the new version\'s process', () => (restarted = processesOf(newProgram)).length > 0, { timeoutMs: 20000 });
    const restartedWindow = await geometry(await waitForWindow('Login'));
    await waitFor('the new version\'s sign-in page to paint', async () => (await colourCount(restartedWindow)) >= 3);
    await screenshot('self-update-real-release-restarted');
    assert.equal(packageRequests(), 1);
    assert.equal(readlinkSync(path.join(installed.root, 'current')), `versions/${NEW_VERSION}`);
    assert.equal(readFileSync(path.join(installed.root, 'current', 'share', 'tarvik-skelmar', 'VERSION'), 'utf8'), `${NEW_VERSION}\n`);
    assert.deepEqual(readdirSync(installed.root).sort(), ['current', 'versions'], 'the downloaded package is removed');
    assert.deepEqual(readdirSync(path.join(installed.root, 'versions')).sort(), ['2.2.16', NEW_VERSION]);
    for (const line of [`[updater] downloading ${NEW_VERSION}`, `[updater] installing ${NEW_VERSION}`]) {
      assert.ok(running.stderr().includes(line + '\n'), line);
    }
    running = null;
  } finally {
    await stopProgram(running);
    for (const pid of restarted) {
      try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
    }
    await waitFor('the restarted program to end', () => restarted.every((pid) => !existsSync(`/proc/${pid}`)), { timeoutMs: 20000 })
      .catch(() => restarted.forEach((pid) => { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }));
    await demo.close();
    removeProgramFolder(work);
  }
});
