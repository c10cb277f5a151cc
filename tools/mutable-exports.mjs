// Finds the exported bindings of a module that can be reassigned: `export let` and `export var`
// declarations, and names of top-level `let` or `var` declarations exported by an export list. A
// page keeps such state in its store instead, read through one object and changed through its
// updates, since another module's import of a reassigned binding hides who changes it.

// The reassignable exported names of a module's source, in order of their declarations.
export function mutableExports(source) {
  const names = [];
  for (const match of source.matchAll(/^export\s+(?:let|var)\s+([\w$]+)/gm)) names.push(match[1]);
  const topLevel = new Set(Array.from(source.matchAll(/^(?:let|var)\s+([\w$]+)/gm), (match) => match[1]));
  for (const match of source.matchAll(/^export\s*\{([^}]*)\}/gm)) {
    for (const item of match[1].split(',')) {
      const local = item.trim().split(/\s+as\s+/)[0];
      if (topLevel.has(local)) names.push(local);
    }
  }
  return names;
}
