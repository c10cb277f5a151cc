// Assembles the scripts that the program injects into game windows (isolation.js, odds-inject.js
// and commentary-scrape.js) and those it evaluates in the statistics widget pages (sir-*.js), from
// the pure modules of web/lib and the page sources of web/scripts.
//
// Each script is one classic script: an immediately run function holding the modules it needs
// (with their imports, in dependency order, import lines and the word "export" dropped) and then
// its page sources, so that nothing leaks onto the page's window. It returns at once outside the
// top frame and when the initialization script did not set window.__ISOLATE_SCRAPER, except a
// script marked `everyFrame`, which runs in every frame.
//
//   node tools/assemble-scripts.mjs <out-dir> [<out-dir>...]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const LIB = path.join(ROOT, 'web', 'lib');
const SOURCES = path.join(ROOT, 'web', 'scripts');

// The scripts: the modules each needs (their imports are added) and its page sources, in order.
export const GAME_WINDOW_SCRIPTS = Object.freeze([
  {
    name: 'isolation.js',
    modules: ['added-time', 'card-settings', 'card-size', 'card-sounds', 'colours', 'event-keys', 'event-media',
      'event-recognition', 'live-stats', 'section-order', 'tab-link'],
    sources: ['isolation/page.js', 'isolation/curtain.js', 'isolation/card-style.js', 'isolation/isolate.js',
      'isolation/card.js', 'isolation/controls.js', 'isolation/window-size.js', 'isolation/settings.js',
      'isolation/popover.js', 'isolation/events.js', 'isolation/stats.js', 'isolation/added-time.js',
      'isolation/sounds.js', 'isolation/run.js'],
  },
  {
    name: 'odds-inject.js',
    modules: ['odds', 'commentary-time'],
    sources: ['odds/odds-bar.js', 'odds/odds-start.js'],
  },
  {
    name: 'commentary-scrape.js',
    modules: ['tab-link'],
    sources: ['commentary/commentary-scrape.js'],
    everyFrame: true,
  },
]);

// The scripts evaluated in the statistics widget site's pages by the momentum dashboard and the
// match-data window (in the program's private script world, top frame only).
export const WIDGET_PAGE_SCRIPTS = Object.freeze([
  {
    name: 'sir-momentum-hide-header-early.js',
    modules: [],
    sources: ['sportradar/page-styles.js', 'sportradar/momentum-core.js', 'sportradar/hide-header-early.js'],
  },
  {
    name: 'sir-momentum-zoom-tracker.js',
    modules: ['momentum-zoom'],
    sources: ['sportradar/momentum-core.js', 'sportradar/zoom-tracker.js'],
  },
  {
    name: 'sir-momentum-widget-isolation.js',
    modules: [],
    sources: ['sportradar/page-styles.js', 'sportradar/momentum-core.js', 'sportradar/widget-isolation.js'],
  },
  { name: 'sir-curtain.js', modules: [], sources: ['sportradar/page-styles.js', 'sportradar/curtain.js'] },
  { name: 'sir-show-only-d-widget.js', modules: [], sources: ['sportradar/page-styles.js', 'sportradar/show-only-widget.js'] },
].map((recipe) => Object.freeze({ ...recipe, widgetPage: true })));

const IMPORT_LINE = /^import\s*\{[^}]*\}\s*from\s*'\.\/([a-z-]+)\.mjs';[ \t]*$/gm;

function moduleSource(name) {
  return readFileSync(path.join(LIB, name + '.mjs'), 'utf8');
}

function importsOf(text) {
  return [...text.matchAll(IMPORT_LINE)].map((m) => m[1]);
}

// The modules with everything they import, each after the modules it imports.
export function moduleOrder(names) {
  const out = [];
  const visit = (name, trail) => {
    if (trail.includes(name)) throw new Error('import cycle: ' + [...trail, name].join(' -> '));
    if (out.includes(name)) return;
    for (const dep of importsOf(moduleSource(name))) visit(dep, [...trail, name]);
    out.push(name);
  };
  for (const name of names) visit(name, []);
  return out;
}

function classicModule(name) {
  const text = moduleSource(name)
    .replace(IMPORT_LINE, '')
    .replace(/^export (function|const) /gm, '$1 ');
  if (/^\s*(import|export)\b/m.test(text)) throw new Error(`web/lib/${name}.mjs: an import or export the assembler cannot drop`);
  return `// ---- web/lib/${name}.mjs\n${text.trim()}\n`;
}

// Names declared at the top level of a piece of the script (column 0), so that two pieces never
// declare the same name.
function topLevelNames(text) {
  return [...text.matchAll(/^(?:async\s+)?(?:function\*?|const|let|var|class)\s+([A-Za-z_$][\w$]*)/gm)].map((m) => m[1]);
}

// The text of one script.
export function assembleScript(recipe) {
  const pieces = [
    ...moduleOrder(recipe.modules).map((name) => ({ where: `web/lib/${name}.mjs`, text: classicModule(name) })),
    ...recipe.sources.map((file) => ({
      where: `web/scripts/${file}`,
      text: `// ---- web/scripts/${file}\n${readFileSync(path.join(SOURCES, file), 'utf8').trim()}\n`,
    })),
  ];
  const owner = new Map();
  for (const { where, text } of pieces) {
    for (const name of topLevelNames(text)) {
      if (owner.has(name)) throw new Error(`${recipe.name}: ${name} is declared in both ${owner.get(name)} and ${where}`);
      owner.set(name, where);
    }
  }
  const header = recipe.widgetPage
    ? [`// ${recipe.name}: evaluated in a statistics widget page. Assembled at build time by`]
    : [`// ${recipe.name}: injected into ${recipe.everyFrame ? 'every frame' : 'the top frame'} of a game window. Assembled at build time by`];
  const guard = recipe.widgetPage || recipe.everyFrame ? [] : ['if (window.top !== window || !window.__ISOLATE_SCRAPER) return;'];
  return [
    ...header,
    '// tools/assemble-scripts.mjs from web/lib and web/scripts; edit those, not this file.',
    ';(function () {',
    "'use strict';",
    ...guard,
    ...pieces.map((p) => p.text),
    '})();',
    '',
  ].join('\n');
}

// Writes every script into each of the folders.
export function writeGameWindowScripts(outDirs) {
  const texts = [...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS].map((recipe) => [recipe.name, assembleScript(recipe)]);
  for (const dir of outDirs) {
    mkdirSync(dir, { recursive: true });
    for (const [name, text] of texts) writeFileSync(path.join(dir, name), text);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dirs = process.argv.slice(2);
  if (dirs.length === 0) {
    process.stderr.write('usage: node tools/assemble-scripts.mjs <out-dir> [<out-dir>...]\n');
    process.exit(2);
  }
  try {
    writeGameWindowScripts(dirs);
  } catch (error) {
    process.stderr.write(`[scripts] ${error.message}\n`);
    process.exit(1);
  }
}
