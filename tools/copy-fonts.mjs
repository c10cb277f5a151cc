// Copies the web fonts that the pages use from their npm packages into public/Fonts, with the
// licence text, so that the embedded front end carries them and no page fetches a font at run time.
// Usage: node tools/copy-fonts.mjs          copy (run after changing a font package's version)
//        node tools/copy-fonts.mjs --check  exit 1 when a committed file differs from its package
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Cairo as a variable font (weights 200 to 1000 in one file per script range); Latin and Latin
// Extended cover the English, Portuguese and Spanish texts and most user names.
export const FONT_FILES = [
  { from: '@fontsource-variable/cairo/files/cairo-latin-wght-normal.woff2', to: 'cairo-latin-wght-normal.woff2' },
  { from: '@fontsource-variable/cairo/files/cairo-latin-ext-wght-normal.woff2', to: 'cairo-latin-ext-wght-normal.woff2' },
  { from: '@fontsource-variable/cairo/LICENSE', to: 'Cairo-OFL.txt' },
  // Exo 2, variable (weights 100 to 900), for the statistics windows.
  { from: '@fontsource-variable/exo-2/files/exo-2-latin-wght-normal.woff2', to: 'exo-2-latin-wght-normal.woff2' },
  { from: '@fontsource-variable/exo-2/files/exo-2-latin-ext-wght-normal.woff2', to: 'exo-2-latin-ext-wght-normal.woff2' },
  { from: '@fontsource-variable/exo-2/LICENSE', to: 'Exo2-OFL.txt' },
];

export function fontPaths(projectRoot = root) {
  return FONT_FILES.map(({ from, to }) => ({
    source: path.join(projectRoot, 'node_modules', from),
    target: path.join(projectRoot, 'public', 'Fonts', to),
  }));
}

// Answers the target files that are missing or differ from their package's file.
export function staleFonts(projectRoot = root) {
  return fontPaths(projectRoot)
    .filter(({ source, target }) => !existsSync(target) || !readFileSync(source).equals(readFileSync(target)))
    .map(({ target }) => path.relative(projectRoot, target));
}

export function copyFonts(projectRoot = root) {
  mkdirSync(path.join(projectRoot, 'public', 'Fonts'), { recursive: true });
  for (const { source, target } of fontPaths(projectRoot)) copyFileSync(source, target);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.includes('--check')) {
    const stale = staleFonts();
    for (const file of stale) console.error(`[fonts] ${file} differs from its npm package; run node tools/copy-fonts.mjs`);
    process.exit(stale.length ? 1 : 0);
  }
  copyFonts();
  console.error(`[fonts] copied ${FONT_FILES.length} files into public/Fonts`);
}
