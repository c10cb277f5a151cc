// Checks that every include of the native sources' own headers points down the declared layer order.
//
// The order is declared in src/layers.txt, one component a line, lowest first: its name, its folder
// and the components its files may include besides their own. A component may name only components
// declared before it, so the order has no cycles; the build links each component's library to the
// same names. A file may include its own component and everything its component reaches through
// those names; an include of anything else points upward or sideways and fails the check.
//
// An include is found the way the compiler finds it: a quoted one beside the including file, then
// (quoted or angled) under the include roots (src/lib, src, the source root). One that names no file
// of the source tree (a header made at build time) belongs to the component whose name is its first
// folder. An angle include that is neither is a system or library header and is not checked.
//
// The build gives each component an include root of its own, build/include_roots/<name>, holding
// the component's files under its folder's path below the include roots ("core/app.hpp",
// "platform/fake/fake_platform.hpp"), and all those roots sit side by side. So `..` climbs from a
// root into its siblings, as the compiler follows it: "../platform_fake/platform/fake/x.hpp" is a
// file of platform_fake whatever component includes it, and an include that climbs out of the
// roots to anything else reaches no component's headers and fails the check.
//
//   node tools/check-layers.mjs [<source root>]     (exit status 1 and one line per fault)
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const INCLUDE_ROOTS = ['src/lib', 'src', '.'];
const SOURCE_FILE = /\.(c|cc|cpp|h|hpp|S)$/;
const INCLUDE = /^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)/;

// Reads the declaration: [{ name, folder, uses, line }], lowest first. Throws on a malformed one.
export function readLayers(text, where = 'src/layers.txt') {
  const layers = [];
  const byName = new Map();
  text.split('\n').forEach((raw, index) => {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) return;
    const [name, folder, ...uses] = line.split(/\s+/);
    const at = `${where}:${index + 1}`;
    if (!folder) throw new Error(`${at}: "${name}" names no folder`);
    if (byName.has(name)) throw new Error(`${at}: "${name}" is declared twice`);
    for (const used of uses) {
      if (used === name) throw new Error(`${at}: "${name}" names itself`);
      if (!byName.has(used)) throw new Error(`${at}: "${name}" uses "${used}", which is not declared before it`);
    }
    const layer = { name, folder: folder.replace(/\/+$/, ''), uses, line: index + 1 };
    layers.push(layer);
    byName.set(name, layer);
  });
  return layers;
}

// Every component each component may include (its own and all it reaches through its uses).
function reachable(layers) {
  const reach = new Map();
  for (const layer of layers) {
    const set = new Set([layer.name]);
    for (const used of layer.uses) for (const name of reach.get(used)) set.add(name);
    reach.set(layer.name, set);
  }
  return reach;
}

// The component holding a path of the source tree (the one with the longest folder), or null.
function owner(layers, relative) {
  let best = null;
  for (const layer of layers) {
    if (relative === layer.folder || relative.startsWith(layer.folder + '/')) {
      if (!best || layer.folder.length > best.folder.length) best = layer;
    }
  }
  return best;
}

function* sourceFiles(root, folder) {
  const dir = path.join(root, folder);
  if (!existsSync(dir)) return;
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const relative = `${folder}/${entry.name}`;
    if (entry.isDirectory()) yield* sourceFiles(root, relative);
    else if (SOURCE_FILE.test(entry.name)) yield relative;
  }
}

function isFile(file) {
  try {
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

// The file beside `file` that a quoted include names, relative to the root, or null.
function resolveBeside(root, file, target) {
  const beside = path.join(path.dirname(path.join(root, file)), target);
  return isFile(beside) ? path.relative(root, beside).split(path.sep).join('/') : null;
}

// The file that an include without `..` names under the include roots, relative to the root, or null.
function resolveUnderRoots(root, target) {
  for (const includeRoot of INCLUDE_ROOTS) {
    const candidate = path.join(root, includeRoot, target);
    if (isFile(candidate)) return path.relative(root, candidate).split(path.sep).join('/');
  }
  return null;
}

// The path under which a component's files are included: its folder below the first include root
// that holds it ("src/lib/core" -> "core", "src/platform/fake" -> "platform/fake").
function includePrefix(folder) {
  for (const includeRoot of INCLUDE_ROOTS) {
    if (includeRoot === '.') return folder;
    if (folder.startsWith(includeRoot + '/')) return folder.slice(includeRoot.length + 1);
  }
  return folder;
}

// Where an include that names `..` leads from the build's include roots, which sit side by side:
// { inside } when it stays inside a root (the path it names there), { component } when it climbs
// into the root of a declared component, { outside: true } when it climbs anywhere else, and null
// when it names no `..`.
function climbFromIncludeRoot(target, byName) {
  if (!target.split('/').includes('..')) return null;
  // From one root, roots/own: what stays below it is inside, a sibling root is roots/<name>.
  const reached = path.posix.normalize(`roots/own/${target}`);
  if (reached.startsWith('roots/own/')) return { inside: reached.slice('roots/own/'.length) };
  const [top, name, ...rest] = reached.split('/');
  const component = top === 'roots' ? byName.get(name) : undefined;
  if (component && rest.join('/').startsWith(includePrefix(component.folder) + '/')) return { component };
  return { outside: true };
}

// Adds the fault of an include of component `to` that `from` does not reach, if it does not.
function reportUnreached(faults, at, from, written, to, reach) {
  if (reach.get(from.name).has(to.name)) return;
  const allowed = [...reach.get(from.name)].filter((name) => name !== from.name);
  faults.push(`${at}: ${from.name} includes ${written} of ${to.name}, which is not below it` +
    ` (${from.name} may include ${allowed.length ? allowed.join(', ') : 'nothing else'})`);
}

// The faults of the tree under `root`, one text each ("<file>:<line>: ..."), in file order.
export function checkLayers(root) {
  const layers = readLayers(readFileSync(path.join(root, 'src', 'layers.txt'), 'utf8'));
  const reach = reachable(layers);
  const byName = new Map(layers.map((layer) => [layer.name, layer]));
  const faults = [];
  const files = new Set();
  for (const layer of layers) for (const file of sourceFiles(root, layer.folder)) files.add(file);
  for (const file of [...files].sort()) {
    // A file of a nested component is checked as that component's.
    const from = owner(layers, file);
    readFileSync(path.join(root, file), 'utf8').split('\n').forEach((text, index) => {
      const match = INCLUDE.exec(text);
      if (!match) return;
      const quoted = match[1] !== undefined;
      const target = quoted ? match[1] : match[2];
      const at = `${file}:${index + 1}`;
      const written = quoted ? `"${target}"` : `<${target}>`;
      let resolved = quoted ? resolveBeside(root, file, target) : null;
      let named = target;
      if (!resolved) {
        const climb = climbFromIncludeRoot(target, byName);
        if (climb && climb.outside) {
          faults.push(`${at}: ${from.name} includes ${written}, which climbs out of the include roots`);
          return;
        }
        if (climb && climb.component) {
          reportUnreached(faults, at, from, written, climb.component, reach);
          return;
        }
        if (climb) named = climb.inside;
        resolved = resolveUnderRoots(root, named);
      }
      const made = named.includes('/') ? byName.get(named.split('/')[0]) ?? null : null;
      if (!quoted && !resolved && !made) return;
      const to = resolved ? owner(layers, resolved) : made;
      if (!to) {
        faults.push(`${at}: ${from.name} includes ${written}, which belongs to no declared component`);
      } else {
        reportUnreached(faults, at, from, written, to, reach);
      }
    });
  }
  return faults;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..'));
  let faults;
  try {
    faults = checkLayers(root);
  } catch (error) {
    console.error(`[layers] ${error.message}`);
    process.exit(1);
  }
  for (const fault of faults) console.error(`[layers] ${fault}`);
  if (faults.length) {
    console.error(`[layers] ${faults.length} include(s) against the layer order declared in src/layers.txt`);
    process.exit(1);
  }
  console.log('[layers] every include points down the declared order');
}
