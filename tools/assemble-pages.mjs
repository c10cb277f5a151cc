#!/usr/bin/env node
// Build tool: assembles the program's HTML pages from their source page, the
// logic modules of web/lib and the page's own script parts, into one HTML
// file with one inline script, and copies the browser libraries the pages
// load from the embedded front end.
//
//   node tools/assemble-pages.mjs <out-dir>
//
// The modules are concatenated in dependency order with their import lines
// and `export` words dropped; the page parts follow; everything is wrapped in
// one function so that nothing leaks onto the page's window. Two top-level
// declarations with the same name stop the build: in one scope a later
// function would silently replace an earlier one.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const LIB = path.join(ROOT, 'web', 'lib');
const IMPORT_LINE = /^import\s*\{[\s\S]*?\}\s*from\s*'\.\/([a-z-]+\.mjs)';[ \t]*$/gm;
const MARKER = /<script data-assembled="([a-z-]+)"><\/script>/;

// The pages: output name, source page, the modules the page's script uses
// (their imports are added), and the page's script parts in order.
export const PAGES = Object.freeze([
  {
    output: 'index.html',
    source: 'web/pages/index.html',
    modules: ['signin-rules.mjs'],
    parts: [
      'web/pages/signin/state.js', 'web/pages/signin/startup-update.js', 'web/pages/signin/email-login.js',
      'web/pages/signin/partner-sign-on.js', 'web/pages/signin/register.js', 'web/pages/signin/init.js',
    ],
  },
  {
    output: 'main.html',
    source: 'web/pages/main.html',
    modules: [
      'own.mjs', 'colours.mjs', 'colour-themes.mjs', 'event-keys.mjs', 'event-media.mjs', 'section-order.mjs',
      'kickoff-time.mjs', 'panel-clock.mjs', 'game-rows.mjs', 'flags.mjs', 'leagues.mjs', 'filters.mjs', 'ordering.mjs',
      'texts.mjs', 'panel-zoom.mjs', 'feed-relay.mjs', 'poll-gate.mjs', 'panel-settings.mjs',
      'update-indicator.mjs', 'list-window.mjs',
    ],
    parts: [
      'web/pages/main/state.js', 'web/pages/main/frame.js', 'web/pages/main/texts.js', 'web/pages/main/game-row.js',
      'web/pages/main/list-view.js', 'web/pages/main/games-list.js',
      'web/pages/main/filters-ui.js', 'web/pages/main/leagues-ui.js', 'web/pages/main/odds-relay.js',
      'web/pages/main/event-list.js', 'web/pages/main/section-order.js', 'web/pages/main/settings-ui.js',
      'web/pages/main/update-button.js', 'web/pages/main/init.js',
    ],
  },
  {
    output: 'commentary-overlay.html',
    source: 'web/pages/commentary-overlay.html',
    modules: ['own.mjs', 'colours.mjs', 'event-keys.mjs', 'event-media.mjs', 'commentary-time.mjs', 'overlay-odds.mjs',
      'added-time.mjs', 'event-recognition.mjs', 'overlay-commentary.mjs', 'quiet-writes.mjs'],
    parts: [
      'web/pages/overlay/state.js', 'web/pages/overlay/sounds.js', 'web/pages/overlay/odds-rows.js',
      'web/pages/overlay/odds-feed.js', 'web/pages/overlay/settings-load.js', 'web/pages/overlay/frame.js',
      'web/pages/overlay/popover.js', 'web/pages/overlay/odds-mode.js', 'web/pages/overlay/commentary-mode.js',
      'web/pages/overlay/commentary-layout.js', 'web/pages/overlay/init.js',
    ],
  },
  {
    output: 'overlay-settings.html',
    source: 'web/pages/overlay-settings.html',
    modules: ['own.mjs', 'colours.mjs', 'overlay-settings-form.mjs'],
    parts: ['web/pages/overlay-settings/form.js', 'web/pages/overlay-settings/init.js'],
  },
  {
    output: 'stats-panel.html',
    source: 'web/pages/stats-panel.html',
    modules: ['live-stats.mjs', 'quiet-writes.mjs'],
    parts: ['web/pages/stats-panel/panel.js'],
  },
  {
    output: 'prediction-details.html',
    source: 'web/pages/prediction-details.html',
    modules: ['added-time.mjs'],
    parts: ['web/pages/prediction-details/details.js'],
  },
]);

// Browser libraries carried in the front end: [source below the project, path below the output].
export const VENDOR_FILES = Object.freeze([
  ['node_modules/socket.io-client/dist/socket.io.min.js', 'vendor/socket.io.min.js'],
  ['node_modules/socket.io-client/LICENSE', 'vendor/socket.io-client.LICENSE.txt'],
]);

function read(relative) {
  return readFileSync(path.join(ROOT, relative), 'utf8');
}

function moduleImports(file) {
  return [...readFileSync(path.join(LIB, file), 'utf8').matchAll(IMPORT_LINE)].map((m) => m[1]);
}

// The modules and everything they import, each after its imports.
export function moduleOrder(entries) {
  const out = [];
  const visit = (file, trail) => {
    if (trail.includes(file)) throw new Error('import cycle: ' + [...trail, file].join(' -> '));
    if (out.includes(file)) return;
    for (const dep of moduleImports(file)) visit(dep, [...trail, file]);
    out.push(file);
  };
  for (const file of entries) visit(file, []);
  return out;
}

function moduleAsScript(file) {
  const text = readFileSync(path.join(LIB, file), 'utf8').replace(IMPORT_LINE, '');
  if (/^\s*import\b/m.test(text)) throw new Error(`${file}: an import the assembler cannot read`);
  return text.replace(/^export ((?:async )?function|const) /gm, '$1 ');
}

// Names declared at the top level of a script (column 0).
export function topLevelNames(text) {
  return [...text.matchAll(/^(?:async\s+)?(?:function\s*\*?\s*|const\s+|let\s+|var\s+|class\s+)([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);
}

// The inline script of a page.
export function pageScript(page) {
  const pieces = [
    ...moduleOrder(page.modules).map((file) => ({ name: 'web/lib/' + file, text: moduleAsScript(file) })),
    ...page.parts.map((part) => ({ name: part, text: read(part) })),
  ];
  const owner = new Map();
  for (const piece of pieces) {
    for (const name of topLevelNames(piece.text)) {
      if (owner.has(name)) throw new Error(`${name} is declared in both ${owner.get(name)} and ${piece.name}`);
      owner.set(name, piece.name);
    }
  }
  const body = pieces.map((piece) => `// ---- ${piece.name}\n${piece.text.trimEnd()}\n`).join('\n');
  if (/<\/script/i.test(body)) throw new Error(`${page.output}: the script contains a closing script tag`);
  return `(function () {\n'use strict';\n${body}})();\n`;
}

// The assembled HTML of a page.
export function assemblePage(page) {
  const source = read(page.source);
  const marker = MARKER.exec(source);
  if (!marker) throw new Error(`${page.source}: no <script data-assembled> marker`);
  return source.replace(MARKER, () => `<script>\n${pageScript(page)}</script>`);
}

export function writePages(outDir) {
  for (const page of PAGES) {
    const target = path.join(outDir, page.output);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, assemblePage(page));
  }
  for (const [from, to] of VENDOR_FILES) {
    const target = path.join(outDir, to);
    mkdirSync(path.dirname(target), { recursive: true });
    copyFileSync(path.join(ROOT, from), target);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outDir = process.argv[2];
  if (!outDir) {
    process.stderr.write('usage: node tools/assemble-pages.mjs <out-dir>\n');
    process.exit(2);
  }
  try {
    writePages(path.resolve(outDir));
  } catch (err) {
    process.stderr.write(`[pages] ${String(err && err.message ? err.message : err).replace(/\s+/g, ' ')}\n`);
    process.exit(1);
  }
}
