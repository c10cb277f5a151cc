// Real-window test: the game window's assembled scripts run in WebKitGTK, in the program's private
// script world of the top frame, on the demo service's scoreboard fixture page, with the real
// command table. A probe in the same world reports what the card looks like; the page's own world
// sees none of it.
// Usage (on an Xvfb screen, tests/tools/with-display.sh): node game_scripts.test.mjs <bridge_probe> <scripts-dir> <resource-dir>
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDemoService } from '../../demo/service.mjs';
import { endProgram, programHomeEnv, removeProgramFolder, spawnProgram } from './program_process.mjs';

const [probe, scriptsDir, resourceDir] = process.argv.slice(2);
const HERE = path.dirname(fileURLToPath(import.meta.url));

// Reports the card a few seconds after the page loaded, as one dbg_log line.
const REPORT = `;(function () {
  if (window.top !== window) return;
  setTimeout(function () {
    var card = document.getElementById('__iso_card');
    var rows = document.querySelectorAll('#__iso_card #box_commentaries li');
    var shown = Array.prototype.filter.call(document.body.children, function (el) { return getComputedStyle(el).display !== 'none'; })
      .map(function (el) { return el.id; }).sort();
    var sound = 'none';
    // A sound as the card plays it: from the core as a data URL, decoded into a blob: URL.
    window.tarvik.invoke('get_event_sounds', { names: ['event 1'] }).then(function (sounds) {
      var parts = /^data:([^;]+);base64,(.*)$/.exec(sounds['event 1'] || '');
      if (!parts) { sound = 'not answered'; return; }
      var binary = atob(parts[2]);
      var bytes = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      var audio = new Audio(URL.createObjectURL(new Blob([bytes], { type: parts[1] })));
      audio.addEventListener('ended', function () { sound = 'ended'; });
      audio.addEventListener('error', function () { sound = 'error ' + (audio.error && audio.error.code); });
      audio.play().then(function () { if (sound === 'none') sound = 'playing'; }, function (e) { sound = 'refused ' + e.name; });
      window.__probeAudio = audio;
    });
    new Promise(function (resolve) {
      var waited = 0;
      var check = setInterval(function () {
        waited += 100;
        if (sound === 'ended' || sound.indexOf('error') === 0 || sound.indexOf('refused') === 0 || waited >= 5000) {
          clearInterval(check);
          resolve();
        }
      }, 100);
    }).then(function () {
      return window.tarvik.invoke('get_event_icons', { iconType: 'svg' });
    }).then(function (icons) {
      // The card asks for icons after its settings are read; here the probe asks itself.
      return Object.keys(icons).length;
    }).then(function (iconCount) {
      return window.tarvik.invoke('dbg_log', { msg: '[probe] ' + JSON.stringify({
        card: card ? Array.prototype.map.call(card.children, function (c) { return c.id; }) : null,
        curtain: getComputedStyle(document.documentElement).visibility === 'hidden',
        bar: Array.prototype.map.call((document.getElementById('__iso_bar') || { children: [] }).children, function (b) { return b.id; }),
        rows: rows.length,
        shown: shown,
        attempts: window.__isoT,
        iconCount: iconCount,
        added: (document.getElementById('__iso_added') || {}).textContent || null,
        backdrop: (document.getElementById('__iso_bg') || { style: {} }).style.background || null,
        pageSees: document.documentElement.getAttribute('data-page-sees'),
        sound: sound,
        duration: window.__probeAudio ? window.__probeAudio.duration : null,
      }) });
    });
  }, 3000);
})();`;

// The page's own world looks for the scripts' globals and the page API, and writes what it saw
// on the root element, which both worlds share.
const PAGE_WORLD_PROBE = `<script>setTimeout(function () {
  document.documentElement.setAttribute('data-page-sees', [typeof window.__isoT, typeof window.tarvik, typeof window.__oddsRt].join(','));
}, 3000);</script>`;

test('the card is built in WebKitGTK from the private script world', async () => {
  const demo = await startDemoService({ port: 0, speed: 0 });
  const dir = mkdtempSync(path.join(tmpdir(), 'tarvik-gamescripts-'));
  let child;
  try {
    const state = await (await fetch(`${demo.baseUrl}/__control/state`)).json();
    const game = state.games.find((g) => g.id === 1001);
    const pageUrl = `${demo.baseUrl}${game.g_id}?static=1`;
    // A static page cannot carry the probe; serve the fixture's markup with the probe appended.
    const html = (await (await fetch(pageUrl)).text()).replace('</body>', PAGE_WORLD_PROBE + '</body>');
    const http = await import('node:http');
    const server = http.createServer((req, res) => {
      if (req.url === '/page') {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        return res.end(html);
      }
      // Everything else (styles, icons, frames) comes from the demo service.
      fetch(demo.baseUrl + req.url).then(async (r) => {
        res.writeHead(r.status, { 'Content-Type': r.headers.get('content-type') || 'application/octet-stream' });
        res.end(Buffer.from(await r.arrayBuffer()));
      }, () => { res.writeHead(502); res.end(); });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

    const prefix = 'window.__ISOLATE_SCRAPER=true; window.__commentaryGameId=1001; window.__commentarySlotId=0; \n';
    const top = path.join(dir, 'top.js');
    const frames = path.join(dir, 'frames.js');
    const scripts = readFileSync(path.join(scriptsDir, 'isolation.js'), 'utf8') + '\n'
      + readFileSync(path.join(scriptsDir, 'odds-inject.js'), 'utf8');
    writeFileSync(top, prefix + scripts + '\n' + REPORT);
    // The scripts belong to the top frame's private world only: a second copy in the all-frames
    // world would run again in the top frame, on the same DOM.
    writeFileSync(frames, '');
    // The resource directory: the built icons, and a short MP3 as the first event sound
    // (data/beep.mp3: 0.4 s of an 880 Hz tone, encoded with lame).
    const resources = path.join(dir, 'resources');
    mkdirSync(path.join(resources, 'Sounds'), { recursive: true });
    mkdirSync(path.join(resources, 'Images'), { recursive: true });
    symlinkSync(path.join(resourceDir, 'Images', 'Icons'), path.join(resources, 'Images', 'Icons'));
    copyFileSync(path.join(HERE, 'data', 'beep.mp3'), path.join(resources, 'Sounds', 'event 1.mp3'));
    // The probe runs until the page has reported (or its own 60 s limit on a loaded machine).
    child = spawnProgram(probe, [`http://127.0.0.1:${server.address().port}/page`, top, frames, '60'], {
      env: { ...programHomeEnv(dir), TARVIK_RESOURCE_DIR: resources },
    });
    let stderr = '';
    child.stderr.on('data', (d) => {
      stderr += d;
      if (/^\[probe\] .*\n/m.test(stderr)) child.kill('SIGTERM');
    });
    const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal === 'SIGTERM' ? 0 : c)));
    server.close();
    assert.equal(code, 0, stderr);
    const line = stderr.split('\n').find((l) => l.startsWith('[probe] '));
    assert.ok(line, stderr);
    const seen = JSON.parse(line.slice('[probe] '.length));
    assert.deepEqual(seen.card, ['box_commentaries', '__iso_scorerow', '__iso_teamrow', 'stats_wrapper']);
    assert.equal(seen.curtain, false);
    assert.deepEqual(seen.bar, ['__stats_toggle', '__iso_cog', '__iso_min', '__iso_close']);
    assert.ok(seen.rows > 10, `${seen.rows} rows in the card`);
    assert.deepEqual(seen.shown, ['__iso_bar', '__iso_bg', '__iso_card']);
    assert.equal(seen.attempts, 0, 'isolated at the first attempt');
    assert.equal(seen.iconCount, 26, 'the icon command answers every SVG icon');
    assert.match(seen.added, /^\+\d+:\d\d$/);
    assert.match(seen.backdrop, /^rgba?\(/);
    assert.equal(seen.pageSees, 'undefined,undefined,undefined', 'the page\'s own scripts see none of the program\'s globals');
    assert.equal(seen.sound, 'ended', 'an MP3 event sound plays to its end from a blob: URL');
    assert.ok(seen.duration > 0.4 && seen.duration < 0.6, `decoded: ${seen.duration} s`);
  } finally {
    await endProgram(child);
    await demo.close();
    removeProgramFolder(dir);
  }
});
