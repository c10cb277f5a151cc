#!/usr/bin/env node
// Build tool: bundles the program's pages and the scripts it injects, from ES modules, with esbuild.
//
//   node tools/bundle.mjs pages <out-dir>             the pages, and the browser libraries they load
//   node tools/bundle.mjs scripts <out-dir> [...]     the injected scripts and style sheets, into each folder
//   node tools/bundle.mjs page-api <out-file>         the page API script that the program embeds
//
// A page is its source HTML in web/pages with the marker `<script data-bundled></script>` replaced
// by one inline classic script: the page's entry module with everything it imports (its parts in
// web/pages/<page>/ and the logic modules of web/lib), bundled and wrapped in one function so that
// nothing leaks onto the page's window.
//
// An injected script is the bundle of its entry module in web/scripts, wrapped the same way. The
// game-window scripts return at once outside the top frame and when the initialization script did
// not set window.__ISOLATE_SCRAPER, except one marked `everyFrame`, which runs in every frame; the
// scripts for the statistics widget pages have no such guard (the program evaluates them there).
//
// The page API script is one function expression of (windowLabel, appPagesOnly), which the program
// calls in each window: the bundle of web/scripts/page-api/page-api.js, ending in a call of the
// function that module exports.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { buildSync } from 'esbuild';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const MARKER = /<script data-bundled><\/script>/;

export const PAGES = Object.freeze([
  { output: 'index.html', source: 'web/pages/index.html', entry: 'web/pages/signin/init.js' },
  { output: 'main.html', source: 'web/pages/main.html', entry: 'web/pages/main/init.js' },
  { output: 'commentary-overlay.html', source: 'web/pages/commentary-overlay.html', entry: 'web/pages/overlay/init.js' },
  { output: 'overlay-settings.html', source: 'web/pages/overlay-settings.html', entry: 'web/pages/overlay-settings/init.js' },
  { output: 'stats-panel.html', source: 'web/pages/stats-panel.html', entry: 'web/pages/stats-panel/panel.js' },
  { output: 'prediction-details.html', source: 'web/pages/prediction-details.html', entry: 'web/pages/prediction-details/details.js' },
  { output: 'stats-window.html', source: 'web/pages/stats-window.html', entry: 'web/pages/stats-window/widget-bar.js' },
].map((page) => Object.freeze(page)));

// Browser libraries carried in the front end: [source below the project, path below the output].
export const VENDOR_FILES = Object.freeze([
  ['node_modules/socket.io-client/dist/socket.io.min.js', 'vendor/socket.io.min.js'],
  ['node_modules/socket.io-client/LICENSE', 'vendor/socket.io-client.LICENSE.txt'],
]);

// The scripts injected into game windows (isolation.js, odds-inject.js, commentary-scrape.js).
export const GAME_WINDOW_SCRIPTS = Object.freeze([
  { name: 'isolation.js', entry: 'web/scripts/isolation/run.js' },
  { name: 'odds-inject.js', entry: 'web/scripts/odds/odds-start.js' },
  { name: 'commentary-scrape.js', entry: 'web/scripts/commentary/commentary-scrape.js', everyFrame: true },
].map((script) => Object.freeze(script)));

// The style sheets that game windows load at the user level, above every rule of the page: the
// text that the named module's function returns, given the fonts it names ([the font file, the
// characters it holds]) as data addresses.
export const GAME_WINDOW_STYLES = Object.freeze([
  { name: 'card-style.css', module: 'web/scripts/isolation/card-style.js', build: 'cardStyleText', fonts: [
    ['public/Fonts/exo-2-latin-ext-wght-normal.woff2', 'U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, '
      + 'U+0304, U+0308, U+0329, U+1D00-1DBF, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, '
      + 'U+A720-A7FF'],
    ['public/Fonts/exo-2-latin-wght-normal.woff2', 'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, '
      + 'U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD'],
  ] },
].map((style) => Object.freeze(style)));

// The scripts evaluated in the statistics widget site's pages by the momentum dashboard and the
// match-data window (in the program's private script world, top frame only).
export const WIDGET_PAGE_SCRIPTS = Object.freeze([
  { name: 'sir-momentum-hide-header-early.js', entry: 'web/scripts/sportradar/hide-header-early.js' },
  { name: 'sir-momentum-zoom-tracker.js', entry: 'web/scripts/sportradar/zoom-tracker.js' },
  { name: 'sir-momentum-widget-isolation.js', entry: 'web/scripts/sportradar/widget-isolation.js' },
  { name: 'sir-curtain.js', entry: 'web/scripts/sportradar/curtain.js' },
  { name: 'sir-show-only-d-widget.js', entry: 'web/scripts/sportradar/show-only-widget.js' },
].map((script) => Object.freeze({ ...script, widgetPage: true })));

export const PAGE_API_SCRIPT = Object.freeze({ entry: 'web/scripts/page-api/page-api.js', install: 'installPageApi' });

// The entry module and everything it imports as the statements of one scope, with no import left
// (and the entry's own exports as one export statement at the end).
export function bundleModule(entry) {
  const result = buildSync({
    absWorkingDir: ROOT,
    entryPoints: [entry],
    bundle: true,
    format: 'esm',
    platform: 'browser',
    charset: 'utf8',
    write: false,
    logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

// The inline script of a page.
export function pageScript(page) {
  const body = bundleModule(page.entry);
  if (/<\/script/i.test(body)) throw new Error(`${page.output}: the script contains a closing script tag`);
  return `(function () {\n'use strict';\n${body}})();\n`;
}

// The bundled HTML of a page.
export function bundlePage(page) {
  const source = readFileSync(path.join(ROOT, page.source), 'utf8');
  if (!MARKER.test(source)) throw new Error(`${page.source}: no <script data-bundled> marker`);
  return source.replace(MARKER, () => `<script>\n${pageScript(page)}</script>`);
}

// The text of one injected script.
export function bundleScript(script) {
  const where = script.widgetPage ? 'evaluated in a statistics widget page'
    : `injected into ${script.everyFrame ? 'every frame' : 'the top frame'} of a game window`;
  const guard = script.widgetPage || script.everyFrame ? [] : ['if (window.top !== window || !window.__ISOLATE_SCRAPER) return;'];
  return [
    `// ${script.name}: ${where}. Bundled at build time by`,
    `// tools/bundle.mjs from ${script.entry} and what it imports; edit those, not this file.`,
    ';(function () {',
    "'use strict';",
    ...guard,
    bundleModule(script.entry).trimEnd(),
    '})();',
    '',
  ].join('\n');
}

// The text of the page API script: a function expression, not called.
export function bundlePageApi() {
  const body = bundleModule(PAGE_API_SCRIPT.entry);
  const exported = new RegExp(`\\nexport\\s*\\{\\s*(?:(\\w+)\\s+as\\s+)?${PAGE_API_SCRIPT.install}\\s*\\};\\s*$`).exec(body);
  if (!exported) throw new Error(`${PAGE_API_SCRIPT.entry}: exports no ${PAGE_API_SCRIPT.install} alone`);
  const install = exported[1] ?? PAGE_API_SCRIPT.install;
  return [
    `// The page API, bundled at build time by tools/bundle.mjs from ${PAGE_API_SCRIPT.entry}.`,
    '(function (windowLabel, appPagesOnly) {',
    "'use strict';",
    body.slice(0, exported.index).trimEnd(),
    `${install}(windowLabel, appPagesOnly);`,
    '})',
  ].join('\n');
}

export function writePages(outDir) {
  for (const page of PAGES) {
    const target = path.join(outDir, page.output);
    mkdirSync(path.dirname(target), { recursive: true });
    writeFileSync(target, bundlePage(page));
  }
  for (const [from, to] of VENDOR_FILES) {
    const target = path.join(outDir, to);
    mkdirSync(path.dirname(target), { recursive: true });
    copyFileSync(path.join(ROOT, from), target);
  }
}

// The text of a game window's style sheet.
export async function buildStyle(style) {
  const module = await import(pathToFileURL(path.join(ROOT, style.module)).href);
  const fontFaces = (style.fonts || []).map(([file, unicodeRange]) => ({
    url: 'data:font/woff2;base64,' + readFileSync(path.join(ROOT, file)).toString('base64'), unicodeRange,
  }));
  return module[style.build]({ fontFaces }) + '\n';
}

export async function writeScripts(outDirs) {
  const texts = [...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS].map((script) => [script.name, bundleScript(script)]);
  for (const style of GAME_WINDOW_STYLES) texts.push([style.name, await buildStyle(style)]);
  for (const dir of outDirs) {
    mkdirSync(dir, { recursive: true });
    for (const [name, text] of texts) writeFileSync(path.join(dir, name), text);
  }
}

export function writePageApi(file) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bundlePageApi());
}

function oneLine(error) {
  const text = error && Array.isArray(error.errors) && error.errors.length > 0
    ? error.errors.map((e) => (e.location ? `${e.location.file}:${e.location.line}: ` : '') + e.text).join('; ')
    : String(error && error.message ? error.message : error);
  return text.replace(/\s+/g, ' ');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [what, ...dirs] = process.argv.slice(2);
  if (!['pages', 'scripts', 'page-api'].includes(what) || dirs.length === 0 || (what !== 'scripts' && dirs.length !== 1)) {
    process.stderr.write('usage: node tools/bundle.mjs pages <out-dir> | scripts <out-dir> [<out-dir>...] | page-api <out-file>\n');
    process.exit(2);
  }
  try {
    if (what === 'pages') writePages(path.resolve(dirs[0]));
    else if (what === 'page-api') writePageApi(path.resolve(dirs[0]));
    else await writeScripts(dirs.map((dir) => path.resolve(dir)));
  } catch (error) {
    process.stderr.write(`[${what}] ${oneLine(error)}\n`);
    process.exit(1);
  }
}
