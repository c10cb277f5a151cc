// Finds the circles among the imports of ES modules: groups of modules that reach each other through
// their imports (strongly connected components of more than one module, or a module importing
// itself). The imports are read by esbuild, as the bundler reads them.
//
//   node tools/import-circles.mjs                  the circles of the pages and injected scripts
//                                                  (exit status 1 and one line per circle)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';

// The import graph of the modules the entries reach: module -> the modules it imports, paths
// relative to `root`.
export function importGraph(root, entries) {
  const result = buildSync({
    absWorkingDir: root,
    entryPoints: entries,
    bundle: true,
    format: 'esm',
    platform: 'browser',
    write: false,
    metafile: true,
    outdir: 'import-graph',
    logLevel: 'silent',
  });
  return new Map(Object.entries(result.metafile.inputs).map(([file, input]) => [file, input.imports.map((i) => i.path)]));
}

// The circles of a graph, each as its modules sorted, the circles in order of their first module.
export function circlesOf(graph) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const circles = [];
  const visit = (node) => {
    index.set(node, counter);
    low.set(node, counter);
    counter += 1;
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node), index.get(next)));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.push(member);
    } while (member !== node);
    if (group.length > 1 || (graph.get(node) ?? []).includes(node)) circles.push(group.sort());
  };
  for (const node of graph.keys()) if (!index.has(node)) visit(node);
  return circles.sort((a, b) => a[0].localeCompare(b[0]));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { PAGES, GAME_WINDOW_SCRIPTS, WIDGET_PAGE_SCRIPTS, PAGE_API_SCRIPT } = await import('./bundle.mjs');
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const entries = [...PAGES, ...GAME_WINDOW_SCRIPTS, ...WIDGET_PAGE_SCRIPTS, PAGE_API_SCRIPT].map((item) => item.entry);
  const circles = circlesOf(importGraph(root, entries));
  for (const circle of circles) console.error(`[modules] modules that import each other in a circle: ${circle.join(', ')}`);
  if (circles.length) process.exit(1);
  console.log('[modules] no import circle among the page modules');
}
